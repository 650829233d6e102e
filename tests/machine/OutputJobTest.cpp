// "开始输出" step 1, the job's .out file, the file job, the frame and its command bytes, and the
// progress and state messages.
#include "machine/FileJob.h"
#include "machine/FrameTrace.h"
#include "machine/OutputJobFilling.h"
#include "machine/OutputProgress.h"
#include "machine/OutputStart.h"

#include "model/Ring.h"
#include "platform/MessageService.h"
#include "support/Drawing.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace brenvox {
namespace {

// Turns dialog texts, a file path and a frame's settings into an OutputJob and its bytes, and
// checks them against values worked out by hand. Jobs start from zeroed memory, padding included,
// so a whole record can be compared byte by byte and an untouched field reads as 0. The driver
// library is left unloaded and messages are recorded, so the tests that reach for a machine show
// only that nothing is sent. The progress object is fed message numbers directly, and the ring
// test breaks links by hand before having them closed.
OutputJob zeroJob() {
    OutputJob job;
    std::memset(&job, 0, sizeof job);
    return job;
}

struct FillCase {
    const char* name;
    OutputDialogTexts texts;
    int32_t rows, columns, arrayFlag;
    double rowSpacing, columnSpacing;
    int32_t feedCount;
    double feedLength, closure;
};

TEST(OutputJobFilling, ClampsTheDialogTexts) {
    auto texts = [](std::string rows, std::string columns, std::string rowSpacing,
                    std::string columnSpacing, std::string feedCount, std::string feedLength,
                    std::string closure) {
        OutputDialogTexts t;
        t.rows = rows;
        t.columns = columns;
        t.rowSpacing = rowSpacing;
        t.columnSpacing = columnSpacing;
        t.feedCount = feedCount;
        t.feedLength = feedLength;
        t.closureCompensation = closure;
        return t;
    };
    // Numbers are read from the leading digits and then clamped: rows and columns to at least 1,
    // spacings to whole millimetres from 0 up ("3.9" gives 3, "x" gives 0), the closure to -1..1.
    // The array flag is 1 as soon as rows or columns exceed 1, so "0" by "3" becomes 1 by 3 with
    // the flag set, while "-4" by "-1" becomes a single copy without it. A row count beyond int
    // stops at 2147483647 and "nan" counts as 0.
    const FillCase cases[] = {
        {"rows 0, columns 3", texts("0", "3", "11", "21", "0", "0", "0"), 1, 3, 1, 11, 21, 0, 0, 0},
        {"one copy", texts("1", "1", "5", "5", "1", "2.5", "0.25"), 1, 1, 0, 5, 5, 1, 2.5, 0.25},
        {"feed count and closure beyond", texts("2", "1", "3.9", "x", "6000000", "1e9", "1.5"), 2,
         1, 1, 3, 0, 5'000'000, 50'000'000, 1.0},
        {"negatives", texts("-4", "-1", "-3", "-7", "-5", "-2", "-1.5"), 1, 1, 0, 0, 0, 0, 0, -1.0},
        {"leading digits only", texts("3abc", " 2", "12mm", "", "7.9", "4.5mm", "0.5mm"), 3, 2, 1,
         12, 0, 7, 4.5, 0.5},
        {"beyond int and not a number", texts("99999999999", "1", "0", "0", "0", "nan", "nan"),
         2147483647, 1, 1, 0, 0, 0, 0, 0},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        OutputJob job = zeroJob();
        OutputDialogTexts t = c.texts;
        // The selection counts from 0 and the job's port from 1, so 4 must arrive as port 5
        // whatever the other texts hold.
        t.portSelection = 4;
        fillOutputJob(t, job);
        EXPECT_EQ(job.rows, c.rows);
        EXPECT_EQ(job.columns, c.columns);
        EXPECT_EQ(job.arrayFlag, c.arrayFlag);
        EXPECT_DOUBLE_EQ(job.rowSpacingMm, c.rowSpacing);
        EXPECT_DOUBLE_EQ(job.columnSpacingMm, c.columnSpacing);
        EXPECT_EQ(job.feedCount, c.feedCount);
        EXPECT_DOUBLE_EQ(job.feedLengthMm, c.feedLength);
        EXPECT_DOUBLE_EQ(job.closureCompensationMm, c.closure);
        EXPECT_EQ(job.port, 5);
    }
}

TEST(OutputJobFilling, FileNamesAndPathsThatDoNotFitAreRefused) {
    const std::string folder = "/tmp/";
    // The longest name that fits: 47 bytes leave index 47 for the terminating zero.
    const std::string name47(47, 'n');
    OutputJob job = zeroJob();
    ASSERT_EQ(setJobFile(job, folder + name47), JobFileStatus::Stored);
    EXPECT_EQ(std::string(job.fileName), name47);
    EXPECT_EQ(std::string(job.filePath), folder + name47);
    EXPECT_EQ(job.fileName[47], 0);

    const OutputJob before = job;
    EXPECT_EQ(setJobFile(job, folder + name47 + "x"), JobFileStatus::NameTooLong);
    // 1 + 140 + 6 characters make 147, the longest path that is stored; the one with 141 letters
    // has 148 and is refused.
    const std::string path147 = "/" + std::string(140, 'd') + "/a.out";
    ASSERT_EQ(path147.size(), 147u);
    EXPECT_EQ(setJobFile(job, path147), JobFileStatus::Stored);
    EXPECT_EQ(std::string(job.filePath), path147);
    // Taken after the last accepted file, so the comparison catches a refusal that had already
    // written part of the name or path.
    const OutputJob stored = job;
    EXPECT_EQ(setJobFile(job, "/" + std::string(141, 'd') + "/a.out"), JobFileStatus::PathTooLong);
    EXPECT_EQ(std::memcmp(&job, &stored, sizeof job), 0) << "a refused file leaves the job alone";
    EXPECT_EQ(setJobFile(job, "/tmp/"), JobFileStatus::NoName);
    (void)before;

    platform::RecordingMessageService messages;
    EXPECT_FALSE(chooseJobFile(job, folder + name47 + "x"));
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].contains("at most 47 bytes"));
    EXPECT_EQ(messages.captions()[0], "Message");
}

TEST(FileJob, HeaderFieldsAndTheFileBytes) {
    const std::string path = (test::makeTempDir("filejob") / "old.out").string();
    // The length is given because the text holds a zero byte; without it the string would end
    // after the line break and the binary tail would go untested.
    test::writeFile(path, std::string("G0 X1\n\0\xff", 8));
    OutputJob job = zeroJob();
    ASSERT_EQ(setJobFile(job, path), JobFileStatus::Stored);
    job.reserved56 = 0x1234;
    job.reserved206 = 0x5678;
    job.target = MOTRASK_TARGET_FILE;
    job.widthMm = 10;
    job.rows = 3;
    const auto fileJob = buildFileJob(job, 6);
    ASSERT_TRUE(fileJob);
    ASSERT_EQ(fileJob->size(), 328u + 8u);
    const auto* jobBytes = reinterpret_cast<const uint8_t*>(&job);
    // The header is 328 bytes long. Bytes 8 to 207 repeat the job at the same offsets, 260 to 263
    // hold the second argument with its low byte first (6, 0, 0, 0), and everything else is 0. The
    // file's own bytes follow from 328 on.
    for (std::size_t i = 0; i < 328; ++i) {
        SCOPED_TRACE(i);
        if (i >= 8 && i < 208)
            EXPECT_EQ((*fileJob)[i], jobBytes[i]);
        else if (i >= 260 && i < 264)
            EXPECT_EQ((*fileJob)[i], i == 260 ? 6 : 0);
        else
            EXPECT_EQ((*fileJob)[i], 0);
    }
    EXPECT_EQ(std::memcmp(fileJob->data() + 328, "G0 X1\n\0\xff", 8), 0);

    test::writeFile(path, "");
    EXPECT_FALSE(buildFileJob(job, 6)) << "an empty file sends nothing";
    // Storing a path does not look at the disk, so a missing file is accepted here and refused
    // only when the job is built.
    ASSERT_EQ(setJobFile(job, path + ".missing"), JobFileStatus::Stored);
    EXPECT_FALSE(buildFileJob(job, 6));
    // The search for the end of the path has to stop at the array's own size, otherwise it would
    // run on into whatever memory follows.
    std::memset(job.filePath, 'a', sizeof job.filePath); // no terminating zero
    EXPECT_FALSE(buildFileJob(job, 6));
}

TEST(FrameTrace, FrameSizeFromTheArray) {
    OutputJob job = zeroJob();
    job.widthMm = 30.9;
    job.heightMm = 20.5;
    job.rows = job.columns = 1;
    // With a single copy the spacing must not count, so the large value here would show up at once
    // in the size.
    job.rowSpacingMm = job.columnSpacingMm = 100;
    EXPECT_EQ(frameSizeMm(job).widthMm, 30);
    EXPECT_EQ(frameSizeMm(job).heightMm, 20);
    job.rows = 3;
    job.columns = 2;
    // The spacing loses its fraction before it is multiplied, the sum afterwards: 2 x 25 + 20.5 =
    // 70.5 gives 70, whereas 2 x 25.7 + 20.5 = 71.9 would give 71.
    job.rowSpacingMm = 25.7;
    job.columnSpacingMm = 40;
    EXPECT_EQ(frameSizeMm(job).widthMm, 70);  // 40 + 30.9
    EXPECT_EQ(frameSizeMm(job).heightMm, 70); // 2 x 25 + 20.5
}

// The command bytes are laid out in a vector of their final size: GCC 12's optimiser took an
// insert behind a fresh three-byte vector for a read past it (a false stringop-overread).
std::vector<uint8_t> move(uint8_t axis, uint8_t mode, const std::vector<uint8_t>& distance) {
    std::vector<uint8_t> bytes(3 + distance.size());
    bytes[0] = 0xD2;
    bytes[1] = axis;
    bytes[2] = mode;
    std::copy(distance.begin(), distance.end(), bytes.begin() + 3);
    return bytes;
}

TEST(FrameTrace, CommandBytesOfTheFrame) {
    // Distances are in micrometres, split into five groups of seven bits with the highest first:
    // 100 mm is 100000 = 6 x 16384 + 13 x 128 + 32, hence 06 0D 20.
    const std::vector<uint8_t> plus100 = {0x00, 0x00, 0x06, 0x0D, 0x20};
    const std::vector<uint8_t> plus50 = {0x00, 0x00, 0x03, 0x06, 0x50};
    // Negative distances are the two's complement within 35 bits, so each byte stays below 0x80:
    // 0x20 becomes 0x60, 0x0D becomes 0x72 and 0x06 becomes 0x79.
    const std::vector<uint8_t> minus100 = {0x7F, 0x7F, 0x79, 0x72, 0x60};
    const std::vector<uint8_t> minus50 = {0x7F, 0x7F, 0x7C, 0x79, 0x30};
    const double speed = 2.0 * 16.666666666666664;

    // Power is a 14-bit share of 16384 in two groups of seven bits: 10 % gives 1638 = 12 x 128 +
    // 102, or 0C 66, and 30 % gives 4915 = 38 x 128 + 51, or 26 33.
    std::vector<uint8_t> cutting = {0xC5, 0x02, 0x00, 0x00, 0x02, 0x04, 0x35, // 33333 um/s
                                    0xC0, 0x01, 0x0C, 0x66, 0xC0, 0x02, 0x26, 0x33};
    std::vector<uint8_t> moving = {0xC5, 0x02, 0x00, 0x00, 0x02, 0x04, 0x35};
    // Both modes walk the same rectangle, out along axis 0 and axis 1 and back again in that
    // order, so the head ends where it began. Only the mode byte differs, 3 for cutting and 2 for
    // moving.
    for (auto [mode, bytes] : {std::pair{uint8_t(3), &cutting}, std::pair{uint8_t(2), &moving}}) {
        for (const auto& m : {move(0, mode, plus100), move(1, mode, plus50),
                              move(0, mode, minus100), move(1, mode, minus50)})
            bytes->insert(bytes->end(), m.begin(), m.end());
    }
    const auto cut = frameTraceBytes(speed, 10, 30, FrameMode::Cut, 100, 50);
    EXPECT_EQ(cut.size(), 47u);
    EXPECT_EQ(cut, cutting);
    // The powers are passed here too but must leave no bytes: 7 for the speed and 4 x 8 for the
    // moves make 39, against 47 with the two power commands of 4 bytes.
    const auto moveOnly = frameTraceBytes(speed, 10, 30, FrameMode::Move, 100, 50);
    EXPECT_EQ(moveOnly.size(), 39u);
    EXPECT_EQ(moveOnly, moving);

    std::vector<uint8_t> number;
    appendFrameNumber(number, -100000);
    EXPECT_EQ(number, minus100);

    // Maximum power 0 while cutting; no speed.
    const auto dark = frameTraceBytes(0.0, 0, 0, FrameMode::Cut, 1, 1);
    EXPECT_EQ(std::vector<uint8_t>(dark.begin(), dark.begin() + 7),
              (std::vector<uint8_t>{0xC5, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00}));
    EXPECT_EQ(dark.size(), 7u + 32u);
    // Powers clamped to 0..100, the maximum raised to the minimum, 100 % capped at 16383.
    const auto bright = frameTraceBytes(1.0, 150, 20, FrameMode::Cut, 1, 1);
    // The speed command takes the first 7 bytes, so the two power commands sit at 7 to 14. The
    // minimum 150 becomes 100, the maximum 20 is raised to it, and 16384 would need a third group,
    // hence 7F 7F.
    EXPECT_EQ(std::vector<uint8_t>(bright.begin() + 7, bright.begin() + 15),
              (std::vector<uint8_t>{0xC0, 0x01, 0x7F, 0x7F, 0xC0, 0x02, 0x7F, 0x7F}));
}

TEST(FrameTrace, PortsOneAndTwoAreRefused) {
    DriverLibrary unloaded;
    for (int port : {1, 2}) {
        platform::RecordingMessageService messages;
        // The pause is passed in, so the test counts waits instead of sleeping; 0 shows that the
        // port is refused before the first one.
        int pauses = 0;
        EXPECT_FALSE(traceFrame(unloaded, port, 1, 0, 0, FrameMode::Move, 10, 10,
                                [&](std::chrono::milliseconds) { ++pauses; }));
        ASSERT_EQ(messages.texts(), QStringList{"Port Number is error"});
        EXPECT_EQ(messages.captions()[0], "Message");
        EXPECT_EQ(pauses, 0);
    }
}

TEST(OutputProgress, MessagesMoveTheBarAndTheStatus) {
    OutputProgress progress;
    progress.start();
    EXPECT_EQ(progress.status(), QString::fromUtf8("等待..."));
    progress.apply(2, 50); // before any total: unchanged
    EXPECT_EQ(progress.bar(), 0);
    // Message 3 sets the total and message 2 the amount done; a total of 0 must not be divided by.
    progress.apply(3, 0);
    progress.apply(2, 50); // a total of 0 is no total
    EXPECT_EQ(progress.bar(), 0);
    progress.apply(3, 200);
    progress.apply(2, 50);
    EXPECT_EQ(progress.bar(), 25);
    // Multiplying this amount by 100 would overflow, so the bar has to reach 100 without it, while
    // the amount itself is kept as received.
    progress.apply(2, INT64_MAX); // beyond the total
    EXPECT_EQ(progress.bar(), 100);
    EXPECT_EQ(progress.done(), INT64_MAX);
    progress.apply(7, 1);
    EXPECT_FALSE(progress.finished());
    // The seconds left of a serial controller: kept for the time left, the bar stays.
    EXPECT_FALSE(progress.secondsLeft());
    progress.apply(4, 95);
    EXPECT_EQ(progress.secondsLeft(), 95);
    progress.apply(4, -3);
    EXPECT_EQ(progress.secondsLeft(), 0);
    EXPECT_EQ(progress.bar(), 100);
    EXPECT_EQ(progress.status(), QString::fromUtf8("剩余 0秒"));
    progress.apply(0, 0);
    EXPECT_TRUE(progress.finished());
    EXPECT_EQ(progress.bar(), 100);
    EXPECT_EQ(progress.status(), QString::fromUtf8("完成"));

    EXPECT_EQ(machineStateText(2), QString::fromUtf8("正在执行中"));
    EXPECT_EQ(machineStateText(0), QString::fromUtf8("执行完成"));
    EXPECT_FALSE(machineStateText(1));
}

TEST(OutputStart, ClosesEveryRingAgain) {
    LayerRing ring = test::buildDrawing(
        {{1, {{{0, 0}, {1, 0}, {1, 1}}, {{2, 2}, {3, 3}}}}, {2, {{{5, 5}, {6, 6}, {7, 5}}}}});
    // Left open the way a library may leave them: last next links null, head prev links null.
    auto open = [](auto* head) {
        // The last element is reachable only through the head's prev link, so its next link has to
        // be cut before that one is cleared.
        head->prev->next = nullptr;
        head->prev = nullptr;
    };
    // The rings are opened from the inside out, since each loop still walks the ring around the
    // one it opens.
    for (PenLayer& layer : ringOf(ring.head())) {
        for (Path& path : ringOf(layer.paths))
            open(path.points);
        open(layer.paths);
    }
    open(ring.head());
    closeRings(ring.head());
    EXPECT_TRUE(ringLinksSound(ring.head()));
    EXPECT_EQ(ringSize(ring.head()), 2u);
    for (PenLayer& layer : ringOf(ring.head())) {
        EXPECT_TRUE(ringLinksSound(layer.paths));
        for (Path& path : ringOf(layer.paths))
            EXPECT_TRUE(ringLinksSound(path.points));
    }
    // Sound links alone would not show a lost or reordered point, so the first path is compared
    // corner by corner.
    EXPECT_EQ(test::describe(ring.head())[0].paths[0], (test::Corners{{0, 0}, {1, 0}, {1, 1}}));
    closeRings(nullptr);
}

TEST(OutputStart, NoChoiceAndNoFileSendNothing) {
    DriverLibrary unloaded;
    DriverControl control = makeDriverControl();
    EXPECT_EQ(std::string(control.owner), "owner");
    OutputJob job = zeroJob();
    std::optional<FileJob> fileJob;
    // The context holds plain pointers to the locals above, which must outlive each call.
    OutputStartContext context;
    context.library = &unloaded;
    context.control = &control;
    context.job = &job;
    context.fileJob = &fileJob;
    EXPECT_EQ(startOutput(OutputChoice::None, context), OutputStartResult::NothingSent);
    // The job still names no file, so both file choices end with nothing sent and the optional
    // file job stays empty.
    job.target = MOTRASK_TARGET_MACHINE;
    EXPECT_EQ(startOutput(OutputChoice::ToFile, context), OutputStartResult::NothingSent);
    EXPECT_EQ(startOutput(OutputChoice::FromFile, context), OutputStartResult::NothingSent);
    EXPECT_FALSE(fileJob);
}

} // namespace
} // namespace brenvox
