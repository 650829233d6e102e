// The windowed platform layer: sheet lifecycle, command routing and enabling, dialog controls.
#include "platform/ui/CommandRegistry.h"
#include "platform/ui/DialogBase.h"
#include "platform/ui/MdiChildFrame.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/WidgetServices.h"

#include "support/WidgetSupport.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace brenvox::platform {
namespace {

// A page that writes down every hook and keeps one member between openings.
class RecordingPage : public PropertyPage {
public:
    // The base class is initialised before the members, so name is still intact when PropertyPage
    // receives it and only then moved from. The log is kept by reference: several pages write to
    // one list, which shows their hooks in one order, and that list must outlive them.
    RecordingPage(QString name, QStringList& log, bool refuseLeaving = false)
        : PropertyPage(name)
        , m_name(std::move(name))
        , m_log(log)
        , m_refuseLeaving(refuseLeaving) {}

    int openings = 0; // kept between openings
    QString typed;    // what the edit held at OK
    // A QPointer becomes null when its widget is destroyed, so the test can see that the page's
    // window is gone without touching it.
    QPointer<QWidget> lastWindow;

protected:
    void createControls(QWidget& page) override {
        auto* edit = new QLineEdit(&page);
        // The object name is the decimal id, and control<QLineEdit>(1001) in the hooks below finds
        // the edit by it.
        edit->setObjectName(QStringLiteral("1001"));
        // Constructing the layout with the page as its parent installs it there, which is why
        // page.layout() is not null on the next line.
        new QVBoxLayout(&page);
        page.layout()->addWidget(edit);
        record("create");
    }
    void onCreated() override {
        ++openings;
        lastWindow = widget();
        // The count is raised first, so page A shows "A:1" at its first opening and "A:2" at its
        // second.
        control<QLineEdit>(1001)->setText(QStringLiteral("%1:%2").arg(m_name).arg(openings));
        record("created");
    }
    void onSetActive() override { record("active"); }
    bool onKillActive() override {
        // Recorded before the answer is given, so a refused attempt to leave shows in the log too.
        record("kill");
        return !m_refuseLeaving;
    }
    void onOk() override {
        // The text is copied out while the edit still exists; the test reads it after exec() has
        // returned and the widgets are gone.
        typed = control<QLineEdit>(1001)->text();
        record("ok");
    }
    void onCancel() override { record("cancel"); }

private:
    void record(const char* hook) { m_log << m_name + QLatin1Char(':') + QLatin1String(hook); }

    QString m_name;
    QStringList& m_log;
    bool m_refuseLeaving;
};

class PlatformUi : public ::testing::Test {
protected:
    // Qt needs an application object before the first widget is constructed, hence this call ahead
    // of every test body.
    void SetUp() override { test::widgetApplication(); }
};

TEST_F(PlatformUi, SheetPagesAreMadeAtEachOpeningAndKeepTheirMembers) {
    QStringList log;
    RecordingPage first(QStringLiteral("A"), log);
    RecordingPage second(QStringLiteral("B"), log);
    PropertySheet sheet(QStringLiteral("Sheet"));
    sheet.addPage(&first);
    sheet.addPage(&second);

    // exec() blocks until the sheet closes, so the steps are queued beforehand and run once its
    // event loop is turning. References captured here stay valid because exec() returns within
    // this scope.
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(sheet.activePage(), 0);
        EXPECT_EQ(second.widget(), nullptr); // made only when first shown
        ASSERT_TRUE(sheet.setActivePage(1));
        sheet.window()->findChild<QAbstractButton*>(QStringLiteral("1"))->click();
    });
    EXPECT_EQ(sheet.exec(), DialogResult::Ok);
    // Page A must agree to be left before B is created. At OK only the active page B gets the kill
    // hook, and after that both pages get ok in the order they were added.
    EXPECT_EQ(log, (QStringList{"A:create", "A:created", "A:active", "A:kill", "B:create",
                                "B:created", "B:active", "B:kill", "A:ok", "B:ok"}));
    EXPECT_EQ(first.typed, QStringLiteral("A:1"));
    EXPECT_EQ(first.widget(), nullptr); // the windows went with the sheet
    EXPECT_TRUE(first.lastWindow.isNull());

    log.clear();
    QTimer::singleShot(0, [&] { sheet.window()->reject(); }); // the close box
    EXPECT_EQ(sheet.exec(), DialogResult::Cancel);
    // Rejecting asks no page for permission, so there is no "A:kill". B was not shown during this
    // opening and so adds nothing, not even a cancel.
    EXPECT_EQ(log, (QStringList{"A:create", "A:created", "A:active", "A:cancel"}));
    EXPECT_EQ(first.openings, 2); // the member survived, the window is new
}

TEST_F(PlatformUi, APageThatRefusesToBeLeftKeepsTheSheetOpen) {
    QStringList log;
    RecordingPage stubborn(QStringLiteral("A"), log, true);
    RecordingPage other(QStringLiteral("B"), log);
    PropertySheet sheet;
    sheet.addPage(&stubborn);
    sheet.addPage(&other);
    QTimer::singleShot(0, [&] {
        // onKillActive() returns false here, so the switch fails and the index stays at 0.
        EXPECT_FALSE(sheet.setActivePage(1));
        EXPECT_EQ(sheet.activePage(), 0);
        sheet.pressOk(); // refused as well
        EXPECT_NE(sheet.window(), nullptr);
        // Cancel gets through although the page refuses to be left. It is also what lets exec()
        // return, since the OK before it left the sheet open.
        sheet.pressCancel();
    });
    EXPECT_EQ(sheet.exec(), DialogResult::Cancel);
    EXPECT_FALSE(log.contains(QStringLiteral("A:ok")));
    EXPECT_EQ(other.widget(), nullptr);
}

// Command 1 has handlers in view and document, but only the earlier one runs. Command 2 passes the
// view and the null entry to reach the document, and command 4 finds no handler, so execute()
// returns false.
TEST_F(PlatformUi, CommandsRouteToTheFirstTargetThatHandlesThem) {
    CommandTarget view, document, application;
    QStringList ran;
    view.onCommand(1, [&] { ran << "view"; });
    document.onCommand(1, [&] { ran << "document"; });
    document.onCommand(2, [&] { ran << "document"; });
    application.onCommand(3, [&] { ran << "application"; });
    application.onUpdateCommand(3, [](CommandState& state) { state.checked = true; });
    std::vector<CommandTarget*> chain{&view, nullptr, &document, &application};

    CommandRegistry registry;
    // The lambda captures the vector by reference and returns a copy at each call, so assigning a
    // new chain further down takes effect without registering again.
    registry.setChainProvider([&] { return chain; });
    EXPECT_TRUE(registry.execute(1));
    EXPECT_TRUE(registry.execute(2));
    EXPECT_FALSE(registry.execute(4));
    // This goes through the QAction instead of execute(). A disabled QAction ignores trigger(), so
    // the action has to be enabled even before the first updateAll().
    registry.action(3)->trigger();
    EXPECT_EQ(ran, (QStringList{"view", "document", "application"}));

    // These pointers are used across both updateAll() calls, so the registry has to refresh its
    // existing actions and not replace them.
    QAction* handled = registry.action(2);
    QAction* unhandled = registry.action(4);
    QAction* checked = registry.action(3);
    EXPECT_EQ(unhandled->objectName(), QStringLiteral("4"));
    registry.updateAll();
    EXPECT_TRUE(handled->isEnabled());
    EXPECT_FALSE(unhandled->isEnabled()); // nobody answers it: greyed
    EXPECT_TRUE(checked->isChecked());
    // Only the document handles command 2. With it out of the chain, the same action must turn
    // from enabled to disabled.
    chain = {&application};
    registry.updateAll();
    EXPECT_FALSE(handled->isEnabled());
}

TEST_F(PlatformUi, DialogControlsAreFoundByTheirIds) {
    class Dialog : public DialogBase {
    public:
        Dialog()
            : DialogBase(276) {
            auto* edit = new QLineEdit(this);
            edit->setObjectName(QStringLiteral("1169"));
            auto* ok = new QPushButton(this);
            ok->setObjectName(QStringLiteral("1"));
            // Clicks on the button named "1" reach onOk() through this connection; the button is
            // created first.
            connectStandardButtons();
        }
        int oks = 0;

    protected:
        void onInitDialog() override { setControlText(1169, QStringLiteral("start")); }
        // The first click raises oks to 1 and returns false, which keeps the dialog open. The
        // second raises it to 2 and returns true, which ends runModal() with Ok.
        bool onOk() override { return ++oks > 1; } // the first OK is refused
    };
    Dialog dialog;
    EXPECT_EQ(dialog.objectName(), QStringLiteral("276"));
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(dialog.controlText(1169), QStringLiteral("start"));
        dialog.control<QAbstractButton>(1)->click();
        EXPECT_TRUE(dialog.isVisible());
        dialog.control<QAbstractButton>(1)->click();
    });
    EXPECT_EQ(dialog.runModal(), DialogResult::Ok);
    EXPECT_EQ(dialog.oks, 2);
}

// The text is read as pairs of label and patterns separated by bars. "Pictures" has a blank
// pattern, so it gets the patterns of the second argument; semicolons between patterns become
// spaces, the tabs before "DXF" are dropped, and the closing bars add no entry.
TEST_F(PlatformUi, FilterStringsBecomeQtNameFilters) {
    EXPECT_EQ(qtNameFilters(
                  QStringLiteral("Pictures| |BMP(*.bmp;*.dib)|*.bmp;*.dib|\t\tDXF(*.dxf)|*.dxf||"),
                  {QStringLiteral("*.bmp"), QStringLiteral("*.plt")}),
              (QStringList{"Pictures (*.bmp *.plt)", "BMP(*.bmp;*.dib) (*.bmp *.dib)",
                           "DXF(*.dxf) (*.dxf)"}));
}

} // namespace
} // namespace brenvox::platform

namespace brenvox::platform {
namespace {

// A document whose save succeeds or fails as the test says, counting the attempts.
class SavingDocument : public Document {
public:
    explicit SavingDocument(bool saves)
        : m_saves(saves) {}
    bool saveBeforeClosing() override {
        // The counter belongs to the test because the document may be destroyed with its frame
        // before the count is read. The pointer must be set before a close can lead to a save.
        ++*saveAttempts;
        // A successful save leaves the document unmodified; a failed one keeps the flag, so the
        // changes still count as unsaved.
        if (m_saves)
            SetModifiedFlag(false);
        return m_saves;
    }
    int* saveAttempts = nullptr;

private:
    bool m_saves;
};

// The fields modified, answer and saves set up a case; closes and saveAttempts are the results
// expected from it.
struct CloseCase {
    const char* name;
    bool modified;
    SaveChangesAnswer answer;
    bool saves;
    bool closes;
    int saveAttempts;
};

// Deriving from PlatformUi brings in its SetUp(), and the parameter interface adds GetParam().
class ClosingAModifiedDocument : public PlatformUi,
                                 public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ClosingAModifiedDocument, AsksAndClosesOnlyWhenNothingIsLost) {
    const CloseCase& c = GetParam();
    RecordingMessageService messages;
    messages.setSaveChangesAnswer(c.answer);
    int attempts = 0;
    auto document = std::make_unique<SavingDocument>(c.saves);
    document->saveAttempts = &attempts;
    document->SetTitle(QStringLiteral("house.plt"));
    document->SetModifiedFlag(c.modified);
    // Ownership of the document moves to the frame, so from here on it is reached through
    // frame->document(). The QPointer tells later whether the frame still exists.
    QPointer<MdiChildFrame> frame = new MdiChildFrame(std::move(document));
    frame->show();

    // QWidget::close() returns false when the close event is ignored, which is how a cancelled
    // question or a failed save shows up here.
    EXPECT_EQ(frame->close(), c.closes);
    EXPECT_EQ(attempts, c.saveAttempts);
    EXPECT_EQ(messages.saveChangesQuestions(),
              c.modified ? QStringList{QStringLiteral("house.plt")} : QStringList{});
    // A closed frame goes later (deleted on close); one kept open still has its document.
    if (frame) {
        EXPECT_EQ(frame->document().isClosed(), c.closes);
        // Deleting a frame that already awaits deferred deletion is fine, because Qt drops the
        // events posted to an object when it is destroyed.
        delete frame;
    }
}

// "Unmodified" carries the answer Cancel on purpose: it can close only if no question is asked.
// The last argument turns each case's name into the test name, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, ClosingAModifiedDocument,
    ::testing::Values(CloseCase{"Unmodified", false, SaveChangesAnswer::Cancel, true, true, 0},
                      CloseCase{"Cancelled", true, SaveChangesAnswer::Cancel, true, false, 0},
                      CloseCase{"Discarded", true, SaveChangesAnswer::Discard, true, true, 0},
                      CloseCase{"Saved", true, SaveChangesAnswer::Save, true, true, 1},
                      CloseCase{"SaveFailed", true, SaveChangesAnswer::Save, false, false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace brenvox::platform
