// The application base: profile settings, the recent-file list and the document templates.
#pragma once

#include "CommandTarget.h"
#include "DocumentTemplate.h"

#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brenvox::platform {

class MdiChildFrame;
class MdiMainFrame;

// What every application object has. Profile settings live under the registry key (the
// organisation) and the application name, in sections of entries, kept by QSettings in its INI
// format. The recent-file list holds the last opened paths, newest first, and is stored in the
// profile section "Recent File List" as "File1", "File2", ...
class ApplicationBase : public CommandTarget {
public:
    // The recent-file commands: 57616 is the first entry, one id per further entry.
    static constexpr int firstRecentFileCommand = 57616;

    explicit ApplicationBase(QString applicationName);
    ~ApplicationBase() override;

    const QString& applicationName() const { return m_applicationName; }

    // Chooses the registry key for the profile settings.
    void setRegistryKey(const QString& key);
    const QString& registryKey() const { return m_registryKey; }

    int profileInt(const QString& section, const QString& entry, int defaultValue) const;
    bool writeProfileInt(const QString& section, const QString& entry, int value);
    QString profileString(const QString& section, const QString& entry,
                          const QString& defaultValue = {}) const;
    bool writeProfileString(const QString& section, const QString& entry, const QString& value);

    // Reads the recent-file list (up to `recentFileCount` entries) from the profile.
    void loadStdProfileSettings(int recentFileCount = 4);
    const QStringList& recentFiles() const { return m_recentFiles; }
    int recentFileCount() const { return m_recentFileCount; }
    // Puts `path` first, drops an older entry of the same path and the oldest beyond the
    // limit, and stores the list.
    void addToRecentFileList(const QString& path);

    void addDocTemplate(std::unique_ptr<DocumentTemplate> documentTemplate);
    DocumentTemplate* docTemplate() const;

    void setMainFrame(MdiMainFrame* frame) { m_mainFrame = frame; }
    MdiMainFrame* mainFrame() const { return m_mainFrame; }

    // Opens a file in a new document window (through the first template) and adds it to the
    // recent files; null when the opening failed.
    MdiChildFrame* openDocumentFile(const std::string& path);
    // A new, empty document window; null when it could not be made.
    MdiChildFrame* newDocument();

    // The shell command of the command line (the arguments after the program name): no
    // argument makes a new, empty document; a file name opens it. False when that failed.
    bool processShellCommand(const QStringList& arguments);

private:
    std::unique_ptr<QSettings> settings() const;
    void storeRecentFiles();

    QString m_applicationName;
    QString m_registryKey;
    QStringList m_recentFiles;
    int m_recentFileCount = 0;
    std::vector<std::unique_ptr<DocumentTemplate>> m_templates;
    MdiMainFrame* m_mainFrame = nullptr;
};

} // namespace brenvox::platform
