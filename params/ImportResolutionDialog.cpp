// The import resolution dialog's state, input handling and storage.
#include "ImportResolutionDialog.h"

#include "InterfaceSettings.h"
#include "ParameterFiles.h"
#include "texts/TextTable.h"

#include <QByteArray>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace brenvox {

namespace {

// The text read as the C library's string-to-integer conversion reads it (leading white space,
// a sign, digits; anything else ends the number, no digits give 0), saturated to int.
int leadingInteger(const QString& text) {
    // Held in a variable because constData points into it and has to stay valid during the
    // conversion.
    const QByteArray bytes = text.toLatin1();
    const long value = std::strtol(bytes.constData(), nullptr, 10);
    // Where long has 64 bits, strtol can return more than an int holds: "3000000000" becomes
    // INT_MAX here.
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

} // namespace

void ImportResolutionDialog::initDialog() {
    // Set before the file is read, so the texts are in place even when the read fails.
    m_groupBoxText = interfaceText(16, 0);
    m_otherText = interfaceText(16, 1);
    m_okText = interfaceText(16, 2);
    const InterfaceSettingsRead read = readInterfaceSettings(interfaceMsgPath());
    if (!read.opened)
        return;
    const int32_t stored = read.settings.importResolution;
    m_numberText = QString::number(stored);
    if (stored == 1000)
        m_choice = ResolutionChoice::Dpi1000;
    else if (stored == 1016)
        m_choice = ResolutionChoice::Dpi1016;
    else
        m_choice = ResolutionChoice::Other;
}

void ImportResolutionDialog::choose(ResolutionChoice choice) {
    m_choice = choice;
}

void ImportResolutionDialog::setNumberText(const QString& text) {
    m_numberText = text;
}

// Reads the settings afresh and replaces one field, so the rewrite carries the other settings as
// they are now, not as they were when the dialog opened. The choice itself is not stored:
// initDialog derives it from the number, so a typed 1016 comes back as the second radio button.
void ImportResolutionDialog::accept() {
    if (m_choice == ResolutionChoice::Dpi1000)
        m_numberText = QStringLiteral("1000");
    else if (m_choice == ResolutionChoice::Dpi1016)
        m_numberText = QStringLiteral("1016");
    InterfaceSettingsRead read =
        readInterfaceSettings(interfaceMsgPath(), SettingsAccess::ReadWrite);
    if (!read.opened)
        return;
    // A typed 2540 is remembered as 2000, though resolution() still returns 2540 for this use.
    read.settings.importResolution =
        std::clamp(leadingInteger(m_numberText), minStoredResolution, maxStoredResolution);
    rewriteInterfaceSettings(interfaceMsgPath(), read.settings);
}

QString ImportResolutionDialog::controlText(int controlId) const {
    switch (controlId) {
    case groupBoxId:
        return m_groupBoxText;
    case choice1000Id:
        return QStringLiteral("1000 dpi");
    case choice1016Id:
        return QStringLiteral("1016 dpi");
    case choiceOtherId:
        return m_otherText;
    case okButtonId:
        return m_okText;
    default:
        return {};
    }
}

int ImportResolutionDialog::resolution() const {
    switch (m_choice) {
    case ResolutionChoice::Dpi1000:
        return 1000;
    case ResolutionChoice::Dpi1016:
        return 1016;
    case ResolutionChoice::Other:
        break;
    }
    // Only the lower limit applies here. The result comes from the dialog's state, not the file,
    // so it holds even when accept could not store it.
    return std::max(leadingInteger(m_numberText), 1);
}

std::optional<int> askImportResolution() {
    ImportResolutionDialog dialog;
    if (platform::execDialog(dialog) != platform::DialogResult::Ok)
        return std::nullopt;
    return dialog.resolution();
}

} // namespace brenvox
