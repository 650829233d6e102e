// Message boxes: one service that the desktop shows, the command line prints and tests record.
#pragma once

#include <QString>
#include <QStringList>

namespace brenvox::platform {

// Receives every message box the system shows. Texts arrive decoded to Unicode.
class MessageService {
public:
    virtual ~MessageService();
    virtual void showMessage(const QString& text, const QString& caption) = 0;
};

// Shows a message box (caption "Message", an OK button) through the installed service. Without
// one installed, the text goes to standard error as "Message: TEXT".
void showMessage(const QString& text, const QString& caption = QStringLiteral("Message"));

// Installs a service and returns the one it replaces (null means the standard-error default).
MessageService* setMessageService(MessageService* service);

// Records every message; installed for its lifetime, restoring the previous service afterwards.
class RecordingMessageService : public MessageService {
public:
    RecordingMessageService();
    ~RecordingMessageService() override;
    RecordingMessageService(const RecordingMessageService&) = delete;
    RecordingMessageService& operator=(const RecordingMessageService&) = delete;

    void showMessage(const QString& text, const QString& caption) override;
    const QStringList& texts() const { return m_texts; }
    const QStringList& captions() const { return m_captions; }
    void clear();

private:
    MessageService* m_previous = nullptr;
    QStringList m_texts;
    QStringList m_captions;
};

} // namespace brenvox::platform
