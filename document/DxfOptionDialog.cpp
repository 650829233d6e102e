// The DXF option dialog's state, its texts and what it stores.
#include "DxfOptionDialog.h"

#include "params/InterfaceSettings.h"
#include "params/ParameterFiles.h"
#include "texts/TextTable.h"

namespace brenvox {

// Carries the two DXF import choices between the stored interface settings, the dialog's check
// boxes and the importer's options. Opening the dialog loads texts and stored choices, accepting
// writes the choices back, and askDxfOptions returns either the dialog's state or the stored one.
void DxfOptionDialog::initDialog() {
    m_annotationsText = interfaceText(14, 27);
    m_textText = interfaceText(14, 28);
    m_okText = interfaceText(14, 29);
    m_caption = interfaceText(14, 30);
    const DxfOptions stored = storedDxfOptions();
    m_annotations = stored.annotations == DxfAnnotations::Take;
    m_text = stored.texts == DxfTexts::Take;
}

void DxfOptionDialog::accept() {
    // The current record is read first because the rewrite replaces it whole; the other settings
    // are carried over from this read.
    InterfaceSettingsRead read =
        readInterfaceSettings(interfaceMsgPath(), SettingsAccess::ReadWrite);
    if (!read.opened)
        return;
    read.settings.dxfAnnotations = m_annotations ? 1 : 0;
    read.settings.dxfText = m_text ? 1 : 0;
    rewriteInterfaceSettings(interfaceMsgPath(), read.settings);
}

QString DxfOptionDialog::controlText(int controlId) const {
    switch (controlId) {
    case annotationsCheckId:
        return m_annotationsText;
    case textCheckId:
        return m_textText;
    case okButtonId:
        return m_okText;
    default:
        return {};
    }
}

DxfOptions DxfOptionDialog::options() const {
    return {m_annotations ? DxfAnnotations::Take : DxfAnnotations::Skip,
            m_text ? DxfTexts::Take : DxfTexts::Skip};
}

DxfOptions storedDxfOptions() {
    // Any nonzero stored value counts as Take.
    const InterfaceSettingsRead read = readInterfaceSettings(interfaceMsgPath());
    return {read.settings.dxfAnnotations != 0 ? DxfAnnotations::Take : DxfAnnotations::Skip,
            read.settings.dxfText != 0 ? DxfTexts::Take : DxfTexts::Skip};
}

DxfOptions askDxfOptions() {
    DxfOptionDialog dialog;
    // After OK the answer comes from the dialog itself, so it holds for this import even when
    // accept could not open the settings.
    if (platform::execDialog(dialog) == platform::DialogResult::Ok)
        return dialog.options();
    return storedDxfOptions();
}

} // namespace brenvox
