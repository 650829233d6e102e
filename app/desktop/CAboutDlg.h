// The About box (dialog 100): the program's icon, its name and the edition line.
#pragma once

#include "platform/ui/DialogBase.h"

#include <QString>

namespace brenvox {

class CAboutDlg : public platform::DialogBase {
public:
    static constexpr int dialogId = 100;
    static constexpr int versionLineId = 1282;
    // At most this many bytes of the "edition" file are shown.
    static constexpr int editionBytes = 255;

    explicit CAboutDlg(QWidget* parent = nullptr);

protected:
    void onInitDialog() override;
};

// The version line: the first 255 bytes of the file "edition" in the program directory, as
// text in the interface code page (up to a zero byte), or "Zuror 3.002" when it cannot be
// opened.
QString editionText();

} // namespace brenvox
