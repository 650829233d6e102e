// Messages to another program's window found by its title, through a local datagram socket.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace brenvox::platform {

// The title of the outside program's window that the output dialog and the main frame notify.
inline constexpr const char* machineSettingWindowTitle = "_MachineSetting_";
// The message they post to it.
inline constexpr uint32_t machineSettingMessage = 10921;

// The socket that stands for a window titled `title`: a Unix datagram socket named after the
// title in the user's runtime folder ($XDG_RUNTIME_DIR, else /tmp/brenvox-UID). Titles with a
// "/" or longer than a socket name allows have no socket (empty result).
std::string localWindowSocketPath(const std::string& title);

// Posts the message to the window titled `title`: one datagram of 20 bytes, little-endian
// (message number, 32-bit; first parameter, 64-bit; second parameter, 64-bit), when a listener
// is bound to the title's socket; nothing otherwise. Never blocks. True when the datagram went.
bool postToWindowTitled(const std::string& title, uint32_t message, int64_t first, int64_t second);

// The receiving side: a window of another program as a bound socket, for that program and for
// tests. The socket file is removed again when the listener goes.
class LocalWindowListener {
public:
    struct Message {
        uint32_t message = 0;
        int64_t first = 0;
        int64_t second = 0;
    };

    explicit LocalWindowListener(const std::string& title);
    ~LocalWindowListener();
    LocalWindowListener(const LocalWindowListener&) = delete;
    LocalWindowListener& operator=(const LocalWindowListener&) = delete;

    bool listening() const { return m_socket >= 0; }
    // The next datagram, waiting at most `timeoutMs`; nothing when none came or it was not 20
    // bytes long.
    std::optional<Message> receive(int timeoutMs);

private:
    int m_socket = -1;
    std::string m_path;
};

} // namespace brenvox::platform
