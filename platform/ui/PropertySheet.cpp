// Property sheets and pages.
#include "PropertySheet.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>

namespace brenvox::platform {

namespace {

// The sheet's window: the close box and Escape cancel through the sheet, so that the pages
// hear of it.
class SheetWindow : public QDialog {
public:
    SheetWindow(QWidget* parent, std::function<void()> cancel)
        : QDialog(parent)
        , m_cancel(std::move(cancel)) {}
    // Does not call QDialog::reject, so the window stays open until the callback ends it through
    // done(). As done() does not come back here, pressCancel can call it without a loop.
    void reject() override { m_cancel(); }

private:
    std::function<void()> m_cancel;
};

} // namespace

PropertyPage::PropertyPage(QString title)
    : m_title(std::move(title)) {}

PropertyPage::~PropertyPage() = default;

PropertySheet::PropertySheet(QString title)
    : m_title(std::move(title)) {}

PropertySheet::~PropertySheet() = default;

// The position in this list is also the tab index. Tabs are made from the list in exec, so a page
// has to be added before the sheet opens.
void PropertySheet::addPage(PropertyPage* page) {
    m_pages.push_back(page);
}

// Asks no page for leave and does not move the tab; callers have done both. The index must be
// valid and the tab widget alive.
void PropertySheet::showPage(int index) {
    PropertyPage* page = m_pages[std::size_t(index)];
    // The guarded pointer turns null when the sheet's window takes the container with it, so the
    // next opening builds the controls afresh.
    if (!page->m_widget) {
        QWidget* container = m_tabs->widget(index);
        page->m_widget = container;
        page->createControls(*container);
        // The tab shows its page before the page hears of it, so controls made into a visible
        // page would stay hidden; the ones nobody hid on purpose are shown.
        if (container->isVisible()) {
            for (QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (!child->testAttribute(Qt::WA_WState_ExplicitShowHide))
                    child->show();
            }
            if (QLayout* layout = container->layout())
                layout->activate();
            // A page larger than the ones before widens the sheet; it never shrinks under the
            // operator.
            if (m_window) {
                // Drops the cached size hint, so that the sizeHint below counts the page just
                // built.
                if (QLayout* outer = m_window->layout())
                    outer->invalidate();
                // Each dimension takes the larger value: a 400x300 window with a 360x340 hint
                // becomes 400x340.
                m_window->resize(m_window->size().expandedTo(m_window->sizeHint()));
            }
        }
        page->onCreated();
    }
    // Set before onSetActive, so that hook sees the new index, while onCreated above still sees
    // the previous one, or -1 on opening.
    m_active = index;
    page->onSetActive();
}

bool PropertySheet::setActivePage(int index) {
    if (!m_window || index < 0 || index >= pageCount())
        return false;
    if (index == m_active)
        return true;
    // The current page is asked before the tab moves, so a refusal leaves nothing to undo.
    if (m_active >= 0 && !m_pages[std::size_t(m_active)]->onKillActive())
        return false;
    // setCurrentIndex emits currentChanged at once, while m_active is still the old page. Without
    // the flag the handler below would ask onKillActive a second time and show the page itself.
    m_switching = true;
    m_tabs->setCurrentIndex(index);
    m_switching = false;
    showPage(index);
    return true;
}

DialogResult PropertySheet::exec(QWidget* parent) {
    if (m_pages.empty() || m_window)
        return DialogResult::Cancel;
    SheetWindow window(parent, [this] { pressCancel(); });
    window.setWindowTitle(m_title);
    m_window = &window;
    auto* layout = new QVBoxLayout(&window);
    m_tabs = new QTabWidget(&window);
    layout->addWidget(m_tabs);
    // The tabs start as empty containers; showPage fills one when its page is first shown.
    for (PropertyPage* page : m_pages)
        m_tabs->addTab(new QWidget, page->title());
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(m_okText, &window);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(m_cancelText, &window);
    cancel->setObjectName(QStringLiteral("2"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, &window, [this] { pressOk(); });
    QObject::connect(cancel, &QPushButton::clicked, &window, [this] { pressCancel(); });

    // A start index out of range falls back to the first page: with three pages, both -1 and 3
    // open page 0.
    const int start = m_startPage >= 0 && m_startPage < pageCount() ? m_startPage : 0;
    m_switching = true;
    m_tabs->setCurrentIndex(start);
    m_switching = false;
    showPage(start);
    // On a click the tab has already changed when this runs, so a refusal has to move it back to
    // m_active, with the flag keeping that move from being handled as another switch.
    QObject::connect(m_tabs, &QTabWidget::currentChanged, &window, [this](int index) {
        if (m_switching || index == m_active || index < 0)
            return;
        if (m_active >= 0 && !m_pages[std::size_t(m_active)]->onKillActive()) {
            m_switching = true;
            m_tabs->setCurrentIndex(m_active);
            m_switching = false;
            return;
        }
        showPage(index);
    });
    onInitSheet();

    const int result = window.exec();
    // The pages' windows go with the sheet's; the pages keep their members.
    m_window = nullptr;
    m_tabs = nullptr;
    // With no active page, the next opening's first page is shown without asking a page of the
    // last one.
    m_active = -1;
    return result == QDialog::Accepted ? DialogResult::Ok : DialogResult::Cancel;
}

// Only the active page can refuse, since the others passed onKillActive when they were left. If
// pages 0 and 2 of three were shown, those two get onOk in list order and page 1 hears nothing.
void PropertySheet::pressOk() {
    if (!m_window)
        return;
    if (m_active >= 0 && !m_pages[std::size_t(m_active)]->onKillActive())
        return;
    for (PropertyPage* page : m_pages) {
        if (page->m_widget)
            page->onOk();
    }
    m_window->done(QDialog::Accepted);
}

void PropertySheet::pressCancel() {
    if (!m_window)
        return;
    for (PropertyPage* page : m_pages) {
        if (page->m_widget)
            page->onCancel();
    }
    m_window->done(QDialog::Rejected);
}

} // namespace brenvox::platform
