// The pen settings sheet's window: three pages over the sheet's logic.
#pragma once

#include "params/PenSheet.h"
#include "platform/ui/PropertySheet.h"

#include <QWidget>

namespace brenvox {

class CPltPage1 : public platform::PropertyPage {
public:
    explicit CPltPage1(PenSheet& sheet);

protected:
    void createControls(QWidget& page) override;
    void onCreated() override;
    void onSetActive() override;
    bool onKillActive() override;

private:
    void refresh();
    PenSheet& m_sheet;
};

class CPltPage2 : public platform::PropertyPage {
public:
    explicit CPltPage2(PenSheet& sheet);

protected:
    void createControls(QWidget& page) override;
    void onCreated() override;
    void onSetActive() override;
    bool onKillActive() override;

private:
    void refresh();
    PenSheet& m_sheet;
};

class CPltPage3 : public platform::PropertyPage {
public:
    explicit CPltPage3(PenSheet& sheet);

protected:
    void createControls(QWidget& page) override;
    void onCreated() override;
    void onSetActive() override;
    bool onKillActive() override;

private:
    void refresh();
    PenSheet& m_sheet;
};

// The sheet: title (0, 0), pages titled (5, 0), (6, 0) and (7, 0).
class CPltSheet : public platform::PropertySheet {
public:
    explicit CPltSheet(PenSheet& sheet);

    // Opens the sheet modally over `parent` and commits or reverts. True when the confirmed
    // sheet changed the document. Nothing opens without pens.
    bool run(QWidget* parent);

private:
    PenSheet& m_sheet;
    CPltPage1 m_page1;
    CPltPage2 m_page2;
    CPltPage3 m_page3;
};

} // namespace brenvox
