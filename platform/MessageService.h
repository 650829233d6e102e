// Message boxes: one service that the desktop shows, the command line prints and tests record.
#pragma once

#include <QString>
#include <QStringList>

namespace brenvox::platform {

// The operator's answer when a modified document is about to close.
enum class SaveChangesAnswer {
    Save,    // save it first; the close goes on only when the save succeeds
    Discard, // close without saving
    Cancel,  // keep the document open
};

// Receives every message box the system shows. Texts arrive decoded to Unicode.
class MessageService {
public:
    virtual ~MessageService();
    virtual void showMessage(const QString& text, const QString& caption) = 0;
    // Asks whether to save the modified document titled `title` before it closes. A service
    // that cannot ask (no operator) keeps the document open: nothing is lost unasked.
    virtual SaveChangesAnswer askSaveChanges(const QString& title);
};

// Shows a message box (caption "Message", an OK button) through the installed service. Without
// one installed, the text goes to standard error as "Message: TEXT".
void showMessage(const QString& text, const QString& caption = QStringLiteral("Message"));

// Asks through the installed service. Without one, the question goes to standard error and the
// answer is Cancel.
SaveChangesAnswer askSaveChanges(const QString& title);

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
    // Records the title among the questions and gives the answer set last (Cancel at first).
    SaveChangesAnswer askSaveChanges(const QString& title) override;
    void setSaveChangesAnswer(SaveChangesAnswer answer) { m_answer = answer; }
    const QStringList& saveChangesQuestions() const { return m_questions; }
    const QStringList& texts() const { return m_texts; }
    const QStringList& captions() const { return m_captions; }
    void clear();

private:
    MessageService* m_previous = nullptr;
    QStringList m_texts;
    QStringList m_captions;
    QStringList m_questions;
    SaveChangesAnswer m_answer = SaveChangesAnswer::Cancel;
};

} // namespace brenvox::platform
