// .out files: a plan written as G-code for laser controllers of the GRBL kind, and read back.
#pragma once

#include "Configuration.h"
#include "Machine.h"

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace motrask {

// The first line of every .out file this library writes; a file that does not start with it is
// not one of its own and runs nothing.
inline constexpr const char* gcodeSignature = "; Motrask .out 1";

// Writes the steps it receives as G-code into `path`, through a temporary file beside it that
// replaces `path` only when the whole job was written; a stopped or failed job leaves an
// existing file unchanged. The mapping is documented in README.md.
class GcodeWriter : public JobSink {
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

private:
    void line(const std::string& text);
    std::string sWord(double power) const;

    std::string m_path;
    std::string m_temporaryPath;
    int32_t m_spindleMax;
    std::FILE* m_file = nullptr;
    bool m_failed = false;
    std::string m_s; // the S word in effect
    std::string m_f; // the F word in effect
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

// A number as the file writes it: three decimals, no negative zero.
std::string gcodeNumber(double value);

} // namespace motrask
