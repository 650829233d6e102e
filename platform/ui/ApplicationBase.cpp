// The application base.
#include "ApplicationBase.h"

#include "MdiChildFrame.h"
#include "MdiMainFrame.h"

namespace brenvox::platform {

namespace {
// Keeps per-user settings in an INI store and builds the recent-file list and the opening of
// documents on top of them. Each profile call makes its own QSettings through settings(), so the
// registry key has to be set before the first read or write. Opening an existing file goes through
// openDocumentFile, which on success puts the path at the front of the list and writes the list
// back. Opening needs a template and a main frame to be set first; without either it gives null.
const QString recentSection = QStringLiteral("Recent File List");
}

ApplicationBase::ApplicationBase(QString applicationName)
    : m_applicationName(std::move(applicationName)) {
    // Sixteen ids, 57616 to 57631, are bound before the list is loaded. The handlers look at the
    // list when they run, so entries can come and go without new registration; 57618 opens the
    // third path.
    for (int i = 0; i < 16; ++i) {
        const int id = firstRecentFileCommand + i;
        onCommand(id, [this, i] {
            // The conversion makes a separate string, so the path stays valid while
            // openDocumentFile reorders the list.
            if (i < m_recentFiles.size())
                openDocumentFile(m_recentFiles[i].toStdString());
        });
        onUpdateCommand(
            id, [this, i](CommandState& state) { state.enabled = i < m_recentFiles.size(); });
    }
}

ApplicationBase::~ApplicationBase() = default;

void ApplicationBase::setRegistryKey(const QString& key) {
    m_registryKey = key;
}

std::unique_ptr<QSettings> ApplicationBase::settings() const {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, m_registryKey,
                                       m_applicationName);
}

int ApplicationBase::profileInt(const QString& section, const QString& entry,
                                int defaultValue) const {
    bool ok = false;
    // toInt sets ok to false for a missing entry as well as for text that is no number, so both
    // give the default.
    const int value = settings()->value(section + QLatin1Char('/') + entry).toInt(&ok);
    return ok ? value : defaultValue;
}

bool ApplicationBase::writeProfileInt(const QString& section, const QString& entry, int value) {
    const std::unique_ptr<QSettings> store = settings();
    store->setValue(section + QLatin1Char('/') + entry, value);
    // Writes the value out now, so that the status below covers the actual write.
    store->sync();
    return store->status() == QSettings::NoError;
}

QString ApplicationBase::profileString(const QString& section, const QString& entry,
                                       const QString& defaultValue) const {
    return settings()->value(section + QLatin1Char('/') + entry, defaultValue).toString();
}

bool ApplicationBase::writeProfileString(const QString& section, const QString& entry,
                                         const QString& value) {
    const std::unique_ptr<QSettings> store = settings();
    store->setValue(section + QLatin1Char('/') + entry, value);
    store->sync();
    return store->status() == QSettings::NoError;
}

void ApplicationBase::loadStdProfileSettings(int recentFileCount) {
    m_recentFileCount = recentFileCount;
    m_recentFiles.clear();
    for (int i = 1; i <= recentFileCount; ++i) {
        // Keys count from 1, list positions from 0. Missing or empty entries are skipped and the
        // list closes up: File1 and File3 alone become positions 0 and 1.
        const QString path = profileString(recentSection, QStringLiteral("File%1").arg(i));
        if (!path.isEmpty())
            m_recentFiles << path;
    }
}

void ApplicationBase::addToRecentFileList(const QString& path) {
    // The limit is 0 until loadStdProfileSettings has run; until then nothing is recorded and the
    // stored list stays untouched.
    if (m_recentFileCount <= 0)
        return;
    m_recentFiles.removeAll(path);
    m_recentFiles.prepend(path);
    while (m_recentFiles.size() > m_recentFileCount)
        m_recentFiles.removeLast();
    storeRecentFiles();
}

void ApplicationBase::storeRecentFiles() {
    const std::unique_ptr<QSettings> store = settings();
    store->beginGroup(recentSection);
    for (int i = 1; i <= m_recentFileCount; ++i) {
        const QString key = QStringLiteral("File%1").arg(i);
        // Slots past the end are removed, so a shorter list leaves no old paths behind: with a
        // limit of 4 and two files, File3 and File4 go.
        if (i <= m_recentFiles.size())
            store->setValue(key, m_recentFiles[i - 1]);
        else
            store->remove(key);
    }
    store->endGroup();
}

void ApplicationBase::addDocTemplate(std::unique_ptr<DocumentTemplate> documentTemplate) {
    m_templates.push_back(std::move(documentTemplate));
}

DocumentTemplate* ApplicationBase::docTemplate() const {
    return m_templates.empty() ? nullptr : m_templates.front().get();
}

MdiChildFrame* ApplicationBase::openDocumentFile(const std::string& path) {
    DocumentTemplate* documentTemplate = docTemplate();
    if (!documentTemplate || !m_mainFrame)
        return nullptr;
    MdiChildFrame* frame = documentTemplate->openDocumentFile(*m_mainFrame, path);
    if (frame)
        addToRecentFileList(QString::fromStdString(path));
    return frame;
}

MdiChildFrame* ApplicationBase::newDocument() {
    DocumentTemplate* documentTemplate = docTemplate();
    if (!documentTemplate || !m_mainFrame)
        return nullptr;
    return documentTemplate->openDocumentFile(*m_mainFrame, std::nullopt);
}

bool ApplicationBase::processShellCommand(const QStringList& arguments) {
    QStringList files;
    for (const QString& argument : arguments) {
        if (!argument.startsWith(QLatin1Char('-')))
            files << argument;
    }
    if (files.isEmpty())
        return newDocument() != nullptr;
    bool opened = true;
    // The call stands to the left of &&, so the remaining files are still opened after one has
    // failed.
    for (const QString& file : files)
        opened = openDocumentFile(file.toStdString()) != nullptr && opened;
    return opened;
}

} // namespace brenvox::platform
