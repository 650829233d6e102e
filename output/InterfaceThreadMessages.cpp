// Message boxes of a worker, shown on the interface thread.
#include "InterfaceThreadMessages.h"

#include <cstdio>

namespace brenvox {

// The constructing thread is recorded as the interface thread, so construct this there, before the
// worker starts.
InterfaceThreadMessages::InterfaceThreadMessages()
    : m_interfaceThread(std::this_thread::get_id())
    , m_previous(platform::setMessageService(this)) {}

InterfaceThreadMessages::~InterfaceThreadMessages() {
    platform::MessageService* current = platform::setMessageService(m_previous);
    // The call above returned what was installed: with a service A over this one it returns A, and
    // A goes back in.
    if (current != this)
        platform::setMessageService(current);
    showHeld();
}

void InterfaceThreadMessages::showMessage(const QString& text, const QString& caption) {
    if (std::this_thread::get_id() == m_interfaceThread) {
        pass(text, caption);
        return;
    }
    const std::lock_guard lock(m_mutex);
    m_held.emplace_back(text, caption);
}

void InterfaceThreadMessages::showHeld() {
    std::vector<std::pair<QString, QString>> held;
    {
        const std::lock_guard lock(m_mutex);
        // Swapping under the lock empties the list, and the boxes then open with the mutex free,
        // so a worker can still add messages, which wait for the next call.
        held.swap(m_held);
    }
    for (const auto& [text, caption] : held)
        pass(text, caption);
}

void InterfaceThreadMessages::pass(const QString& text, const QString& caption) {
    // Goes straight to the earlier service, which must therefore outlive this object.
    if (m_previous) {
        m_previous->showMessage(text, caption);
        return;
    }
    // No service installed: what platform::showMessage does without one.
    const QByteArray line = (caption + QStringLiteral(": ") + text).toUtf8();
    std::fprintf(stderr, "%s\n", line.constData());
}

} // namespace brenvox
