// .out files written and read.
#include "GcodeFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace motrask {

// Matches one whole letter, so "XY" or an empty text falls through to Y rather than being refused.
FeedAxis feedAxisOf(const std::string& text) {
    if (text == "X" || text == "x")
        return FeedAxis::X;
    if (text == "Z" || text == "z")
        return FeedAxis::Z;
    if (text == "A" || text == "a")
        return FeedAxis::A;
    return FeedAxis::Y;
}

namespace {

constexpr std::size_t writeBufferSize = std::size_t{1} << 20;
// Indexed by the numeric value of a FeedAxis, so the order must stay that of the enumerators.
constexpr char feedAxisLetters[] = {'X', 'Y', 'Z', 'A'};

} // namespace

// Copies the two settings it needs. The file is opened by beginJob, so constructing a writer
// touches nothing on disk.
GcodeWriter::GcodeWriter(std::string path, const Configuration& configuration)
    : m_path(std::move(path)) {
    m_settings.spindleMax = configuration.spindleMax;
    m_settings.feedAxis = feedAxisOf(configuration.feedAxis);
}

// The descriptor is open only between a successful beginJob and endJob. A writer destroyed in
// between closes it and removes the partial file, leaving the target path as it was.
GcodeWriter::~GcodeWriter() {
    if (m_fd >= 0) {
        ::close(m_fd);
        unlink(m_temporaryPath.c_str());
    }
}

// Keeps the first failure only, since later ones tend to follow from it and would hide the cause.
// `error` is an errno value taken by the caller.
void GcodeWriter::fail(const char* what, int error) {
    if (m_failure.empty())
        m_failure = std::string(what) + " " + m_path + ": " + std::strerror(error);
}

// Writes may be partial, so the loop advances by what was accepted: 700 of 1000 bytes leaves 300
// for the next round. An interrupted call is repeated.
void GcodeWriter::flushBuffer() {
    std::size_t written = 0;
    while (m_failure.empty() && written < m_used) {
        const ssize_t count = ::write(m_fd, m_buffer.data() + written, m_used - written);
        if (count < 0 && errno == EINTR)
            continue;
        // A write that takes nothing sets no errno, so it is reported as a full disk instead of
        // looping forever.
        if (count <= 0) {
            fail("cannot write", count < 0 ? errno : ENOSPC);
            break;
        }
        written += static_cast<std::size_t>(count);
    }
    // Emptied after a failure too. The text is lost, but the job is already failed and endJob will
    // discard the file.
    m_used = 0;
}

// Receives each line from m_program. After a failure it does nothing, so the step methods need no
// error checks and endJob reports the outcome once.
void GcodeWriter::line(std::string_view text) {
    if (m_fd < 0 || !m_failure.empty())
        return;
    // The extra byte is for the newline; the buffer is flushed before the copy so that a line is
    // never split across the end of it.
    if (m_used + text.size() + 1 > m_buffer.size())
        flushBuffer();
    std::memcpy(m_buffer.data() + m_used, text.data(), text.size());
    m_used += text.size();
    m_buffer[m_used++] = '\n';
}

// Must succeed before any step is sent, because the step methods use m_program without checking
// it. An empty path returns false with no failure text.
bool GcodeWriter::beginJob(AnchorChoice anchor) {
    if (m_path.empty())
        return false;
    // The temporary file lies in the target's directory so that rename can replace the target in
    // one step, and the process id keeps two processes writing the same path apart.
    m_temporaryPath = m_path + ".part" + std::to_string(getpid());
    m_fd = ::open(m_temporaryPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        fail("cannot write", errno);
        return false;
    }
    // The buffer has to be ready before the signature and before begin(), which emits its set-up
    // lines at once.
    m_buffer.resize(writeBufferSize);
    m_used = 0;
    // readGcode needs this text at the very start of the file and takes the spindle maximum, feed
    // axis and anchor from it, so the keys here and the searches there must change together.
    const std::string signature =
        std::string(gcodeSignature) + " spindle-max=" + std::to_string(m_settings.spindleMax) +
        " feed-axis=" + feedAxisLetters[static_cast<int>(m_settings.feedAxis)] +
        (anchor == AnchorChoice::Current ? " anchor=current" : " anchor=stored");
    line(signature);
    line("; GRBL 1.1 in laser mode ($32=1), millimetres");
    m_program = std::make_unique<GcodeProgram>(m_settings, *this);
    m_program->begin(anchor);
    return true;
}

void GcodeWriter::travel(double x, double y) {
    m_program->travel(x, y);
}

void GcodeWriter::cut(double x, double y, double power, double speedMmPerS) {
    m_program->cut(x, y, power, speedMmPerS);
}

void GcodeWriter::dot(double x, double y, double power, double timeMs) {
    m_program->dot(x, y, power, timeMs);
}

void GcodeWriter::feed(double lengthMm) {
    m_program->feed(lengthMm);
}

// The order matters: closing lines, buffer, fsync, close, then rename. The data is synced before
// the target name points to it, so an existing file is not replaced by a half-written one.
bool GcodeWriter::endJob(bool stopped) {
    if (m_fd < 0)
        return false;
    m_program->end();
    flushBuffer();
    if (m_failure.empty() && fsync(m_fd) != 0)
        fail("cannot write", errno);
    if (::close(m_fd) != 0)
        fail("cannot write", errno);
    // Cleared even when close failed, so that the destructor does not close the number a second
    // time.
    m_fd = -1;
    if (m_failure.empty() && !stopped && std::rename(m_temporaryPath.c_str(), m_path.c_str()) != 0)
        fail("cannot replace", errno);
    // A stopped job returns false with an empty failure(), which is how a caller tells it from one
    // that could not be written.
    if (stopped || !m_failure.empty()) {
        unlink(m_temporaryPath.c_str());
        return false;
    }
    return true;
}

namespace {

struct Word {
    char letter = 0;
    double value = 0.0;
};

// The words of one line without its comments; a word whose number is missing or not finite is
// passed over.
std::vector<Word> wordsOf(std::string_view line) {
    // Splits by letter, not by spaces: "G1X12.5S500" gives G 1, X 12.5 and S 500. Text in
    // parentheses is skipped and a semicolon ends the line.
    std::vector<Word> words;
    bool inComment = false;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (inComment) {
            inComment = c != ')';
            ++i;
            continue;
        }
        if (c == '(') {
            inComment = true;
            ++i;
            continue;
        }
        if (c == ';')
            break;
        const char letter = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        if (letter < 'A' || letter > 'Z') {
            ++i;
            continue;
        }
        ++i;
        while (i < line.size() && line[i] == ' ')
            ++i;
        // strtod needs a terminated string and the view has none, so at most 63 characters are
        // copied. The letter E is not among them, so "X1e5" reads as X 1 and E 5.
        char number[64];
        std::size_t length = 0;
        while (i < line.size() && length + 1 < sizeof number &&
               (std::strchr("+-.0123456789", line[i]) != nullptr && line[i] != '\0')) {
            number[length++] = line[i++];
        }
        number[length] = '\0';
        char* end = nullptr;
        const double value = std::strtod(number, &end);
        // The whole text must parse: "1-2" stops at the minus sign and the word is dropped, as is
        // a letter with no number.
        if (length > 0 && end == number + length && std::isfinite(value))
            words.push_back({letter, value});
    }
    return words;
}

} // namespace

// Runs the file through a small model of the controller's modal state and turns each line into at
// most one step. The plan is cleared first, so an early return leaves no old steps in it.
GcodeReadStatus readGcode(std::span<const uint8_t> bytes, const Configuration& configuration,
                          MachinePlan& plan) {
    plan = MachinePlan();
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::string_view signature(gcodeSignature);
    if (text.substr(0, signature.size()) != signature)
        return GcodeReadStatus::NotOurs;

    std::size_t lineEnd = text.find('\n');
    const std::string_view first = text.substr(0, lineEnd);
    double spindleMax = configuration.spindleMax;
    if (const auto at = first.find("spindle-max="); at != std::string_view::npos) {
        // Copied to get a terminated string; strtod stops at the space before the next key. A
        // missing, zero or non-finite value keeps the configured maximum.
        const std::string number(first.substr(at + 12, 16));
        const double value = std::strtod(number.c_str(), nullptr);
        if (std::isfinite(value) && value > 0.0)
            spindleMax = value;
    }
    // Files of this version name their feed axis and anchor; older ones fed on A and set G92.
    char feedLetter = 'A';
    if (const auto at = first.find("feed-axis=");
        at != std::string_view::npos && at + 10 < first.size())
        feedLetter = first[at + 10];
    if (first.find("anchor=current") != std::string_view::npos)
        plan.anchor = AnchorChoice::Current;
    // The feeds so far along a linear feed axis: the file's positions include them, the plan's
    // steps do not (the sink adds its own).
    double feedX = 0.0, feedY = 0.0;

    enum class Laser { Off, Constant, Dynamic };
    // These values are modal and carry over from line to line, just as GcodeProgram leaves out
    // words that have not changed. Positions are in the file's coordinates, feeds included.
    Laser laser = Laser::Off;
    bool absolute = true;
    int motion = 0;
    double x = 0.0, y = 0.0, s = 0.0, f = 0.0;
    // At least 1, so that a zero or negative maxUnits does not become a huge unsigned limit.
    const std::size_t limit =
        static_cast<std::size_t>(std::max<int64_t>(configuration.maxUnits, 1));
    std::size_t start = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
    while (start < text.size()) {
        lineEnd = text.find('\n', start);
        const std::size_t end = lineEnd == std::string_view::npos ? text.size() : lineEnd;
        const std::string_view line = text.substr(start, std::min<std::size_t>(end - start, 4096));
        // Moves past the full line, even if only 4096 characters of it are parsed, so the rest is
        // not taken for a line of its own.
        start = end + 1;

        const std::vector<Word> words = wordsOf(line);
        // Looked for in the raw text because wordsOf drops comments. The marker must match the one
        // GcodeProgram::feed writes.
        const bool feedLine = line.find("; material feed") != std::string_view::npos;
        bool dwell = false, setOrigin = false;
        double dwellSeconds = 0.0;
        std::optional<double> newX, newY, feedA;
        for (const Word& word : words) {
            switch (word.letter) {
            case 'G':
                if (word.value == 0.0 || word.value == 1.0)
                    motion = static_cast<int>(word.value);
                else if (word.value == 4.0)
                    dwell = true;
                else if (word.value == 90.0)
                    absolute = true;
                else if (word.value == 91.0)
                    absolute = false;
                else if (word.value == 92.0)
                    setOrigin = true;
                break;
            case 'M':
                if (word.value == 3.0)
                    laser = Laser::Constant;
                else if (word.value == 4.0)
                    laser = Laser::Dynamic;
                else if (word.value == 5.0 || word.value == 2.0)
                    laser = Laser::Off;
                break;
            case 'X':
                newX = word.value;
                break;
            case 'Y':
                newY = word.value;
                break;
            case 'A':
                feedA = word.value;
                break;
            case 'S':
                s = word.value;
                break;
            case 'F':
                f = word.value;
                break;
            case 'P':
                dwellSeconds = word.value;
                break;
            default:
                break;
            }
        }
        // Leaves the loop before the axis words are used, so "G92X0Y0" does not become a move.
        if (setOrigin) {
            // The writer sets the origin once, before any move, for jobs at the current point.
            if (plan.steps.empty())
                plan.anchor = AnchorChoice::Current;
            continue;
        }
        // S back to hundredths of a percent: S500 with a maximum of 1000 gives 5000. Values
        // outside the range are clamped.
        const double power = std::clamp(s / spindleMax * 10000.0, 0.0, 10000.0);
        PlanStep step;
        if (dwell) {
            if (laser == Laser::Off || power <= 0.0)
                continue;
            step.kind = PlanStep::Kind::Dot;
            step.x = x - feedX;
            step.y = y - feedY;
            step.power = power;
            // P is in seconds: P0.25 becomes 250 ms, with an hour as the upper bound.
            step.dotTimeMs = std::clamp(dwellSeconds, 0.0, 3600.0) * 1000.0;
        } else if (feedLine && feedLetter != 'A') {
            const std::optional<double> length = feedLetter == 'X'   ? newX
                                                 : feedLetter == 'Y' ? newY
                                                                     : std::nullopt;
            // Read from the words by letter, since a Z feed has no variable of its own. Z moves
            // neither x nor y and only its length reaches the plan.
            double moved = 0.0;
            for (const Word& word : words)
                if (word.letter == feedLetter)
                    moved = word.value;
            if (length) {
                (feedLetter == 'X' ? x : y) += moved; // the feed is relative
                (feedLetter == 'X' ? feedX : feedY) += moved;
            }
            step.kind = PlanStep::Kind::Feed;
            // A feed step carries its length in x.
            step.x = moved;
        } else if (feedA && !newX && !newY) {
            step.kind = PlanStep::Kind::Feed;
            step.x = *feedA;
        } else if (newX || newY) {
            const double fromX = x, fromY = y;
            if (absolute) {
                x = newX.value_or(x);
                y = newY.value_or(y);
            } else {
                x += newX.value_or(0.0);
                y += newY.value_or(0.0);
            }
            // After a feed of 5 along Y, the file's Y5 is 0 in the plan.
            step.x = x - feedX;
            step.y = y - feedY;
            // A linear move with the laser off or at zero power marks nothing, so it falls through
            // and is kept as a travel.
            if (motion == 1 && laser != Laser::Off && power > 0.0) {
                step.kind = PlanStep::Kind::Cut;
                step.power = power;
                // F is in millimetres per minute: F6000 is 100 mm/s. Without a feed so far the
                // configured default applies.
                step.speedMmPerS = f > 0.0 ? f / 60.0 : configuration.defaultSpeedMmPerS;
            } else if (x == fromX && y == fromY) {
                continue; // a travel that does not move (the writer's move before a dot)
            } else {
                step.kind = PlanStep::Kind::Travel;
            }
        } else {
            continue;
        }
        if (!std::isfinite(step.x) || !std::isfinite(step.y)) {
            x = y = 0.0; // relative moves beyond the doubles' range: start again at the anchor
            continue;
        }
        if (plan.steps.size() >= limit) {
            // Drops the steps already read, so that a caller never runs part of a file.
            plan = MachinePlan();
            return GcodeReadStatus::TooLarge;
        }
        plan.steps.push_back(step);
    }
    return GcodeReadStatus::Read;
}

} // namespace motrask
