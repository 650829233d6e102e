// The G-code lines of a job.
#include "GcodeProgram.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace motrask {

namespace {

constexpr int64_t micrometreLimit = 1'000'000'000'000; // 1000 km either way

// Rounds half away from zero, as llround does, without a library call: below 2^52 (the values
// here are clamped far below) the fraction of a double is exact.
int64_t rounded(double value) {
    // The cast truncates towards zero, so the fraction has the sign of the value: 2.5 leaves 0.5
    // and gives 3, -2.5 leaves -0.5 and gives -3.
    const auto whole = static_cast<int64_t>(value);
    const double fraction = value - static_cast<double>(whole);
    return whole + (fraction >= 0.5 ? 1 : 0) - (fraction <= -0.5 ? 1 : 0);
}

} // namespace

GcodeLineOutput::~GcodeLineOutput() = default;

int64_t micrometresOf(double millimetres) {
    const double micrometres = millimetres * 1000.0;
    // False only for NaN, which clamp would pass on to an undefined integer conversion. Infinities
    // are handled by the clamp.
    if (!(micrometres == micrometres))
        return 0;
    const double limit = static_cast<double>(micrometreLimit);
    return rounded(std::clamp(micrometres, -limit, limit));
}

std::size_t formatMicrometres(int64_t micrometres, char* out) {
    char* at = out;
    uint64_t magnitude = 0;
    if (micrometres < 0) {
        *at++ = '-';
        // Adding 1 before negating avoids overflow at the smallest int64_t, whose magnitude does
        // not fit the signed type.
        magnitude = static_cast<uint64_t>(-(micrometres + 1)) + 1;
    } else {
        magnitude = static_cast<uint64_t>(micrometres);
    }
    uint64_t whole = magnitude / 1000;
    auto fraction = static_cast<unsigned>(magnitude % 1000);
    // The whole millimetres from the last digit back, after counting them.
    int digits = 1;
    for (uint64_t rest = whole; rest >= 10; rest /= 10)
        ++digits;
    at += digits;
    // Digits are written backwards from the counted end while `at` stays behind the last one. The
    // do loop makes a zero whole part print as "0".
    char* digit = at;
    do {
        *--digit = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    // Up to three decimals, without trailing zeros.
    if (fraction != 0) {
        *at++ = '.';
        *at++ = static_cast<char>('0' + fraction / 100);
        // Each digit is written only while something remains: 500 gives ".5" and stops, 3 gives
        // ".003".
        fraction %= 100;
        if (fraction != 0) {
            *at++ = static_cast<char>('0' + fraction / 10);
            fraction %= 10;
            if (fraction != 0)
                *at++ = static_cast<char>('0' + fraction);
        }
    }
    return static_cast<std::size_t>(at - out);
}

GcodeProgram::GcodeProgram(const Settings& settings, GcodeLineOutput& output)
    : m_settings(settings)
    , m_output(output) {
    // Keeps S words from being negative, which move() would take for "no S word".
    m_settings.spindleMax = std::max(m_settings.spindleMax, 1);
}

// Text beyond the line buffer is cut off rather than written past its end.
void GcodeProgram::put(std::string_view text) {
    const std::size_t room = sizeof m_line - m_length;
    const std::size_t count = std::min(text.size(), room);
    std::copy_n(text.data(), count, m_line + m_length);
    m_length += count;
}

void GcodeProgram::putChar(char c) {
    if (m_length < sizeof m_line)
        m_line[m_length++] = c;
}

void GcodeProgram::putMicrometres(char letter, int64_t micrometres) {
    // Formatted in place while the line has room for the longest number.
    if (sizeof m_line - m_length > 32) {
        m_line[m_length++] = letter;
        m_length += formatMicrometres(micrometres, m_line + m_length);
        return;
    }
    char text[32];
    text[0] = letter;
    put({text, 1 + formatMicrometres(micrometres, text + 1)});
}

void GcodeProgram::putInteger(char letter, int64_t value) {
    if (sizeof m_line - m_length > 32) {
        m_line[m_length++] = letter;
        m_length = static_cast<std::size_t>(
            std::to_chars(m_line + m_length, m_line + sizeof m_line, value).ptr - m_line);
        return;
    }
    char text[32];
    text[0] = letter;
    put({text,
         static_cast<std::size_t>(std::to_chars(text + 1, text + sizeof text, value).ptr - text)});
}

void GcodeProgram::flushLine() {
    // An empty line is not sent, so callers may flush without checking.
    if (m_length > 0)
        m_output.line({m_line, m_length});
    m_length = 0;
}

int64_t GcodeProgram::sValue(double power) const {
    // A power that is not finite counts as off. 5000 with a spindle maximum of 1000 gives 500.
    const double clamped = std::isfinite(power) ? std::clamp(power, 0.0, 10000.0) : 0.0;
    return rounded(clamped / 10000.0 * m_settings.spindleMax);
}

// Resets what the controller is assumed to hold. Each field must match the lines sent here,
// because later methods leave out words on the strength of it.
void GcodeProgram::begin(AnchorChoice anchor) {
    m_relative = anchor == AnchorChoice::Current;
    m_motion = Motion::Unknown;
    m_x = m_y = m_feedX = m_feedY = 0;
    m_f = -1;
    put("G21");
    flushLine();
    if (m_relative) {
        put("G91 ; moves relative to the current point, the anchor");
        flushLine();
    } else {
        put("G90");
        flushLine();
        put("G54 ; the stored anchor point is the origin of the work coordinates");
        flushLine();
    }
    put("M5");
    flushLine();
    if (!m_relative) {
        put("G0X0Y0");
        flushLine();
        // The G0 just sent is in effect, so a first travel needs no G word. In relative jobs the
        // mode stays Unknown and the first move writes it.
        m_motion = Motion::Rapid;
    }
    put("M4S0");
    flushLine();
    m_s = 0;
}

void GcodeProgram::move(Motion motion, int64_t x, int64_t y, int64_t s, int64_t f) {
    // Compared in whole micrometres, after rounding, so a shift too small to be written produces
    // no axis word.
    const bool moveX = x != m_x, moveY = y != m_y;
    // Returns before m_motion is set: no line goes out, so the controller's mode has not changed.
    if (!moveX && !moveY && s < 0 && f < 0)
        return;
    if (motion != m_motion) {
        putChar('G');
        putChar(motion == Motion::Rapid ? '0' : '1');
    }
    m_motion = motion;
    if (moveX)
        putMicrometres('X', m_relative ? x - m_x : x);
    if (moveY)
        putMicrometres('Y', m_relative ? y - m_y : y);
    if (s >= 0)
        putInteger('S', s);
    if (f >= 0)
        putMicrometres('F', f);
    flushLine();
    m_x = x;
    m_y = y;
}

void GcodeProgram::travel(double x, double y) {
    ++m_moves;
    // Positions in the plan do not know of feeds, so the shift is added here: after a feed of 5
    // along Y, (0, 0) is sent as Y5.
    move(Motion::Rapid, micrometresOf(x) + m_feedX, micrometresOf(y) + m_feedY);
}

void GcodeProgram::cut(double x, double y, double power, double speedMmPerS) {
    ++m_moves;
    const int64_t toX = micrometresOf(x) + m_feedX, toY = micrometresOf(y) + m_feedY;
    if (toX == m_x && toY == m_y)
        return; // a cut that does not move would only change words
    // Consecutive cuts mostly share power and speed: their words are worked out once.
    if (!(power == m_cutPower)) {
        m_cutPower = power;
        m_cutS = sValue(power);
    }
    if (!(speedMmPerS == m_cutSpeed)) {
        m_cutSpeed = speedMmPerS;
        // The floor avoids a zero feed. 100 mm/s becomes 6000 mm/min, held as 6000000 and printed
        // as F6000.
        const double speed = std::isfinite(speedMmPerS) ? std::max(speedMmPerS, 0.001) : 0.001;
        m_cutF = micrometresOf(std::min(speed * 60.0, 1e9));
    }
    // -1 tells move() to leave the word out because the controller already has that value.
    const int64_t s = m_cutS != m_s ? m_cutS : -1;
    const int64_t f = m_cutF != m_f ? m_cutF : -1;
    m_s = m_cutS;
    m_f = m_cutF;
    move(Motion::Linear, toX, toY, s, f);
}

void GcodeProgram::dot(double x, double y, double power, double timeMs) {
    ++m_moves;
    move(Motion::Rapid, micrometresOf(x) + m_feedX, micrometresOf(y) + m_feedY);
    // Checked after the move, which may have sent nothing: a dot at the end of a cut is still in
    // G1.
    if (m_motion != Motion::Linear)
        put("G1");
    m_motion = Motion::Linear;
    putInteger('M', 3);
    putInteger('S', sValue(power));
    // The firmware refuses a G1 line before any feed is set, even one without axis words; the
    // dot stands, so any feed serves until the next cut writes its own.
    if (m_f < 0) {
        m_f = dotFeed;
        putMicrometres('F', m_f);
    }
    flushLine();
    const double milliseconds = std::isfinite(timeMs) ? std::clamp(timeMs, 0.0, 3.6e6) : 0.0;
    put("G4");
    // G4 takes seconds, and printing milliseconds through the micrometre formatter divides by
    // 1000: 250 becomes P0.25.
    putMicrometres('P', std::llround(milliseconds));
    flushLine();
    put("M4S0");
    flushLine();
    // The next cut compares with this zero and so writes its S again, even if its power is that of
    // the cut before the dot.
    m_s = 0;
}

void GcodeProgram::feed(double lengthMm) {
    ++m_moves;
    const int64_t length = micrometresOf(lengthMm);
    if (length == 0)
        return;
    // Feeds are always relative. In an absolute job G91 covers this one line and G90 follows at
    // once.
    if (!m_relative)
        put("G91");
    put("G0");
    m_motion = Motion::Rapid;
    static constexpr char letters[] = {'X', 'Y', 'Z', 'A'};
    putMicrometres(letters[static_cast<int>(m_settings.feedAxis)], length);
    put(" ; material feed");
    flushLine();
    if (!m_relative) {
        put("G90");
        flushLine();
    }
    // The move really shifted the controller along this axis, so its position and the offset for
    // all later steps grow together. Z and A leave both alone.
    if (m_settings.feedAxis == FeedAxis::X) {
        m_feedX += length;
        m_x += length;
    } else if (m_settings.feedAxis == FeedAxis::Y) {
        m_feedY += length;
        m_y += length;
    }
}

// The laser goes off before the return move. A relative job switches to G90 only after it, since
// that move is still written as a difference.
void GcodeProgram::end() {
    put("M5");
    flushLine();
    move(Motion::Rapid, m_feedX, m_feedY);
    if (m_relative) {
        put("G90");
        flushLine();
    }
}

} // namespace motrask
