// The output dialog and the outer frame dialog without windows, and the progress of an output
// as the engraving output dialog shows it.
#include "machine/OutputDialog.h"
#include "machine/EngraveOutputMachine.h"

#include "output/HeldDrawing.h"
#include "params/ParameterFiles.h"
#include "platform/FileDialogService.h"
#include "platform/MessageService.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace brenvox {
namespace {

// Clearing all bytes leaves the texts empty and the anchor mode at 0, so a later value must come
// from the dialog. This is valid just as long as OutputJob stays a plain structure without members
// that own memory.
OutputJob zeroJob() {
    OutputJob job;
    std::memset(&job, 0, sizeof job);
    return job;
}

class OutputDialogTest : public testing::Test {
protected:
    void SetUp() override {
        // Deleting first makes the next call create the file afresh, so each test starts from the
        // default settings.
        std::filesystem::remove(interfaceMsgPath());
        createOrVerifyInterfaceMsg(interfaceMsgPath());
    }
    static InterfaceSettings stored() { return readInterfaceSettings(interfaceMsgPath()).settings; }
    // Reads, changes and writes back the whole record, so settings that change does not touch keep
    // their values.
    static void store(const std::function<void(InterfaceSettings&)>& change) {
        InterfaceSettings settings = stored();
        change(settings);
        ASSERT_TRUE(rewriteInterfaceSettings(interfaceMsgPath(), settings));
    }
};

TEST_F(OutputDialogTest, TheAnchorBoxSetsTheJobsAnchorModeAndIsStoredOnExitOnly) {
    const struct {
        const char* name;
        int32_t stored;
        bool clickTo; // the box's state after the operator clicks it
        // The job's anchor mode right after opening and after the click. Clearing the box gives 2,
        // not 0: 0 means the box was clear on opening and has not been clicked.
        int32_t openMode, clickMode;
    } cases[] = {
        {"stored clear, ticked", 0, true, 0, 1},
        {"stored ticked, cleared", 1, false, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store([&](InterfaceSettings& s) { s.anchorAtCurrentPoint = c.stored; });
        OutputJob job = zeroJob();
        // The dialog writes into the caller's job, so the changes can be read from job directly
        // and job must outlive the dialog.
        OutputDialog dialog(job, false);
        dialog.initDialog();
        EXPECT_EQ(dialog.anchorTicked(), c.stored != 0);
        EXPECT_EQ(job.anchorMode, c.openMode);
        dialog.setAnchor(c.clickTo);
        EXPECT_EQ(job.anchorMode, c.clickMode);
        // "输往雕刻机" closes without storing the box.
        EXPECT_TRUE(dialog.toMachine());
        EXPECT_EQ(dialog.result(), OutputChoice::ToMachine);
        EXPECT_EQ(job.target, MOTRASK_TARGET_MACHINE);
        EXPECT_EQ(stored().anchorAtCurrentPoint, c.stored);
        // Called on the dialog that toMachine() has already closed: exit resets the result to None
        // and is the step that writes the box to the file.
        dialog.exit();
        EXPECT_EQ(dialog.result(), OutputChoice::None);
        EXPECT_EQ(stored().anchorAtCurrentPoint, c.clickTo ? 1 : 0);
    }
}

TEST_F(OutputDialogTest, WithoutProcessedDataOnlySendingAFileAndExitAreOpen) {
    OutputJob job = zeroJob();
    // The second argument says that there is no processed data.
    OutputDialog dialog(job, true);
    dialog.initDialog();
    for (const int id : {OutputDialog::toMachineId, OutputDialog::toFileId, OutputDialog::frameId})
        EXPECT_FALSE(dialog.enabled(id));
    EXPECT_TRUE(dialog.enabled(OutputDialog::fromFileId));
    EXPECT_TRUE(dialog.enabled(OutputDialog::exitId));
    // The button's method refuses by itself too, so calling it past the disabled button leaves the
    // result at None.
    EXPECT_FALSE(dialog.toMachine());
    EXPECT_EQ(dialog.result(), OutputChoice::None);
}

TEST_F(OutputDialogTest, TheFileButtonsAskForAFileAndStayOpenWhenNoneIsTaken) {
    const std::string folder = test::makeTempDir("out").string() + "/";
    platform::RecordingMessageService messages;
    platform::ScriptedFileDialogService files;
    // Answers are used up in this order, one for each dialog shown: three for saving, then two for
    // opening.
    files.answer(std::nullopt); // save cancelled
    // 60 letters and ".out" make 64 bytes, more than the job's file name can hold.
    files.answer(platform::FileDialogChoice{folder + std::string(60, 'n') + ".out", 0});
    files.answer(platform::FileDialogChoice{folder + "job.out", 0}); // save taken
    files.answer(std::nullopt);                                      // open cancelled
    files.answer(platform::FileDialogChoice{folder + "old.out", 0}); // open taken

    OutputJob job = zeroJob();
    OutputDialog dialog(job, false);
    dialog.initDialog();
    EXPECT_FALSE(dialog.toFile());
    EXPECT_EQ(job.target, MOTRASK_TARGET_FILE); // set even though the dialog was cancelled
    EXPECT_EQ(dialog.result(), OutputChoice::None);
    EXPECT_FALSE(dialog.toFile()); // a name the job cannot hold
    // The one message is for the long name; cancelling says nothing.
    EXPECT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(dialog.toFile());
    EXPECT_EQ(dialog.result(), OutputChoice::ToFile);
    EXPECT_STREQ(job.fileName, "job.out");
    EXPECT_EQ(std::string(job.filePath), folder + "job.out");
    // Asserted because the entries are indexed next. Cancelled dialogs count as well, which makes
    // three.
    ASSERT_EQ(files.asked().size(), 3u);
    EXPECT_EQ(files.asked()[0].filter, QStringLiteral("out files(*.out)|*.out||"));
    EXPECT_TRUE(files.asked()[0].overwritePrompt);

    EXPECT_FALSE(dialog.fromFile());
    EXPECT_TRUE(dialog.fromFile());
    EXPECT_EQ(dialog.result(), OutputChoice::FromFile);
    // The opened file replaces the job.out that the save left in the same job.
    EXPECT_STREQ(job.fileName, "old.out");
    ASSERT_EQ(files.askedOpen().size(), 2u);
    EXPECT_TRUE(files.askedOpen()[0].fileMustExist);
}

TEST_F(OutputDialogTest, TheFrameDialogShowsAndLimitsItsSettings) {
    FrameDialog dialog;
    dialog.initDialog();
    EXPECT_EQ(dialog.title(), QStringLiteral("外框"));
    // Power is edited in percent and stored in hundredths of a percent, so 10 here is 1000 in the
    // file.
    EXPECT_EQ(dialog.editText(FrameDialog::minPowerId), "10");
    EXPECT_EQ(dialog.editText(FrameDialog::maxPowerId), "30");
    EXPECT_EQ(dialog.editText(FrameDialog::speedId), "2.000");
    EXPECT_FALSE(dialog.cut()); // "空移" is chosen on opening
    // Limits apply in order: each power goes into 0 to 100, then the maximum is raised to the
    // minimum. With 150 and 20 the minimum becomes 100 and lifts the maximum to 100, stored as
    // 10000 each; with 40 and 20 both are stored as 4000. A text that is no number counts as 0,
    // and speed is held between 0 and 100.
    const struct {
        const char *minimum, *maximum, *speed;
        bool cut;
        int32_t storedMin, storedMax;
        double storedSpeed;
    } cases[] = {
        {"10", "30", "2", true, 1000, 3000, 2.0},
        {"150", "20", "250", false, 10000, 10000, 100.0},
        {"-4", "x", "-1", true, 0, 0, 0.0},
        {"40", "20", "1.5", true, 4000, 4000, 1.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minimum);
        // One dialog serves all cases, so each round sets every field before accepting.
        dialog.setEditText(FrameDialog::minPowerId, QString::fromLatin1(c.minimum));
        dialog.setEditText(FrameDialog::maxPowerId, QString::fromLatin1(c.maximum));
        dialog.setEditText(FrameDialog::speedId, QString::fromLatin1(c.speed));
        dialog.setCut(c.cut);
        dialog.accept();
        const InterfaceSettings s = stored();
        EXPECT_EQ(s.frameMinPower, c.storedMin);
        EXPECT_EQ(s.frameMaxPower, c.storedMax);
        EXPECT_DOUBLE_EQ(s.frameSpeed, c.storedSpeed);
        EXPECT_EQ(s.frameCut, c.cut ? 1 : 0);
    }
}

TEST_F(OutputDialogTest, AFailedOutputIsNeverShownAsFinished) {
    CBrenvoxDoc document;
    EngraveOutputDialog dialog(document, *document.params());
    EngraveOutputMachine machine(dialog);
    // first is the kind of message and second its value; bar and status are what the dialog must
    // show after that step.
    struct Step {
        int64_t first, second;
        int bar;
        const char* status;
    };
    // Kind 3 sets the total, 2 the amount done, 4 the seconds left and 0 the end with its code. An
    // amount before a total has nothing to be divided by and leaves the bar; after total 200, 50
    // gives 25. End code 0 fills the bar, while code 1 leaves it at 30 and shows the failure text.
    // Negative seconds show as 0, and seconds that arrive after the end do not replace the final
    // text.
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"progress before a total leaves the bar",
         {{2, 50, 0, ""}, {3, 200, 0, ""}, {2, 50, 25, ""}}},
        {"a finished job", {{3, 10, 0, ""}, {2, 5, 50, ""}, {0, 0, 100, "完成"}}},
        {"a failed job", {{3, 10, 0, ""}, {2, 3, 30, ""}, {0, 1, 30, "输出失败"}}},
        {"the time left a machine reports",
         {{3, 10, 0, ""},
          {4, 125, 0, "剩余 125秒"},
          {2, 5, 50, "剩余 125秒"},
          {4, -3, 50, "剩余 0秒"},
          {0, 0, 100, "完成"},
          {4, 9, 100, "完成"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The total is kept from message to message, so each case needs a new machine; the dialog
        // is shared and has its bar and status reset instead.
        EngraveOutputMachine fresh(dialog);
        dialog.setProgress(0);
        dialog.setStatus({});
        for (const Step& step : c.steps) {
            fresh.progress(step.first, step.second);
            EXPECT_EQ(dialog.progress(), step.bar);
            EXPECT_EQ(dialog.status(), QString::fromUtf8(step.status));
        }
        // Holds for the first case too, which has no end message: progress messages alone do not
        // mark an output as running.
        EXPECT_FALSE(fresh.outputRunning());
    }
}

} // namespace
} // namespace brenvox
