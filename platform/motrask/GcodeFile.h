// .out files: a plan written as G-code for laser controllers of the GRBL kind, and read back.
#pragma once

#include "Configuration.h"
#include "GcodeProgram.h"
#include "Machine.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace motrask {

// The first line of every .out file this library writes; a file that does not start with it is
// not one of its own and runs nothing.
inline constexpr const char* gcodeSignature = "; Motrask .out 1";

// Writes the steps it receives as G-code into `path`, through a temporary file beside it that
// replaces `path` only when the whole job was written; a stopped or failed job leaves an
// existing file unchanged. The lines are those of GcodeProgram, after a signature line that
// names the spindle maximum, the feed axis and the anchor; the file goes out through a buffer
// of 1 MiB. The mapping is documented in README.md.
class GcodeWriter : public JobSink, public GcodeLineOutput {
public:
    GcodeWriter(std::string path, const Configuration& configuration);
    ~GcodeWriter() override;
    GcodeWriter(const GcodeWriter&) = delete;
    GcodeWriter& operator=(const GcodeWriter&) = delete;

    bool beginJob(AnchorChoice anchor) override;
    void travel(double x, double y) override;
    void cut(double x, double y, double power, double speedMmPerS) override;
    void dot(double x, double y, double power, double timeMs) override;
    void feed(double lengthMm) override;
    bool endJob(bool stopped) override;

    // After a failed job: why, as a sentence naming the file ("cannot write /a/b.out: No space
    // left on device"); empty when nothing failed.
    std::string failure() const override { return m_failure; }

    // The G-code program's lines into the buffer.
    void line(std::string_view text) override;

private:
    void flushBuffer();
    void fail(const char* what, int error);

    std::string m_path;
    std::string m_temporaryPath;
    GcodeProgram::Settings m_settings;
    std::unique_ptr<GcodeProgram> m_program;
    int m_fd = -1;
    std::vector<char> m_buffer;
    std::size_t m_used = 0;
    std::string m_failure;
};

enum class GcodeReadStatus {
    Read,     // the plan holds the file's steps
    NotOurs,  // the bytes are not a .out file of this library: the plan is empty
    TooLarge, // more steps than the configuration's maxUnits: the plan is empty
};

// Reads the bytes of a .out file into a plan (its steps run once, no repetition). Any bytes are
// taken: lines are cut at 4096 bytes, words that are not a letter with a finite number are
// passed over.
GcodeReadStatus readGcode(std::span<const uint8_t> bytes, const Configuration& configuration,
                          MachinePlan& plan);

// The feed axis of a configuration's `feedAxis` text (X, Y, Z or A, either case); Y otherwise.
FeedAxis feedAxisOf(const std::string& text);

} // namespace motrask
