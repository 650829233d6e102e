// The logic of the engraving output dialog, the preview and the trajectory editor: opening
// defaults and stored choices, the processing run on its worker and leaving in the middle of
// it, the preview's layout on the sheet, and the trajectory edits of the drawing.
#include "output/EngraveOutputDialog.h"
#include "output/HeldDrawing.h"
#include "output/InterfaceThreadMessages.h"
#include "output/PreviewDialog.h"
#include "output/TrajectoryEditor.h"

#include "model/Ring.h"
#include "model/RingOps.h"
#include "params/ParameterFiles.h"
#include "params/RegMsg.h"
#include "platform/Document.h"
#include "platform/LocalNotify.h"
#include "platform/MessageService.h"
#include "support/BmpFiles.h"
#include "support/Drawing.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <thread>

namespace brenvox {
namespace {

using D = EngraveOutputDialog;

// A plot file opened as the Open command does, its drawing held as a view holds it.
class OpenedPlot {
public:
    // The document is opened before HeldDrawing is built on it, since that takes the drawing over.
    // It is built even if the opening failed, so a test asserts opened before it goes on.
    explicit OpenedPlot(const std::string& hpgl) {
        const std::filesystem::path path = test::makeTempDir("plot") / "a.plt";
        test::writeFile(path, hpgl);
        opened = platform::openDocumentFile(document, path.string());
        held = std::make_unique<HeldDrawing>(document);
    }
    bool opened = false;
    // Members are destroyed in reverse order, so held goes before the document it was built on.
    CBrenvoxDoc document;
    std::unique_ptr<HeldDrawing> held;
};

// Waits for the worker's callback, as the window waits for its posted message.
class Finished {
public:
    // The callback keeps a pointer to this object, so the object must outlive the run that calls
    // it.
    std::function<void()> callback() {
        return [this] {
            const std::lock_guard lock(m_mutex);
            m_done = true;
            m_condition.notify_all();
        };
    }
    bool wait(std::chrono::seconds timeout = std::chrono::seconds(60)) {
        std::unique_lock lock(m_mutex);
        // The predicate covers a callback that came before the wait as well as a spurious wake-up.
        // A run that never reports makes this false after the timeout, so the test fails instead
        // of hanging.
        return m_condition.wait_for(lock, timeout, [this] { return m_done; });
    }
    bool done() {
        const std::lock_guard lock(m_mutex);
        return m_done;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_done = false;
};

class EngraveOutputDialogTest : public testing::Test {
protected:
    void SetUp() override {
        // Both files are removed before they are created, so a test starts from fresh contents and
        // not from choices an earlier one stored.
        std::filesystem::remove(regMsgPath());
        createOrVerifyRegMsg(regMsgPath(), "x"); // every pen draws outlines
        std::filesystem::remove(interfaceMsgPath());
        createOrVerifyInterfaceMsg(interfaceMsgPath());
    }
    // The stored settings are read, changed and written back whole, so fields that the change does
    // not touch keep their values. A failed assertion leaves just this helper; the calling test
    // goes on.
    static void storeSettings(const std::function<void(InterfaceSettings&)>& change) {
        InterfaceSettings settings = readInterfaceSettings(interfaceMsgPath()).settings;
        change(settings);
        ASSERT_TRUE(rewriteInterfaceSettings(interfaceMsgPath(), settings));
    }
};

// Two pens: a 10 x 10 mm square (400 units at 1016 per inch) and a short line.
const char* const twoPens = "SP1;PU0,0;PD400,0,400,400,0,400,0,0;SP2;PU0,0;PD40,40;SP0;";

TEST_F(EngraveOutputDialogTest, OpensWithTheDrawingsSizeTheViewsListAndTheStoredChoices) {
    // Port, closure and path order are deliberately beyond what the dialog offers. It must open
    // with port selection 7, a closure of 1.00 and the inner-to-outer order.
    storeSettings([](InterfaceSettings& s) {
        s.port = 12;
        s.closureCompensation = 1.5;
        s.pathOrder = 7;
        s.mirror = 1;
        s.mirrorX = 1;
    });
    OpenedPlot plot(twoPens);
    ASSERT_TRUE(plot.opened);
    // The document's own pen list is empty now: the view took it over.
    ASSERT_TRUE(plot.document.penList().empty());
    // The listener has to exist before the dialog is initialised, because opening already sends a
    // message to the machine setting window.
    platform::LocalWindowListener machineSetting(platform::machineSettingWindowTitle);
    D dialog(plot.document, plot.held->params());
    dialog.initDialog();

    EXPECT_EQ(dialog.title(), QStringLiteral("输出雕刻"));
    EXPECT_DOUBLE_EQ(dialog.widthMm(), 10.0);
    EXPECT_DOUBLE_EQ(dialog.heightMm(), 10.0);
    EXPECT_EQ(dialog.editText(D::rowsId), "1");
    EXPECT_EQ(dialog.editText(D::columnsId), "1");
    // The proposed spacing is the drawing's 10 mm plus 1, and the feed length is 1 row x 11.
    EXPECT_EQ(dialog.editText(D::rowSpacingId), "11");
    EXPECT_EQ(dialog.editText(D::columnSpacingId), "11");
    EXPECT_EQ(dialog.editText(D::feedLengthId), "11.00");
    EXPECT_EQ(dialog.editText(D::feedCountId), "0");
    ASSERT_EQ(dialog.list().size(), 2u);
    EXPECT_TRUE(dialog.list()[0].text.startsWith(QStringLiteral("1号笔(")));
    EXPECT_EQ(dialog.portSelection(), 7);
    EXPECT_EQ(dialog.editText(D::closureId), "1.00");
    EXPECT_EQ(dialog.pathOrder(), PathOrder::InnerToOuter);
    EXPECT_TRUE(dialog.mirror());
    EXPECT_EQ(dialog.machineMirror(), MachineMirror::X);
    EXPECT_TRUE(dialog.enabled(D::processId));
    EXPECT_TRUE(dialog.enabled(D::trajectoryId));
    EXPECT_FALSE(dialog.enabled(D::listId));
    EXPECT_FALSE(dialog.enabled(D::includeGroupsId));
    const auto opened = machineSetting.receive(1000);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->message, 10921u);
    EXPECT_EQ(opened->first, 0);

    // Typing rows or row spacing makes the feed length rows x row spacing.
    const struct {
        int id;
        const char* text;
        const char* feed;
    } typing[] = {{D::rowsId, "3", "33.00"},
                  {D::rowSpacingId, "12mm", "36.00"},
                  {D::rowsId, "x", "0.00"},
                  {D::columnsId, "9", "0.00"}};
    // The entries build on one another: 3 rows x 11 give 33, then 3 x 12 give 36, where the unit
    // after the number is ignored. Text without a number counts as 0 rows. Columns have no part in
    // the feed length, so it stays at 0.00.
    for (const auto& t : typing) {
        SCOPED_TRACE(t.text);
        dialog.setEditText(t.id, QString::fromLatin1(t.text));
        EXPECT_EQ(dialog.editText(D::feedLengthId), QString::fromLatin1(t.feed));
    }
    dialog.chooseRange(OutputRange::ByGroup);
    EXPECT_TRUE(dialog.enabled(D::listId));
    dialog.chooseRange(OutputRange::All);
    EXPECT_FALSE(dialog.enabled(D::listId));
    EXPECT_FALSE(dialog.enabled(D::includeGroupsId)); // a vector document has no groups

    // The selection counts from 0 and the stored port from 1, so 2 is stored as 3. The closure of
    // -3 is brought up to -1 before it is stored.
    dialog.setPortSelection(2);
    dialog.setPathOrder(PathOrder::Shortest);
    dialog.setEditText(D::closureId, QStringLiteral("-3"));
    dialog.close();
    // Closing sends the same window a second message, whose first value is 1 where opening sent 0.
    const auto closed = machineSetting.receive(1000);
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->first, 1);
    const InterfaceSettings stored = readInterfaceSettings(interfaceMsgPath()).settings;
    EXPECT_EQ(stored.port, 3);
    EXPECT_EQ(stored.pathOrder, 1);
    EXPECT_EQ(stored.mirror, 1);
    EXPECT_DOUBLE_EQ(stored.closureCompensation, -1.0);
    EXPECT_EQ(stored.mirrorX, 1); // not the dialog's: kept as read
}

TEST_F(EngraveOutputDialogTest, AnEmptyDocumentCannotBeProcessed) {
    CBrenvoxDoc document;
    D dialog(document, *document.params());
    dialog.initDialog();
    EXPECT_FALSE(dialog.enabled(D::processId));
    EXPECT_FALSE(dialog.enabled(D::trajectoryId));
    // An empty callback will do here and in the other refused start, since no worker is started
    // that could call it.
    EXPECT_FALSE(dialog.startProcessing({}));
    EXPECT_FALSE(dialog.processing());
}

TEST_F(EngraveOutputDialogTest, ARunLocksWhatReadsTheRingAndBringsItBackOnlyOncePlaced) {
    OpenedPlot plot(twoPens);
    ASSERT_TRUE(plot.opened);
    D dialog(plot.document, plot.held->params());
    dialog.initDialog();
    Finished finished;
    // From here until finishProcessing the run counts as going on. The callback tells merely that
    // the worker is done; placing the result is left to the interface thread.
    ASSERT_TRUE(dialog.startProcessing(finished.callback()));
    EXPECT_EQ(dialog.status(), QStringLiteral("等待..."));
    // Until the interface thread has finished the run, nothing that reads the ring is enabled,
    // whether the worker is done or not.
    for (const int id : {D::processId, D::startOutputId, D::previewId, D::trajectoryId, D::mirrorId,
                         D::allOutputId, D::groupOutputId, D::listId}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(dialog.enabled(id));
    }
    EXPECT_FALSE(dialog.startProcessing({})); // no second run beside it
    EXPECT_FALSE(dialog.prepareTrajectoryEditing());
    // The test stands in for the timer: two ticks show two seconds, however long the run really
    // takes.
    dialog.tick();
    dialog.tick();
    EXPECT_EQ(dialog.status(), QStringLiteral("2秒"));
    ASSERT_TRUE(finished.wait());
    // The worker has reported by now, yet output stays locked, because the ring is not back in the
    // document before the next call.
    EXPECT_FALSE(dialog.enabled(D::startOutputId));
    dialog.finishProcessing();

    EXPECT_FALSE(dialog.processing());
    ASSERT_TRUE(dialog.result());
    EXPECT_EQ(dialog.result()->status, RunStatus::Done);
    EXPECT_EQ(dialog.result()->job.placement, PlacementStatus::Placed);
    EXPECT_DOUBLE_EQ(dialog.result()->job.widthMm, 10.0);
    EXPECT_EQ(dialog.status(), QStringLiteral("完成"));
    EXPECT_TRUE(plot.document.outputJob().layers);
    for (const int id : {D::processId, D::startOutputId, D::previewId, D::trajectoryId, D::mirrorId,
                         D::allOutputId, D::groupOutputId}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(dialog.enabled(id));
    }
    EXPECT_FALSE(dialog.enabled(D::listId)); // "全部输出" is chosen

    // The preview shows every pen of the view after a run of all pens.
    const PreviewInputs inputs = dialog.previewInputs();
    // The square and the short line lie in the layers of two different pens, so two layers show
    // that neither was left out.
    EXPECT_EQ(ringSize(inputs.layers.head()), 2u);
    EXPECT_DOUBLE_EQ(inputs.box.maxX, 400.0);

    // The trajectory editor frees the output ring first.
    EXPECT_TRUE(dialog.prepareTrajectoryEditing());
    EXPECT_FALSE(plot.document.outputJob().layers);
    EXPECT_TRUE(dialog.status().isEmpty());
}

TEST_F(EngraveOutputDialogTest, APictureKeepsItsCopyForThePreviewAndHasNoGroupsToChoose) {
    // 3 x 2 pixels at 1000 pixels per metre: 3 x 2 mm.
    test::BmpFields fields;
    fields.width = 3;
    fields.height = 2;
    fields.bitsPerPixel = 24;
    fields.xPelsPerMeter = 1000;
    fields.yPelsPerMeter = 1000;
    // Each row holds 3 pixels of 3 bytes, 9 values in all. Equal bytes make a pixel black or white
    // whatever the order of the colours.
    fields.rows = {{255, 255, 255, 0, 0, 0, 255, 255, 255}, {0, 0, 0, 0, 0, 0, 255, 255, 255}};
    const std::filesystem::path path = test::makeTempDir("picture") / "a.bmp";
    test::writeFile(path, test::makeBmp(fields));
    CBrenvoxDoc document;
    ASSERT_TRUE(platform::openDocumentFile(document, path.string()));
    ASSERT_EQ(document.kind(), DocumentKind::Bitmap);
    HeldDrawing held(document);
    D dialog(document, held.params());
    dialog.initDialog();
    EXPECT_DOUBLE_EQ(dialog.widthMm(), 3.0);
    EXPECT_DOUBLE_EQ(dialog.heightMm(), 2.0);
    // As with the plot, the spacing is the size plus 1: 3 mm wide gives 4.
    EXPECT_EQ(dialog.editText(D::columnSpacingId), "4");
    EXPECT_TRUE(dialog.list().empty());
    EXPECT_FALSE(dialog.enabled(D::groupOutputId));
    EXPECT_FALSE(dialog.enabled(D::includeGroupsId));
    EXPECT_FALSE(dialog.enabled(D::trajectoryId)); // no pen layers
    EXPECT_TRUE(dialog.enabled(D::processId));
    PreviewInputs inputs = dialog.previewInputs();
    ASSERT_EQ(inputs.pictures.size(), 1u);
    EXPECT_DOUBLE_EQ(inputs.box.maxX, 3.0);
    EXPECT_DOUBLE_EQ(inputs.box.maxY, 2.0);

    Finished finished;
    ASSERT_TRUE(dialog.startProcessing(finished.callback()));
    EXPECT_TRUE(dialog.previewInputs().pictures.empty()); // freed while the run goes
    ASSERT_TRUE(finished.wait());
    dialog.finishProcessing();
    ASSERT_TRUE(dialog.result());
    EXPECT_EQ(dialog.result()->status, RunStatus::Done);
    EXPECT_FALSE(dialog.enabled(D::groupOutputId)); // still nothing to choose
    // The inputs are fetched a second time because the earlier ones were taken before the run;
    // this shows that the picture is there again once the run is finished.
    inputs = dialog.previewInputs();
    ASSERT_EQ(inputs.pictures.size(), 1u);
    // The preview takes over the inputs by move, so their picture must be counted before this
    // line.
    PreviewDialog preview(std::move(inputs));
    preview.initDialog();
    QImage image(600, 500, QImage::Format_RGB32);
    preview.paint(image, image.rect());
    EXPECT_EQ(preview.layout(image.rect()).copies.size(), 1u);
}

// Records the thread each message box is asked for on.
class ThreadRecordingMessages : public platform::MessageService {
public:
    // The object installs itself and remembers the service it replaced, which the destructor puts
    // back. Such services must therefore be destroyed in the reverse order of their creation.
    ThreadRecordingMessages()
        : m_previous(platform::setMessageService(this)) {}
    ~ThreadRecordingMessages() override { platform::setMessageService(m_previous); }
    // Text and thread are noted together without a lock. That holds as long as the calls come one
    // after another, which is what the relay is there to bring about for a worker's messages.
    void showMessage(const QString& text, const QString&) override {
        texts << text;
        threads.push_back(std::this_thread::get_id());
    }
    QStringList texts;
    std::vector<std::thread::id> threads;

private:
    platform::MessageService* m_previous;
};

TEST(InterfaceThreadMessages, AWorkersMessageWaitsForTheInterfaceThread) {
    ThreadRecordingMessages recorded;
    {
        // Built after the recorder, the relay is the service the worker's message reaches first.
        // Its own scope matters: the held message comes out when that scope is left.
        InterfaceThreadMessages relay;
        std::thread worker([] { platform::showMessage(QStringLiteral("内存分配失败")); });
        // Joining first makes the next check certain: the worker has asked for its message, and
        // still nothing was shown.
        worker.join();
        EXPECT_TRUE(recorded.texts.isEmpty());
        platform::showMessage(QStringLiteral("now")); // the interface thread's own passes on
        EXPECT_EQ(recorded.texts, QStringList{QStringLiteral("now")});
        // This service takes the place of the relay, and a further relay comes and goes while it
        // is installed. The next message must still reach it, not the recorder.
        platform::RecordingMessageService over; // installed over the relay, and it stays
        { InterfaceThreadMessages inner; }
        platform::showMessage(QStringLiteral("over"));
        EXPECT_EQ(over.texts(), QStringList{QStringLiteral("over")});
    }
    // The worker asked first but is shown second, which proves that its message waited until the
    // relay was gone. The text sent to the other service does not appear here.
    EXPECT_EQ(recorded.texts, (QStringList{QStringLiteral("now"), QStringLiteral("内存分配失败")}));
    for (const std::thread::id thread : recorded.threads)
        EXPECT_EQ(thread, std::this_thread::get_id());
}

// Many separate squares ordered inner ring to outer ring: a run of several seconds.
std::string manySquares(int count) {
    std::ostringstream hpgl;
    hpgl << "SP1;";
    for (int i = 0; i < count; ++i) {
        // There are 100 squares to a row, 30 units apart with sides of 20, so a gap of 10 keeps
        // them separate. Square 101 starts at (30, 30).
        const int x = (i % 100) * 30, y = (i / 100) * 30;
        hpgl << "PU" << x << "," << y << ";PD" << x + 20 << "," << y << "," << x + 20 << ","
             << y + 20 << "," << x << "," << y + 20 << "," << x << "," << y << ";";
    }
    hpgl << "SP0;";
    return hpgl.str();
}

TEST_F(EngraveOutputDialogTest, ExitInTheMiddleOfARunPutsTheRingBackOnceAndLeavesTheDrawing) {
    OpenedPlot plot(manySquares(6000));
    ASSERT_TRUE(plot.opened);
    // A description is taken before any run, so the last check can tell whether the runs changed
    // the drawing that the view holds.
    const auto drawing = test::describe(plot.held->workingLayers());
    platform::LocalWindowListener machineSetting(platform::machineSettingWindowTitle);
    {
        D dialog(plot.document, plot.held->params());
        dialog.initDialog();
        // The opening message is received here, so the one read after the dialog has gone is the
        // closing message.
        ASSERT_TRUE(machineSetting.receive(1000));
        // A first, short run leaves a ring; the second, long one is left in the middle.
        Finished first;
        dialog.setPathOrder(PathOrder::Original);
        ASSERT_TRUE(dialog.startProcessing(first.callback()));
        ASSERT_TRUE(first.wait());
        dialog.finishProcessing();
        // The address is kept, not a copy: leaving the second run has to put this very ring back.
        const PenLayer* before = plot.document.outputJob().layers.head();
        ASSERT_NE(before, nullptr);

        Finished second;
        dialog.setPathOrder(PathOrder::InnerToOuter);
        ASSERT_TRUE(dialog.startProcessing(second.callback()));
        // The pause gives the worker time to get into the run. Whether it is still going is read
        // before the stop, since afterwards there would be no telling.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const bool stillRunning = !second.done();
        // No callback may come after this returns: second is declared later than the dialog and so
        // is destroyed before it, while a worker still running would call into it.
        dialog.stopProcessing();
        EXPECT_FALSE(dialog.processing());
        if (stillRunning) {
            EXPECT_EQ(plot.document.outputJob().layers.head(), before);
            EXPECT_TRUE(checkLinks(plot.document.outputJob().layers.head()));
        } else {
            // A run that finished too early would leave the stop untested, so it counts as a
            // failure instead of passing quietly.
            ADD_FAILURE() << "the run ended before it could be left";
        }
        EXPECT_TRUE(dialog.enabled(D::processId));
        dialog.close();
    }
    EXPECT_EQ(test::describe(plot.held->workingLayers()), drawing);
    const auto closed = machineSetting.receive(1000);
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->message, 10921u);
    EXPECT_EQ(closed->first, 1);
}

// ---- preview ----

class PreviewDialogTest : public EngraveOutputDialogTest {};

// The square is 100 mm wide and high. A spacing of 120 therefore leaves 20 mm between copies, and
// the box must agree with the corners because it is given separately.
PreviewInputs squareInputs(DataCoordinatePosition position, int rows, int columns, int spacingMm) {
    PreviewInputs inputs;
    inputs.kind = DocumentKind::Vector;
    inputs.position = position;
    inputs.rows = rows;
    inputs.columns = columns;
    inputs.rowSpacingMm = spacingMm;
    inputs.columnSpacingMm = spacingMm;
    inputs.resolution = 25.4; // one unit per millimetre
    inputs.layers = test::buildDrawing({{1, {{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}}}});
    inputs.box = {0, 0, 100, 100};
    return inputs;
}

TEST_F(PreviewDialogTest, LaysTheCopiesOutFromTheStartPointByPosition) {
    struct Case {
        const char* name;
        DataCoordinatePosition position;
        int rows, columns, startX, startY;
        std::size_t copies;
        double dx, dy; // the direction of the last copy from the first
    };
    // Sheet 1200 x 1000 mm in an area of 1200 x 1000 pixels: 1 pixel per millimetre.
    const Case cases[] = {
        {"P 3 goes left and down", 3, 2, 3, 0, 0, 6, -1, 1},
        {"P 1 goes right and down", 1, 2, 3, 1200, 0, 6, 1, 1},
        {"P 9 goes left and up", 9, 2, 2, 0, 1000, 4, -1, -1},
        {"copies crossing the edge are not drawn", 3, 1, 20, 0, 0, 10, -1, 0},
        {"rows 0 draws nothing", 3, 0, 3, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The start is measured from the sheet's right edge, so 0 lies on the right and 1200 on
        // the left. In the row of 20, copy n covers 120n to 120n + 100 from there: copy 9 ends at
        // 1180 and fits, copy 10 would begin at 1200, so ten remain.
        PreviewDialog preview(squareInputs(c.position, c.rows, c.columns, 120));
        preview.initDialog();
        preview.setEditText(PreviewDialog::startXId, QString::number(c.startX));
        preview.setEditText(PreviewDialog::startYId, QString::number(c.startY));
        preview.input();
        const PreviewLayout laid = preview.layout(QRect(0, 0, 1200, 1000));
        ASSERT_TRUE(laid.hasSheet);
        EXPECT_DOUBLE_EQ(laid.scale, 1.0);
        ASSERT_EQ(laid.copies.size(), c.copies);
        // Half a pixel of tolerance allows for rounding where a copy lies exactly on the sheet's
        // edge.
        for (const QPointF& origin : laid.copies)
            EXPECT_TRUE(laid.sheet.adjusted(-0.5, -0.5, 0.5, 0.5)
                            .contains(laid.copyBox.translated(origin)));
        // With one copy there is no direction to judge, and with none front and back must not be
        // called. Just the signs are compared, since the distance depends on the number of copies.
        if (c.copies > 1) {
            const QPointF span = laid.copies.back() - laid.copies.front();
            EXPECT_EQ(span.x() > 0 ? 1 : span.x() < 0 ? -1 : 0, c.dx);
            EXPECT_EQ(span.y() > 0 ? 1 : span.y() < 0 ? -1 : 0, c.dy);
        }
    }
}

TEST_F(PreviewDialogTest, TheStartLinesAndASheetWithoutSize) {
    PreviewDialog preview(squareInputs(3, 1, 1, 120));
    preview.initDialog();
    EXPECT_EQ(preview.editText(PreviewDialog::sheetWidthId), "1200");
    const QRect area(10, 20, 600, 1000); // a narrow area: the sheet is centred vertically
    PreviewLayout laid = preview.layout(area);
    // The width decides: 600 / 1200 = 0.5 is smaller than 1000 / 1000. The sheet is then 500
    // pixels high, which leaves 250 above it and puts its top at 270.
    EXPECT_DOUBLE_EQ(laid.scale, 0.5);
    EXPECT_DOUBLE_EQ(laid.sheet.top(), 20 + (1000 - 500) / 2.0);
    EXPECT_DOUBLE_EQ(laid.startX, laid.sheet.right());
    preview.setEditText(PreviewDialog::startXId, QStringLiteral("1300")); // off the sheet
    preview.setEditText(PreviewDialog::startYId, QStringLiteral("100"));
    preview.input();
    laid = preview.layout(area);
    // A start beyond the sheet's width gives 0 for its line. The sheet begins at x = 10 here, so
    // that value cannot be mistaken for a place on it. The 100 mm in y are 50 pixels at this
    // scale.
    EXPECT_DOUBLE_EQ(laid.startX, 0.0);
    EXPECT_DOUBLE_EQ(laid.startY, laid.sheet.top() + 50.0);

    // Zero, a negative width and text without a number must end alike, with no sheet and no
    // copies.
    for (const char* size : {"0", "-5", "x"}) {
        SCOPED_TRACE(size);
        preview.setEditText(PreviewDialog::sheetWidthId, QString::fromLatin1(size));
        preview.input();
        laid = preview.layout(area);
        EXPECT_FALSE(laid.hasSheet);
        EXPECT_TRUE(laid.copies.empty());
        // The image is larger than the area by the area's own offset of (10, 20), plus some room
        // on the right, so the area lies wholly inside it.
        QImage image(area.size() + QSize(20, 20), QImage::Format_RGB32);
        preview.paint(image, area); // nothing divides by the width
    }
    // A huge count with a spacing of 0 lays out one copy, once.
    preview.setEditText(PreviewDialog::sheetWidthId, QStringLiteral("1200"));
    preview.setEditText(PreviewDialog::rowsId, QStringLiteral("2000000000"));
    preview.setEditText(PreviewDialog::rowSpacingId, QStringLiteral("0"));
    preview.setEditText(PreviewDialog::startXId, QStringLiteral("0"));
    preview.setEditText(PreviewDialog::startYId, QStringLiteral("0"));
    preview.input();
    // With no spacing the two thousand million rows fall on the same place, so neither the list of
    // copies nor the time spent may grow with the count.
    EXPECT_EQ(preview.layout(area).copies.size(), 1u);

    // Closing writes the sheet width and the start back to the settings file, where they are read
    // again.
    preview.close();
    const InterfaceSettings stored = readInterfaceSettings(interfaceMsgPath()).settings;
    EXPECT_EQ(stored.sheetWidth, 1200);
    EXPECT_EQ(stored.startX, 0);
    EXPECT_EQ(stored.startY, 0);
}

TEST_F(PreviewDialogTest, PaintsTheCopiesInsideTheSheet) {
    PreviewDialog preview(squareInputs(3, 2, 3, 120));
    preview.initDialog();
    // An image of 1200 x 1000 again gives one pixel per millimetre, so the 100 mm square is 100
    // pixels wide.
    QImage image(1200, 1000, QImage::Format_RGB32);
    preview.paint(image, image.rect());
    const PreviewLayout laid = preview.layout(image.rect());
    ASSERT_EQ(laid.copies.size(), 6u);
    // Each copy's square: its left edge is drawn, the middle of the square stays white.
    for (const QPointF& origin : laid.copies) {
        const QRectF box = laid.copyBox.translated(origin);
        // Halfway up, a row of pixels meets the square's upright sides and no horizontal one, so
        // black on the left edge and white in the middle are clear signs.
        const int midY = int(box.center().y());
        EXPECT_EQ(image.pixelColor(int(box.left() + 0.5), midY), QColor(Qt::black));
        EXPECT_EQ(image.pixelColor(int(box.center().x()), midY), QColor(Qt::white));
    }
}

// ---- trajectory editor ----

TEST(TrajectoryEditor, ReversesExchangesAndMovesTheStartOfTheViewsPaths) {
    LayerRing layers = test::buildDrawing({
        {1,
         {{{0, 0}, {10, 0}},                            // one stretch
          {{0, 0}, {50, 0}, {50, 50}, {0, 50}, {0, 0}}, // closed
          {{0, 0}, {30, 0}, {30, 30}}}},                // open
        {4, {{{5, 5}, {6, 6}}}},
    });
    // The attribute marks one end of the first path, so a reversal can be seen to carry it to the
    // other end along with the corner.
    layers.head()->paths->points->startAttribute = 7;
    int modified = 0;
    // The callback counts the edits reported as changes, which the checks below follow through the
    // whole test.
    TrajectoryEditor editor(layers.head(), [&] { ++modified; });
    editor.initDialog();
    EXPECT_EQ(editor.layerPens(), (std::vector<int32_t>{1, 4}));
    EXPECT_EQ(editor.pathCount(), 3);
    EXPECT_EQ(editor.pathIndex(), 0);
    // The order shown counts from 1, while the path index counts from 0.
    EXPECT_EQ(editor.orderText(), "1");
    EXPECT_EQ(editor.stepText(), "1");

    const auto before = test::describe(layers.head());
    struct Reverse {
        int path;
        test::Corners reversed;
    };
    // An open path starts from its former end once reversed. In the closed one the head stretch
    // from (0, 0) to (50, 0) is turned but stays the head, so the path starts at (50, 0) and then
    // takes the other stretches backwards.
    const Reverse reversals[] = {
        {0, {{10, 0}, {0, 0}}},
        {1, {{50, 0}, {0, 0}, {0, 50}, {50, 50}, {50, 0}}}, // the head stretch stays first
        {2, {{30, 30}, {30, 0}, {0, 0}}},
    };
    for (const Reverse& r : reversals) {
        SCOPED_TRACE(r.path);
        editor.choosePath(r.path);
        editor.reverse();
        EXPECT_EQ(test::cornersOf(*editor.currentPath()), r.reversed);
        EXPECT_TRUE(checkLinks(layers.head()));
    }
    // The first path's only stretch has been turned, so the mark set on its start is now found on
    // its end.
    EXPECT_EQ(layers.head()->paths->points->endAttribute, 7);
    for (const Reverse& r : reversals) {
        editor.choosePath(r.path);
        editor.reverse();
    }
    EXPECT_EQ(test::describe(layers.head()), before); // twice gives the drawing back
    // Three reversals and three more to undo them: each counts as a change, even though the
    // drawing ends as it began.
    EXPECT_EQ(modified, 6);

    // The order: 0 and 4 reset the edit; 3 moves the current path to the last place.
    editor.choosePath(0);
    // With three paths the places are 1 to 3. A refused entry is replaced by the current place and
    // does not count as a change.
    for (const char* place : {"0", "4", "x"}) {
        editor.setOrderText(QString::fromLatin1(place));
        editor.applyOrder();
        EXPECT_EQ(editor.orderText(), "1");
    }
    EXPECT_EQ(modified, 6);
    editor.setOrderText(QStringLiteral("3"));
    editor.applyOrder();
    EXPECT_EQ(editor.pathIndex(), 2);
    EXPECT_EQ(editor.orderText(), "3");
    // The ring is circular, so the path before the head is the last one.
    EXPECT_EQ(test::cornersOf(*layers.head()->paths->prev), (test::Corners{{0, 0}, {10, 0}}));
    // The paths in the first and third places have changed places, and the closed one is still in
    // the middle. The next part relies on that when it chooses index 1.
    EXPECT_EQ(test::cornersOf(*layers.head()->paths), (test::Corners{{0, 0}, {30, 0}, {30, 30}}));
    EXPECT_EQ(modified, 7);

    // The start step: clamped to 1..500 and written back; only a closed path moves.
    editor.choosePath(1);
    const struct {
        const char* step;
        const char* shown;
        test::Corners corners;
    } steps[] = {
        {"1", "1", {{50, 0}, {50, 50}, {0, 50}, {0, 0}, {50, 0}}},
        {"0", "1", {{50, 50}, {0, 50}, {0, 0}, {50, 0}, {50, 50}}},
        {"1000", "500", {{50, 50}, {0, 50}, {0, 0}, {50, 0}, {50, 50}}}, // 500 = 4 x 125
    };
    // The steps build on one another. The first moves the start from (0, 0) to (50, 0), and the
    // second, raised from 0 to 1, moves it on to (50, 50). The third goes round the four stretches
    // 125 times and ends where it was.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        editor.setStepText(QString::fromLatin1(s.step));
        editor.applyStartStep();
        EXPECT_EQ(editor.stepText(), QString::fromLatin1(s.shown));
        EXPECT_EQ(test::cornersOf(*editor.currentPath()), s.corners);
    }
    // Three more changes on top of 7: the full turns count as well, although the corners are the
    // same afterwards.
    EXPECT_EQ(modified, 10);
    // Index 0 is now the open path of two stretches, brought here by the exchange above.
    editor.choosePath(0); // open: unchanged, not modified
    editor.applyStartStep();
    EXPECT_EQ(modified, 10);

    // The layer is chosen by its index, not by its pen: 1 is the layer of pen 4, which has a
    // single path. The path index starts again at 0.
    editor.chooseLayer(1);
    EXPECT_EQ(editor.pathCount(), 1);
    EXPECT_EQ(editor.pathIndex(), 0);
    EXPECT_TRUE(checkLinks(layers.head()));
}

} // namespace
} // namespace brenvox
