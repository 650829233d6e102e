// File dialogs through an installable service.
#include "FileDialogService.h"

#include <QRegularExpression>

#include <atomic>

namespace brenvox::platform {

namespace {
// Callers ask through the free functions, which read one process-wide service pointer and pass the
// dialog on to that service. The pointer is borrowed: installing a service neither copies nor
// deletes it, so a service has to outlive its time in the slot. The filter functions stand apart
// from this and turn a filter string into entries, then look up the entry that fits a path.
std::atomic<FileDialogService*> installed{nullptr};
}

FileDialogService::~FileDialogService() = default;

std::optional<FileDialogChoice> FileDialogService::askOpenFile(const OpenFileDialog&) {
    return std::nullopt;
}

std::optional<FileDialogChoice> askOpenFile(const OpenFileDialog& dialog) {
    if (FileDialogService* service = installed.load())
        return service->askOpenFile(dialog);
    return std::nullopt;
}

std::optional<FileDialogChoice> askSaveFile(const SaveFileDialog& dialog) {
    if (FileDialogService* service = installed.load())
        return service->askSaveFile(dialog);
    return std::nullopt;
}

// The swap and the read of the old pointer are one atomic step, so two threads that install at
// once cannot both receive the same predecessor.
FileDialogService* setFileDialogService(FileDialogService* service) {
    return installed.exchange(service);
}

std::vector<FileFilterEntry> parseFileFilter(const QString& filter) {
    // The double "|" at the end leaves empty parts behind; they end the list.
    const QStringList parts = filter.split(QLatin1Char('|'));
    std::vector<FileFilterEntry> entries;
    // Steps over description and patterns in pairs: "A|*.a|B|*.b||" splits into six parts, giving
    // two entries before the empty pair at index 4 ends the loop.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty() && parts[i + 1].isEmpty())
            break;
        FileFilterEntry entry;
        entry.description = parts[i];
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            entry.patterns << pattern.trimmed();
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<int> filterIndexForPath(const QString& filter, const std::string& path) {
    const QString full = QString::fromStdString(path);
    // Without a "/" lastIndexOf gives -1, so mid(0) keeps the whole path as the name.
    const QString name = full.mid(full.lastIndexOf(QLatin1Char('/')) + 1);
    const std::vector<FileFilterEntry> entries = parseFileFilter(filter);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        for (const QString& pattern : entries[i].patterns) {
            // The converted pattern is anchored to the whole name: "*.carve" fits "A.CARVE" but
            // not "a.carve.bak".
            const QRegularExpression expression(
                QRegularExpression::wildcardToRegularExpression(pattern),
                QRegularExpression::CaseInsensitiveOption);
            if (expression.match(name).hasMatch())
                return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

ScriptedFileDialogService::ScriptedFileDialogService()
    : m_previous(setFileDialogService(this)) {}

ScriptedFileDialogService::~ScriptedFileDialogService() {
    // Puts back the predecessor whatever is installed by now, so nested services must be destroyed
    // in reverse order of their creation.
    setFileDialogService(m_previous);
}

void ScriptedFileDialogService::answer(std::optional<FileDialogChoice> choice) {
    m_script.push_back(std::move(choice));
}

std::optional<FileDialogChoice>
ScriptedFileDialogService::askSaveFile(const SaveFileDialog& dialog) {
    // Recorded before the script is looked at, so a dialog that an exhausted script cancels is
    // still listed.
    m_asked.push_back(dialog);
    if (m_script.empty())
        return std::nullopt;
    std::optional<FileDialogChoice> choice = std::move(m_script.front());
    m_script.pop_front();
    return choice;
}

std::optional<FileDialogChoice>
ScriptedFileDialogService::askOpenFile(const OpenFileDialog& dialog) {
    m_askedOpen.push_back(dialog);
    if (m_script.empty())
        return std::nullopt;
    std::optional<FileDialogChoice> choice = std::move(m_script.front());
    m_script.pop_front();
    return choice;
}

} // namespace brenvox::platform
