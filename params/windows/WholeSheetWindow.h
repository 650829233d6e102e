// The whole-picture settings sheet's window: three pages over the sheet's logic.
#pragma once

#include "params/WholeSheet.h"
#include "platform/ui/PropertySheet.h"

namespace brenvox {

class CWholePage1 : public platform::PropertyPage {
public:
    explicit CWholePage1(WholeSheet& sheet);

protected:
    void createControls(QWidget& page) override;
    void onSetActive() override;

private:
    void refresh();
    WholeSheet& m_sheet;
};

class CWholePage2 : public platform::PropertyPage {
public:
    explicit CWholePage2(WholeSheet& sheet);

protected:
    void createControls(QWidget& page) override;
    void onSetActive() override;
    bool onKillActive() override;

private:
    void refresh();
    WholeSheet& m_sheet;
};

class CWholePage3 : public platform::PropertyPage {
public:
    explicit CWholePage3(WholeSheet& sheet);

protected:
    void createControls(QWidget& page) override;
    void onSetActive() override;

private:
    WholeSheet& m_sheet;
};

// The sheet: title (1, 0), pages titled (8, 0), (9, 0) and (10, 0).
class CWholeSheet : public platform::PropertySheet {
public:
    explicit CWholeSheet(WholeSheet& sheet);

    // Opens the sheet modally over `parent`; true when OK changed record 0.
    bool run(QWidget* parent);

private:
    WholeSheet& m_sheet;
    CWholePage1 m_page1;
    CWholePage2 m_page2;
    CWholePage3 m_page3;
};

} // namespace brenvox
