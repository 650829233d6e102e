// The desktop services.
#include "WidgetServices.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace brenvox::platform {

// Answers message, file, colour and modal dialog requests with Qt windows shown over m_parent.
// Construction puts the object in place as all four services and keeps the ones it displaced,
// which destruction puts back. Both file dialogs build their name filters through qtNameFilters
// and look in that same list to report which filter was chosen. Modal dialogs go to the window
// functions stored by template id.
QStringList qtNameFilters(const QString& filter, const QStringList& blankPatterns) {
    QStringList filters;
    for (const FileFilterEntry& entry : parseFileFilter(filter)) {
        QString description = entry.description;
        description.remove(QLatin1Char('\t'));
        description = description.trimmed();
        QStringList patterns = entry.patterns;
        // QString() equals any empty string, so only patterns with text remain and the test below
        // finds entries that have none.
        patterns.removeAll(QString());
        if (patterns.isEmpty())
            patterns = blankPatterns;
        // The description Images with the patterns *.png and *.bmp gives "Images (*.png *.bmp)".
        // Exactly one string is added per entry, so positions match the parsed filter.
        filters << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    return filters;
}

// m_parent and m_windows are declared first, so they exist before the object is installed as a
// service.
WidgetServices::WidgetServices()
    : m_previousMessages(setMessageService(this))
    , m_previousFiles(setFileDialogService(this))
    , m_previousColours(setColourDialogService(this))
    , m_previousDialogs(setDialogService(this)) {}

// Instances whose lifetimes overlap must end in the reverse order of their creation, or an
// outdated pointer would be put back.
WidgetServices::~WidgetServices() {
    setMessageService(m_previousMessages);
    setFileDialogService(m_previousFiles);
    setColourDialogService(m_previousColours);
    setDialogService(m_previousDialogs);
}

void WidgetServices::registerDialog(int templateId, DialogWindow window) {
    m_windows[templateId] = std::move(window);
}

void WidgetServices::showMessage(const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, m_parent);
    box.exec();
}

SaveChangesAnswer WidgetServices::askSaveChanges(const QString& title) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Message"),
                    QStringLiteral("Save changes to %1?").arg(title),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, m_parent);
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save:
        return SaveChangesAnswer::Save;
    case QMessageBox::Discard:
        return SaveChangesAnswer::Discard;
    // Closing the box without a choice arrives here too and counts as Cancel.
    default:
        return SaveChangesAnswer::Cancel;
    }
}

std::optional<FileDialogChoice> WidgetServices::askSaveFile(const SaveFileDialog& dialog) {
    QFileDialog window(m_parent);
    window.setAcceptMode(QFileDialog::AcceptSave);
    window.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = qtNameFilters(dialog.filter);
    window.setNameFilters(filters);
    if (!dialog.defaultExtension.isEmpty())
        window.setDefaultSuffix(dialog.defaultExtension);
    if (!dialog.overwritePrompt)
        window.setOption(QFileDialog::DontConfirmOverwrite);
    window.selectFile(dialog.fileName);
    if (window.exec() != QDialog::Accepted || window.selectedFiles().isEmpty())
        return std::nullopt;
    // The second value is the zero-based position of the chosen filter, or -1 if the list doesn't
    // hold it.
    return FileDialogChoice{window.selectedFiles().front().toStdString(),
                            int(filters.indexOf(window.selectedNameFilter()))};
}

std::optional<FileDialogChoice> WidgetServices::askOpenFile(const OpenFileDialog& dialog) {
    QFileDialog window(m_parent);
    window.setAcceptMode(QFileDialog::AcceptOpen);
    window.setFileMode(dialog.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // A starting name of wildcards filters the list as typing it would; it serves the entry
    // whose pattern is blank.
    QStringList startPatterns;
    // "*.abc;*.def" becomes the two patterns *.abc and *.def; a plain name leaves the list empty
    // and is preselected further down.
    if (dialog.fileName.contains(QLatin1Char('*')))
        startPatterns = dialog.fileName.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const QStringList filters = qtNameFilters(dialog.filter, startPatterns);
    window.setNameFilters(filters);
    if (!dialog.defaultExtension.isEmpty())
        window.setDefaultSuffix(dialog.defaultExtension);
    if (startPatterns.isEmpty())
        window.selectFile(dialog.fileName);
    if (window.exec() != QDialog::Accepted || window.selectedFiles().isEmpty())
        return std::nullopt;
    return FileDialogChoice{window.selectedFiles().front().toStdString(),
                            int(filters.indexOf(window.selectedNameFilter()))};
}

std::optional<uint32_t> WidgetServices::askColour(uint32_t initial) {
    // Red is in the lowest byte: 0x00C85A1E is red 30, green 90, blue 200. The top byte is ignored
    // here and zero in the result.
    const QColor start(int(initial & 0xFF), int((initial >> 8) & 0xFF),
                       int((initial >> 16) & 0xFF));
    const QColor chosen = QColorDialog::getColor(start, m_parent);
    // A cancelled colour dialog returns an invalid colour.
    if (!chosen.isValid())
        return std::nullopt;
    return uint32_t(chosen.red()) | uint32_t(chosen.green()) << 8 | uint32_t(chosen.blue()) << 16;
}

DialogResult WidgetServices::exec(ModalDialog& dialog) {
    const auto it = m_windows.find(dialog.templateId());
    if (it == m_windows.end())
        return DialogResult::Cancel;
    return it->second(dialog, m_parent);
}

} // namespace brenvox::platform
