// File dialogs: the core asks for a file name, the installed service answers.
#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace brenvox::platform {

// A save-file dialog as the system describes it.
struct SaveFileDialog {
    // Pairs of description and patterns, each ended by "|", the whole ended by a second "|":
    // "CARVE(*.carve)|*.carve|PLT (*.plt)|*.plt||". Several patterns are separated by ";".
    QString filter;
    QString defaultExtension; // appended to a name typed without one; none when empty
    QString fileName;         // the name the dialog starts with
    bool hideReadOnly = false;
    bool overwritePrompt = false; // the dialog asks before it names an existing file
};

// An open-file dialog as the system describes it.
struct OpenFileDialog {
    QString filter;           // as for SaveFileDialog
    QString defaultExtension; // none when empty
    QString fileName;         // the name the dialog starts with; may hold wildcard patterns
    bool fileMustExist = false;
    bool hideReadOnly = false;
};

// What the operator chose: the path (UTF-8) and the filter entry that was selected, 0 for the
// first.
struct FileDialogChoice {
    std::string path;
    int filterIndex = 0;
};

// Answers file dialogs. The desktop shows a window; the command line answers from its
// arguments; tests answer from a script.
class FileDialogService {
public:
    virtual ~FileDialogService();
    // Nothing when the operator cancelled.
    virtual std::optional<FileDialogChoice> askSaveFile(const SaveFileDialog& dialog) = 0;
    // Nothing when the operator cancelled; services that only save cancel every opening.
    virtual std::optional<FileDialogChoice> askOpenFile(const OpenFileDialog& dialog);
};

// Asks through the installed service; without one every dialog counts as cancelled.
std::optional<FileDialogChoice> askSaveFile(const SaveFileDialog& dialog);
std::optional<FileDialogChoice> askOpenFile(const OpenFileDialog& dialog);

// Installs a service and returns the one it replaces.
FileDialogService* setFileDialogService(FileDialogService* service);

// One entry of a filter string.
struct FileFilterEntry {
    QString description;
    QStringList patterns; // wildcard patterns such as "*.carve"
};

// The entries of a filter string, in order; a trailing description without patterns is dropped.
std::vector<FileFilterEntry> parseFileFilter(const QString& filter);

// The first entry whose patterns match the file name of `path`, compared without regard to
// case; nothing when none does.
std::optional<int> filterIndexForPath(const QString& filter, const std::string& path);

// Answers from a script of choices, one per dialog, and records every dialog asked; an exhausted
// script cancels. Installed for its lifetime, restoring the previous service afterwards.
class ScriptedFileDialogService : public FileDialogService {
public:
    ScriptedFileDialogService();
    ~ScriptedFileDialogService() override;
    ScriptedFileDialogService(const ScriptedFileDialogService&) = delete;
    ScriptedFileDialogService& operator=(const ScriptedFileDialogService&) = delete;

    // The answer to the next dialog not yet answered; nothing cancels it.
    void answer(std::optional<FileDialogChoice> choice);
    std::optional<FileDialogChoice> askSaveFile(const SaveFileDialog& dialog) override;
    // Open dialogs take their answers from the same script.
    std::optional<FileDialogChoice> askOpenFile(const OpenFileDialog& dialog) override;
    const std::vector<SaveFileDialog>& asked() const { return m_asked; }
    const std::vector<OpenFileDialog>& askedOpen() const { return m_askedOpen; }

private:
    FileDialogService* m_previous = nullptr;
    std::deque<std::optional<FileDialogChoice>> m_script;
    std::vector<SaveFileDialog> m_asked;
    std::vector<OpenFileDialog> m_askedOpen;
};

} // namespace brenvox::platform
