// Window ids and posted messages: 32-bit ids issued by a registry, posting from any thread.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>

namespace brenvox::platform {

// A window id as the driver library and other outside code hold it. 0 is never issued.
using WindowId = uint32_t;

// A posted message: its number and its two parameters.
struct WindowMessage {
    uint32_t message = 0;
    int64_t first = 0;
    int64_t second = 0;
};

// A window that receives posted messages. Constructing it issues a fresh id; destroying it
// withdraws the id, and messages still queued for it are dropped. The handler runs on the thread
// the receiver lives in (the thread that created it), from that thread's event loop.
class WindowMessageReceiver : public QObject {
public:
    using Handler = std::function<void(const WindowMessage&)>;

    explicit WindowMessageReceiver(Handler handler, QObject* parent = nullptr);
    ~WindowMessageReceiver() override;
    WindowMessageReceiver(const WindowMessageReceiver&) = delete;
    WindowMessageReceiver& operator=(const WindowMessageReceiver&) = delete;

    WindowId id() const { return m_id; }

protected:
    bool event(QEvent* event) override;

private:
    Handler m_handler;
    WindowId m_id = 0;
};

// Queues the message for the window with that id; safe from any thread. False when no window has
// that id (it was never issued or is gone).
bool postWindowMessage(WindowId window, uint32_t message, int64_t first, int64_t second);

} // namespace brenvox::platform

// The same posting with C linkage, for the driver library's host record.
extern "C" int32_t brenvoxPostWindowMessage(uint32_t window, uint32_t message, int64_t first,
                                            int64_t second);
