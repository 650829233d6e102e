// Window messages over local datagram sockets.
#include "WindowMessage.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace brenvox::platform {

namespace {

// Carries a window message to another program as one datagram on a local socket whose file name is
// derived from the window's title. Poster and listener both get the path from windowSocketPath, so
// the title is all they must agree on. put and get lay out and read back the same 20 bytes: 4 at
// offset 0, 8 at 4 and 8 at 12. The listener must be bound before a post can arrive.
constexpr std::size_t messageBytes = 20;

// The path must be shorter than sun_path, so that the zeroed address keeps a terminating null byte
// after it. A longer path is refused rather than cut, since a cut one would name another socket.
bool fillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// Lowest byte first whatever the machine's byte order: 0x0102 with count 4 becomes 02 01 00 00.
void put(std::array<uint8_t, messageBytes>& bytes, std::size_t at, uint64_t value, int count) {
    for (int i = 0; i < count; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t get(const std::array<uint8_t, messageBytes>& bytes, std::size_t at, int count) {
    uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value |= uint64_t(bytes[at + i]) << (8 * i);
    return value;
}

} // namespace

std::string windowSocketPath(const std::string& title) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string path = runtime && *runtime ? runtime : "/tmp";
    path += "/brenvox-window-";
    static constexpr char hex[] = "0123456789ABCDEF";
    // The bytes are taken as unsigned so that those from 0x80 up index the hex table correctly.
    // "/" becomes "%2F" and cannot start a subfolder, and "%" is itself escaped, so different
    // titles give different names: "A b" ends in "A%20b".
    for (const unsigned char c : title) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        if (plain) {
            path += static_cast<char>(c);
        } else {
            path += '%';
            path += hex[c >> 4];
            path += hex[c & 15];
        }
    }
    return path;
}

bool postMessageToWindowTitled(const std::string& title, const PostedMessage& message) {
    sockaddr_un address;
    if (!fillAddress(windowSocketPath(title), address))
        return false;
    const int socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    std::array<uint8_t, messageBytes> bytes{};
    put(bytes, 0, message.message, 4);
    put(bytes, 4, message.wParam, 8);
    put(bytes, 12, static_cast<uint64_t>(message.lParam), 8);
    // Without a bound socket the send fails at once (no such file or connection refused):
    // no window bears the title, and nothing is sent.
    const ssize_t sent = ::sendto(socket, bytes.data(), bytes.size(), MSG_DONTWAIT,
                                  reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::close(socket);
    return sent == static_cast<ssize_t>(bytes.size());
}

WindowTitleListener::WindowTitleListener(const std::string& title)
    : m_path(windowSocketPath(title)) {
    sockaddr_un address;
    if (!fillAddress(m_path, address))
        return;
    m_socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0)
        return;
    ::unlink(m_path.c_str());
    // The old file is unlinked first because bind fails on a path that already exists.
    if (::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(m_socket);
        // Back to -1, so that isListening reports the failure and the destructor neither closes
        // the descriptor again nor removes a file this object did not bind.
        m_socket = -1;
    }
}

WindowTitleListener::~WindowTitleListener() {
    if (m_socket >= 0) {
        ::close(m_socket);
        ::unlink(m_path.c_str());
    }
}

// A timeout of 0 only looks, and a negative one waits without limit, as poll defines it. Timeout,
// error and a datagram shorter than 20 bytes all give nothing.
std::optional<PostedMessage> WindowTitleListener::receive(int timeoutMs) {
    if (m_socket < 0)
        return std::nullopt;
    pollfd descriptor{m_socket, POLLIN, 0};
    if (::poll(&descriptor, 1, timeoutMs) <= 0)
        return std::nullopt;
    std::array<uint8_t, messageBytes> bytes{};
    const ssize_t received = ::recv(m_socket, bytes.data(), bytes.size(), MSG_DONTWAIT);
    if (received != static_cast<ssize_t>(bytes.size()))
        return std::nullopt;
    return PostedMessage{static_cast<uint32_t>(get(bytes, 0, 4)), get(bytes, 4, 8),
                         static_cast<int64_t>(get(bytes, 12, 8))};
}

} // namespace brenvox::platform
