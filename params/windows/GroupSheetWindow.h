// The group settings sheet's window: three pages over the sheet's logic.
#pragma once

#include "params/GroupSheet.h"
#include "platform/ui/PropertySheet.h"

#include <QImage>

namespace brenvox {

class CGroupPage1 : public platform::PropertyPage {
public:
    CGroupPage1(GroupSheet& sheet, QImage picture);

protected:
    void createControls(QWidget& page) override;
    void onCreated() override;
    void onSetActive() override;
    bool onKillActive() override;

private:
    void refresh();
    GroupSheet& m_sheet;
    QImage m_picture;
};

class CGroupPage2 : public platform::PropertyPage {
public:
    explicit CGroupPage2(GroupSheet& sheet);

protected:
    void createControls(QWidget& page) override;
    void onSetActive() override;

private:
    void refresh();
    GroupSheet& m_sheet;
};

class CGroupPage3 : public platform::PropertyPage {
public:
    explicit CGroupPage3(GroupSheet& sheet);

protected:
    void createControls(QWidget& page) override;
    void onSetActive() override;

private:
    void refresh();
    GroupSheet& m_sheet;
};

// The sheet: title (2, 0), pages titled (11, 0), (12, 0) and (13, 0). `picture` is what the
// thumbnail shows (may be null).
class CGroupSheet : public platform::PropertySheet {
public:
    CGroupSheet(GroupSheet& sheet, QImage picture);

    // Opens the sheet modally over `parent`; commits or reverts. True when OK changed the
    // document's records or the block-to-group list.
    bool run(QWidget* parent);

private:
    GroupSheet& m_sheet;
    CGroupPage1 m_page1;
    CGroupPage2 m_page2;
    CGroupPage3 m_page3;
};

} // namespace brenvox
