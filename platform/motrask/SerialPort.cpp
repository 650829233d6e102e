// The serial device.
#include "SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace motrask {

namespace {

// The termios speed of a baud rate; B0 for one the system does not know.
speed_t speedOf(int32_t baud) {
    switch (baud) {
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    case 460800:
        return B460800;
    case 500000:
        return B500000;
    case 921600:
        return B921600;
    case 1000000:
        return B1000000;
    case 2000000:
        return B2000000;
    default:
        return B0;
    }
}

} // namespace

// Builds the sentence as device, colon, `what` and then the system's text for `error`; an `error`
// of 0 leaves that last part out. It reads m_device, so `open` sets the name before the first
// check that can fail.
void SerialPort::fail(const std::string& what, int error) {
    m_error = m_device + ": " + what + (error != 0 ? std::string(": ") + std::strerror(error) : "");
}

bool SerialPort::open(const std::string& device, int32_t baud) {
    // An object that is already open gives up its descriptor first, otherwise the assignment to
    // m_fd below would leak it.
    close();
    m_device = device;
    m_error.clear();
    const speed_t speed = speedOf(baud);
    if (speed == B0) {
        fail("the baud rate " + std::to_string(baud) + " is not supported", 0);
        return false;
    }
    // O_NOCTTY keeps the device from becoming the controlling terminal. O_NONBLOCK keeps the open
    // from waiting for a carrier signal and later makes a full or empty queue show up as EAGAIN,
    // which `read` and `write` count on.
    m_fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        fail("cannot open the serial device", errno);
        return false;
    }
    // Another program holding the device (a terminal, another sender) makes it busy.
    if (flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved before `close`, whose own system calls may overwrite errno.
        const int error = errno;
        close();
        m_device = device;
        fail(error == EWOULDBLOCK ? "the device is busy (another program holds it)"
                                  : "cannot lock the device",
             error == EWOULDBLOCK ? 0 : error);
        return false;
    }
    termios settings{};
    if (tcgetattr(m_fd, &settings) != 0) {
        const int error = errno;
        close();
        m_device = device;
        fail("not a serial device", error);
        return false;
    }
    cfmakeraw(&settings);
    // CLOCAL ignores the modem control lines, so an adapter without a carrier signal still works;
    // CREAD turns the receiver on.
    settings.c_cflag |= CLOCAL | CREAD;
    settings.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    settings.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With both at 0 a read returns at once with what is there; the waiting is left to `poll` in
    // `read`.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    cfsetispeed(&settings, speed);
    cfsetospeed(&settings, speed);
    if (tcsetattr(m_fd, TCSANOW, &settings) != 0) {
        const int error = errno;
        close();
        m_device = device;
        fail("cannot set the serial line to raw mode", error);
        return false;
    }
    ioctl(m_fd, TIOCEXCL); // further opens fail with EBUSY while we hold it
    // Drops bytes queued in either direction before this point, so the first read does not return
    // leftovers.
    tcflush(m_fd, TCIOFLUSH);
    return true;
}

void SerialPort::close() {
    if (m_fd >= 0) {
        // Needs the descriptor, so it comes before ::close, which also releases the lock taken in
        // `open`.
        ioctl(m_fd, TIOCNXCL);
        ::close(m_fd);
    }
    // Marks the object as closed, so a second call, or the destructor after it, does nothing.
    m_fd = -1;
}

long SerialPort::read(char* buffer, std::size_t size, int timeoutMs) {
    if (m_fd < 0)
        return -1;
    pollfd poller{m_fd, POLLIN, 0};
    const int ready = poll(&poller, 1, timeoutMs);
    if (ready < 0) {
        // A signal cut the wait short. This counts as a timeout, so 0 may come back before
        // `timeoutMs` has passed.
        if (errno == EINTR)
            return 0;
        fail("the device failed", errno);
        return -1;
    }
    if (ready == 0)
        return 0;
    const ssize_t count = ::read(m_fd, buffer, size);
    if (count > 0)
        return count;
    if (count < 0 && (errno == EAGAIN || errno == EINTR))
        return 0;
    // End of file or an error on a terminal: the device went away (a USB adapter unplugged).
    fail("the device went away", count < 0 ? errno : 0);
    return -1;
}

bool SerialPort::write(std::string_view bytes) {
    if (m_fd < 0)
        return false;
    // One deadline for the whole call: progress does not extend it. The steady clock is not moved
    // by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(m_fd, bytes.data() + written, bytes.size() - written);
        if (count > 0) {
            written += static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno != EAGAIN && errno != EINTR) {
            fail("the device went away", errno);
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            fail("the device takes no more bytes", 0);
            return false;
        }
        // Waits in slices of 50 ms so that the deadline is looked at again. The result is not
        // needed: the next ::write tells whether there is room.
        pollfd poller{m_fd, POLLOUT, 0};
        poll(&poller, 1, 50);
    }
    // The driver has accepted the bytes; some may still be waiting in its queue.
    return true;
}

} // namespace motrask
