// The About box.
#include "CAboutDlg.h"

#include "platform/ProgramDirectory.h"
#include "texts/CodePage.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace brenvox {

// The built-in text covers just a file that cannot be opened. A file that opens but is empty goes
// through the conversion like any other.
QString editionText() {
    QFile file(QString::fromStdString(platform::programFile("edition")));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Zuror 3.002");
    QByteArray bytes = file.read(CAboutDlg::editionBytes);
    // indexOf gives -1 when there is no zero byte, and then everything read is kept. With one, the
    // text ends before it: the bytes "AB", zero, "CD" show as "AB".
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return fromGbk(bytes);
}

CAboutDlg::CAboutDlg(QWidget* parent)
    : platform::DialogBase(dialogId, parent) {
    setWindowTitle(QStringLiteral("About Sofware"));
    // This and the other widgets are owned by the dialog through Qt's parent link, so none is
    // deleted by hand.
    auto* icon = new QLabel(this);
    icon->setPixmap(QPixmap(QStringLiteral(":/brenvox/icons/brenvox.png")));
    // The edition text may be up to 255 bytes without a space: it wraps anywhere.
    auto* version = new QPlainTextEdit(this);
    // The name carries the number that onInitDialog uses to address this control, so both must
    // keep using versionLineId.
    version->setObjectName(QString::number(versionLineId));
    version->setReadOnly(true);
    version->setFrameShape(QFrame::NoFrame);
    version->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    version->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    version->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    version->viewport()->setAutoFillBackground(false);
    version->setStyleSheet(QStringLiteral("background: transparent"));
    // Eight text lines plus 12 pixels: a line spacing of 15 gives a height of 132. The scroll bars
    // are off, so the box itself sets how much of a long text is visible.
    version->setFixedSize(340, version->fontMetrics().lineSpacing() * 8 + 12);
    auto* fixed = new QLabel(QStringLiteral("Copyright (C) TOLBRID DOZAZ"), this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QString::number(okId));
    ok->setDefault(true);

    auto* texts = new QVBoxLayout;
    texts->addWidget(version);
    texts->addWidget(fixed);
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    row->addWidget(ok, 0, Qt::AlignTop);
    setLayout(row);
    connectStandardButtons();
}

// The file is read when the dialog starts and not in the constructor. OnAppAbout makes a new
// dialog each time, so a changed edition file shows at the next opening.
void CAboutDlg::onInitDialog() {
    setControlText(versionLineId, editionText());
}

} // namespace brenvox
