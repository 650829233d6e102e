// The DXF option dialog: whether annotations and text are taken, remembered in InterfaceMsg.
#pragma once

#include "formats/DxfImporter.h"
#include "platform/DialogService.h"

#include <QString>

namespace brenvox {

// Dialog template 276 (caption "选择DXF文件输出"), without the window: the state its two check
// boxes show and the handling of OK. Whoever runs it (the desktop window, the command line's
// answers, a test) calls `initDialog` when it opens, `setAnnotations` and `setText` for clicks
// and `accept` for OK. Closing it any other way stores nothing.
//
// Both choices live in `dxfAnnotations` and `dxfText` of InterfaceMsg; the texts come from text
// table segment 14.
class DxfOptionDialog : public platform::ModalDialog {
public:
    static constexpr int dialogId = 276;

    // Control ids of the template.
    static constexpr int annotationsCheckId = 1160; // "输出标注"
    static constexpr int textCheckId = 1161;        // "输出文字"
    static constexpr int okButtonId = 1;

    int templateId() const override { return dialogId; }

    // Replaces the texts from the text table and shows the choices InterfaceMsg holds (both
    // off when it cannot be read).
    void initDialog();

    void setAnnotations(bool checked) { m_annotations = checked; }
    void setText(bool checked) { m_text = checked; }
    bool annotations() const { return m_annotations; }
    bool text() const { return m_text; }

    // OK: both choices are stored in InterfaceMsg (the whole record rewritten), unless it cannot
    // be opened.
    void accept();

    // The caption, or the text of a control by id; empty for unknown ids.
    QString caption() const { return m_caption; }
    QString controlText(int controlId) const;

    DxfOptions options() const;

private:
    bool m_annotations = false;
    bool m_text = false;
    QString m_caption = QStringLiteral("选择DXF文件输出");
    QString m_annotationsText = QStringLiteral("输出标注");
    QString m_textText = QStringLiteral("输出文字");
    QString m_okText = QStringLiteral("OK");
};

// The choices as InterfaceMsg holds them (both off when it cannot be read).
DxfOptions storedDxfOptions();

// Shows the dialog through `platform::execDialog`: the operator's choice after OK, otherwise
// the choices InterfaceMsg holds.
DxfOptions askDxfOptions();

} // namespace brenvox
