// Message boxes through an installable service.
#include "MessageService.h"

#include <atomic>
#include <cstdio>

namespace brenvox::platform {

namespace {
// The free functions hand each message or question to the service in this process-wide slot and
// fall back to standard error when it is null. The slot does not own the service. The recording
// service occupies it from construction to destruction, so nested recorders must go in reverse
// order for the right predecessor to return.
std::atomic<MessageService*> installed{nullptr};
}

MessageService::~MessageService() = default;

SaveChangesAnswer MessageService::askSaveChanges(const QString& /*title*/) {
    return SaveChangesAnswer::Cancel;
}

SaveChangesAnswer askSaveChanges(const QString& title) {
    if (MessageService* service = installed.load())
        return service->askSaveChanges(title);
    std::fprintf(stderr, "Message: %s is modified and stays open\n", title.toUtf8().constData());
    return SaveChangesAnswer::Cancel;
}

void showMessage(const QString& text, const QString& caption) {
    if (MessageService* service = installed.load()) {
        service->showMessage(text, caption);
        return;
    }
    // The bytes are kept in a named variable because constData() points into them.
    const QByteArray line = (caption + QStringLiteral(": ") + text).toUtf8();
    std::fprintf(stderr, "%s\n", line.constData());
}

MessageService* setMessageService(MessageService* service) {
    return installed.exchange(service);
}

RecordingMessageService::RecordingMessageService()
    : m_previous(setMessageService(this)) {}

RecordingMessageService::~RecordingMessageService() {
    setMessageService(m_previous);
}

void RecordingMessageService::showMessage(const QString& text, const QString& caption) {
    // Both lists grow together, so the same index gives a message's text and its caption.
    m_texts << text;
    m_captions << caption;
}

SaveChangesAnswer RecordingMessageService::askSaveChanges(const QString& title) {
    m_questions << title;
    return m_answer;
}

// Empties the records only; the answer set for later questions stays.
void RecordingMessageService::clear() {
    m_texts.clear();
    m_captions.clear();
    m_questions.clear();
}

} // namespace brenvox::platform
