// Messages to another program's window through a local datagram socket.
#include "LocalNotify.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace brenvox::platform {

namespace {

// A window title is mapped to a socket path, and the sender and the listener both derive that path
// through the same function, which is how they meet. A message travels as one fixed-size datagram
// with its three fields packed without padding (4 + 8 + 8 bytes). The packing in the sender and
// the unpacking in the listener must therefore change together.
constexpr std::size_t datagramSize = 20;

std::string runtimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime)
        return runtime;
    const std::string folder = "/tmp/brenvox-" + std::to_string(getuid());
    mkdir(folder.c_str(), 0700);
    return folder;
}

// The strict size check leaves at least one byte of the zeroed sun_path as the terminator. An
// empty path is refused too, which is how a rejected title reaches both the sender and the
// listener as a failure.
bool socketAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

} // namespace

std::string localWindowSocketPath(const std::string& title) {
    // The title becomes a single file name in the folder, so names that would lead to another
    // folder or stand for a folder itself are turned away.
    if (title.empty() || title.find('/') != std::string::npos || title == "." || title == "..")
        return {};
    const std::string path = runtimeFolder() + "/" + title;
    sockaddr_un address;
    // The address is built only to test the length and is then dropped; callers build their own.
    return socketAddress(path, address) ? path : std::string();
}

bool postToWindowTitled(const std::string& title, uint32_t message, int64_t first, int64_t second) {
    sockaddr_un address;
    if (!socketAddress(localWindowSocketPath(title), address))
        return false;
    // Non-blocking, so a listener whose queue is full makes sendto fail, and the post returns
    // false instead of waiting.
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    unsigned char datagram[datagramSize];
    std::memcpy(datagram, &message, 4);
    std::memcpy(datagram + 4, &first, 8);
    std::memcpy(datagram + 12, &second, 8);
    // No listener: the socket file is missing or nobody is bound to it, and sendto fails.
    const ssize_t sent = sendto(fd, datagram, sizeof datagram, MSG_DONTWAIT | MSG_NOSIGNAL,
                                reinterpret_cast<const sockaddr*>(&address), sizeof address);
    close(fd);
    return sent == static_cast<ssize_t>(sizeof datagram);
}

LocalWindowListener::LocalWindowListener(const std::string& title)
    : m_path(localWindowSocketPath(title)) {
    sockaddr_un address;
    if (!socketAddress(m_path, address))
        return;
    m_socket = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0)
        return;
    // Must come before bind, which fails when the path already exists.
    unlink(m_path.c_str()); // a socket file left behind by a listener that crashed
    if (bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(m_socket);
        // Back to -1, so that listening() reports false and the destructor neither closes the
        // descriptor again nor unlinks the path.
        m_socket = -1;
    }
}

LocalWindowListener::~LocalWindowListener() {
    if (m_socket >= 0) {
        close(m_socket);
        unlink(m_path.c_str());
    }
}

std::optional<LocalWindowListener::Message> LocalWindowListener::receive(int timeoutMs) {
    if (m_socket < 0)
        return std::nullopt;
    pollfd waiting{m_socket, POLLIN, 0};
    // A timeout of 0 only looks and a negative one waits without limit; a timeout and a failed
    // poll both end as no message.
    if (poll(&waiting, 1, timeoutMs) <= 0)
        return std::nullopt;
    // The spare byte exposes oversized datagrams: recv cuts one of 25 bytes to 21, which fails the
    // size check, whereas a 20-byte buffer would make it look valid.
    unsigned char datagram[datagramSize + 1];
    const ssize_t received = recv(m_socket, datagram, sizeof datagram, MSG_DONTWAIT);
    if (received != static_cast<ssize_t>(datagramSize))
        return std::nullopt;
    Message result;
    std::memcpy(&result.message, datagram, 4);
    std::memcpy(&result.first, datagram + 4, 8);
    std::memcpy(&result.second, datagram + 12, 8);
    return result;
}

} // namespace brenvox::platform
