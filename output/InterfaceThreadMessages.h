// Message boxes asked for on a worker thread, shown later on the interface thread.
#pragma once

#include "platform/MessageService.h"

#include <QString>

#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace brenvox {

// Installed by the interface thread for as long as a worker runs. A message asked for on the
// interface thread passes on at once to the service installed before; one asked for on any
// other thread is held (a box is a window, and windows belong to the interface thread) until
// `showHeld` or the destructor shows it, on the interface thread. The destructor takes only this
// service out; one installed over it stays installed.
class InterfaceThreadMessages : public platform::MessageService {
public:
    InterfaceThreadMessages();
    ~InterfaceThreadMessages() override;
    InterfaceThreadMessages(const InterfaceThreadMessages&) = delete;
    InterfaceThreadMessages& operator=(const InterfaceThreadMessages&) = delete;

    void showMessage(const QString& text, const QString& caption) override;

    // On the interface thread: shows what was held, in the order it was asked for.
    void showHeld();

private:
    void pass(const QString& text, const QString& caption);

    std::thread::id m_interfaceThread;
    platform::MessageService* m_previous;
    std::mutex m_mutex;
    std::vector<std::pair<QString, QString>> m_held;
};

} // namespace brenvox
