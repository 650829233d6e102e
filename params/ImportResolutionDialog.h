// The import resolution dialog: how many plot file units make an inch, remembered between uses.
#pragma once

#include "platform/DialogService.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace brenvox {

// The dialog's three choices, in the order of its radio buttons.
enum class ResolutionChoice : int32_t { Dpi1000 = 0, Dpi1016 = 1, Other = 2 };

// Dialog template 242, without the window: the state the controls show and the handling of the
// operator's input. Whoever runs the dialog (the desktop window, the command line's answers,
// a test) calls `initDialog` when it opens, `choose` and `setNumberText` for the input, and
// `accept` for OK. Closing it any other way stores nothing.
//
// The choice and the remembered number live in `importResolution` of InterfaceMsg; the texts of
// the group box, the third choice and the OK button come from text table segment 16.
class ImportResolutionDialog : public platform::ModalDialog {
public:
    static constexpr int dialogId = 242;

    // Control ids of the template.
    static constexpr int groupBoxId = 1186;
    static constexpr int choice1000Id = 1168; // first radio button of the group
    static constexpr int choice1016Id = 1001;
    static constexpr int choiceOtherId = 1002;
    static constexpr int numberEditId = 1169;
    static constexpr int okButtonId = 1;

    // The limits of the remembered number.
    static constexpr int minStoredResolution = 1;
    static constexpr int maxStoredResolution = 2000;

    int templateId() const override { return dialogId; }

    // Sets the texts and takes the remembered number: 1000 and 1016 choose their radio button
    // and disable the edit, any other number chooses the third and leaves the edit enabled.
    // When InterfaceMsg cannot be opened the dialog keeps its initial state (1000, "1000").
    void initDialog();

    // A click on one of the radio buttons; only the third enables the edit.
    void choose(ResolutionChoice choice);
    // What the operator typed into the edit.
    void setNumberText(const QString& text);

    // OK: the number text follows the choice ("1000", "1016" or as typed) and is remembered,
    // read as an integer and limited to 1..2000, unless InterfaceMsg cannot be opened.
    void accept();

    ResolutionChoice choice() const { return m_choice; }
    const QString& numberText() const { return m_numberText; }
    bool numberEditEnabled() const { return m_choice == ResolutionChoice::Other; }

    // The text a control shows, by control id; empty for the edit and unknown ids.
    QString controlText(int controlId) const;

    // The resolution the caller takes after OK: 1000, 1016, or the number text read as an
    // integer, at least 1 (a text that is no number gives 1, the value the dialog remembers).
    int resolution() const;

private:
    ResolutionChoice m_choice = ResolutionChoice::Dpi1000;
    QString m_numberText = QStringLiteral("1000");
    QString m_groupBoxText = QStringLiteral("导入分辨率");
    QString m_otherText = QStringLiteral("其它");
    QString m_okText = QStringLiteral("确定");
};

// Shows the dialog through `platform::execDialog`: the chosen resolution on OK, nothing when it
// was closed any other way.
std::optional<int> askImportResolution();

} // namespace brenvox
