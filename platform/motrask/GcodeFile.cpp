// .out files written and read.
#include "GcodeFile.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace motrask {

std::string gcodeNumber(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", value);
    if (std::strcmp(text, "-0.000") == 0)
        return "0.000";
    return text;
}

GcodeWriter::GcodeWriter(std::string path, const Configuration& configuration)
    : m_path(std::move(path))
    , m_spindleMax(configuration.spindleMax) {}

GcodeWriter::~GcodeWriter() {
    if (m_file) {
        std::fclose(m_file);
        unlink(m_temporaryPath.c_str());
    }
}

void GcodeWriter::line(const std::string& text) {
    if (!m_file || m_failed)
        return;
    if (std::fwrite(text.data(), 1, text.size(), m_file) != text.size() ||
        std::fputc('\n', m_file) == EOF)
        m_failed = true;
}

std::string GcodeWriter::sWord(double power) const {
    const double s = std::clamp(power, 0.0, 10000.0) / 10000.0 * m_spindleMax;
    return "S" + std::to_string(std::lround(s));
}

bool GcodeWriter::beginJob(AnchorChoice anchor) {
    if (m_path.empty())
        return false;
    m_temporaryPath = m_path + ".part" + std::to_string(getpid());
    m_file = std::fopen(m_temporaryPath.c_str(), "wb");
    if (!m_file)
        return false;
    line(std::string(gcodeSignature) + " spindle-max=" + std::to_string(m_spindleMax));
    line("; laser mode ($32=1), millimetres, absolute coordinates from the anchor point");
    line("G21");
    line("G90");
    line("M5");
    if (anchor == AnchorChoice::Current) {
        line("G92 X0 Y0 ; the current point is the anchor");
    } else {
        line("G54 ; the stored anchor point is the origin of the work coordinates");
        line("G0 X0.000 Y0.000");
    }
    line("M4 S0");
    m_s = "S0";
    m_f.clear();
    return true;
}

void GcodeWriter::travel(double x, double y) {
    line("G0 X" + gcodeNumber(x) + " Y" + gcodeNumber(y));
}

void GcodeWriter::cut(double x, double y, double power, double speedMmPerS) {
    std::string text = "G1 X" + gcodeNumber(x) + " Y" + gcodeNumber(y);
    const std::string s = sWord(power);
    if (s != m_s) {
        text += " " + s;
        m_s = s;
    }
    const std::string f = "F" + gcodeNumber(std::max(speedMmPerS, 0.001) * 60.0);
    if (f != m_f) {
        text += " " + f;
        m_f = f;
    }
    line(text);
}

void GcodeWriter::dot(double x, double y, double power, double timeMs) {
    // Constant power (M3) fires while the machine stands; dynamic power (M4) would not.
    line("G0 X" + gcodeNumber(x) + " Y" + gcodeNumber(y));
    line("M3 " + sWord(power));
    line("G4 P" + gcodeNumber(std::max(timeMs, 0.0) / 1000.0));
    line("M5");
    line("M4 S0");
    m_s = "S0";
}

void GcodeWriter::feed(double lengthMm) {
    line("G91 G0 A" + gcodeNumber(lengthMm) + " ; material feed");
    line("G90");
}

bool GcodeWriter::endJob(bool stopped) {
    if (!m_file)
        return false;
    line("M5");
    line("G0 X0.000 Y0.000");
    line("M2");
    const bool written = !m_failed && std::fflush(m_file) == 0 && fsync(fileno(m_file)) == 0;
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    if (stopped || !written || !closed ||
        std::rename(m_temporaryPath.c_str(), m_path.c_str()) != 0) {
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
        char number[64];
        std::size_t length = 0;
        while (i < line.size() && length + 1 < sizeof number &&
               (std::strchr("+-.0123456789", line[i]) != nullptr && line[i] != '\0')) {
            number[length++] = line[i++];
        }
        number[length] = '\0';
        char* end = nullptr;
        const double value = std::strtod(number, &end);
        if (length > 0 && end == number + length && std::isfinite(value))
            words.push_back({letter, value});
    }
    return words;
}

} // namespace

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
        const std::string number(first.substr(at + 12, 16));
        const double value = std::strtod(number.c_str(), nullptr);
        if (std::isfinite(value) && value > 0.0)
            spindleMax = value;
    }

    enum class Laser { Off, Constant, Dynamic };
    Laser laser = Laser::Off;
    bool absolute = true;
    int motion = 0;
    double x = 0.0, y = 0.0, s = 0.0, f = 0.0;
    const std::size_t limit =
        static_cast<std::size_t>(std::max<int64_t>(configuration.maxUnits, 1));
    std::size_t start = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
    while (start < text.size()) {
        lineEnd = text.find('\n', start);
        const std::size_t end = lineEnd == std::string_view::npos ? text.size() : lineEnd;
        const std::string_view line = text.substr(start, std::min<std::size_t>(end - start, 4096));
        start = end + 1;

        const std::vector<Word> words = wordsOf(line);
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
        if (setOrigin) {
            // The writer sets the origin once, before any move, for jobs at the current point.
            if (plan.steps.empty())
                plan.anchor = AnchorChoice::Current;
            continue;
        }
        const double power = std::clamp(s / spindleMax * 10000.0, 0.0, 10000.0);
        PlanStep step;
        if (dwell) {
            if (laser == Laser::Off || power <= 0.0)
                continue;
            step.kind = PlanStep::Kind::Dot;
            step.x = x;
            step.y = y;
            step.power = power;
            step.dotTimeMs = std::clamp(dwellSeconds, 0.0, 3600.0) * 1000.0;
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
            step.x = x;
            step.y = y;
            if (motion == 1 && laser != Laser::Off && power > 0.0) {
                step.kind = PlanStep::Kind::Cut;
                step.power = power;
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
            plan = MachinePlan();
            return GcodeReadStatus::TooLarge;
        }
        plan.steps.push_back(step);
    }
    return GcodeReadStatus::Read;
}

} // namespace motrask
