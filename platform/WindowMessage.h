// Messages posted to another program's window found by its title, over a local socket.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace brenvox::platform {

// A posted window message: its number and two parameters.
struct PostedMessage {
    uint32_t message = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
    bool operator==(const PostedMessage&) const = default;
};

// The socket that stands for the top-level window titled `title`: a datagram socket in the
// user's runtime folder ($XDG_RUNTIME_DIR, or /tmp when unset) named "brenvox-window-" followed
// by the title with every byte other than letters, digits, "_", "-" and "." written as "%XX".
// A program that owns such a window binds it; whoever posts sends one datagram of 20 bytes:
// the message (uint32), wParam (uint64) and lParam (int64), little-endian.
std::string windowSocketPath(const std::string& title);

// Posts the message to the window titled `title` if one exists. True when it was delivered to
// a listener; false when no window bears the title (nothing is sent) or sending failed.
// Never blocks.
bool postMessageToWindowTitled(const std::string& title, const PostedMessage& message);

// A window title that others can post to: binds the title's socket for its lifetime (replacing
// a stale socket file) and removes it afterwards.
class WindowTitleListener {
public:
    explicit WindowTitleListener(const std::string& title);
    ~WindowTitleListener();
    WindowTitleListener(const WindowTitleListener&) = delete;
    WindowTitleListener& operator=(const WindowTitleListener&) = delete;

    bool isListening() const { return m_socket >= 0; }
    // The next message, waiting at most `timeoutMs` milliseconds; nothing when none came.
    std::optional<PostedMessage> receive(int timeoutMs);

private:
    std::string m_path;
    int m_socket = -1;
};

} // namespace brenvox::platform
