// A serial device in raw mode: opened exclusively, read with a timeout, written whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace motrask {

// One open serial device (a USB serial adapter such as /dev/ttyUSB0, a CDC device such as
// /dev/ttyACM0, or a pseudo-terminal). Raw termios: 8 data bits, no parity, one stop bit, no
// flow control, no echo, no line editing, no translation of line ends, reads return what has
// arrived. The device is held exclusively (TIOCEXCL and a lock), so a second program cannot
// interleave its bytes. Closed by `close` or the destructor.
//
// Every failure leaves a sentence in `error()` that names the device and the cause.
class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort() { close(); }
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // False when the device does not open (missing, no permission, busy, not a terminal, a baud
    // rate the system does not know).
    bool open(const std::string& device, int32_t baud);
    void close();
    bool isOpen() const { return m_fd >= 0; }

    // Reads what has arrived, waiting at most `timeoutMs` for the first byte. Returns the byte
    // count, 0 after the timeout, -1 when the device failed or went away (unplugged).
    long read(char* buffer, std::size_t size, int timeoutMs);
    // Writes all bytes, waiting while the driver's queue is full (at most 2 s in all). False
    // when the device failed or went away.
    bool write(std::string_view bytes);

    const std::string& device() const { return m_device; }
    const std::string& error() const { return m_error; }

private:
    void fail(const std::string& what, int error);

    int m_fd = -1;
    std::string m_device;
    std::string m_error;
};

} // namespace motrask
