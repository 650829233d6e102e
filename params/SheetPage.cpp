// Number reading and formatting of the settings sheets' edits.
#include "SheetPage.h"

#include "texts/CodePage.h"

#include <QByteArray>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace brenvox {

namespace {

const char* skipSpace(const char* p, const char* end) {
    // The range from tab to carriage return also takes in line feed, vertical tab and form feed.
    while (p != end && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
        ++p;
    return p;
}

} // namespace

int leadingInteger(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    const char* p = skipSpace(bytes.constData(), bytes.constData() + bytes.size());
    const char* end = bytes.constData() + bytes.size();
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    long long value = 0;
    for (; p != end && *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Capping after each digit keeps a long run of digits from overflowing. The cap is one
        // above INT_MAX so that, negated, it gives INT_MIN exactly; without a minus sign the final
        // clamp brings it down to INT_MAX.
        if (value > INT_MAX + 1LL)
            value = INT_MAX + 1LL;
    }
    if (negative)
        value = -value;
    return int(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

double leadingNumber(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    const char* end = bytes.constData() + bytes.size();
    const char* p = skipSpace(bytes.constData(), end);
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // Only a decimal number counts: digits or a point must come first.
    if (p == end || !((*p >= '0' && *p <= '9') || *p == '.'))
        return 0.0;
    double value = 0.0;
    // Reading stops at the first character that does not fit, exponents included: "1.5e2mm" gives
    // 150 and "0x10" gives 0.
    const std::from_chars_result result =
        std::from_chars(p, end, value, std::chars_format::general);
    // from_chars reports too large and too small with the same code and leaves the value unset, so
    // strtod is asked which it was.
    if (result.ec == std::errc::result_out_of_range) {
        // Too large reads as the largest finite number of its sign; too small as 0.
        const bool large = std::strtod(std::string(p, end).c_str(), nullptr) != 0.0;
        value = large ? std::numeric_limits<double>::max() : 0.0;
    } else if (result.ec != std::errc() || !std::isfinite(value)) {
        return 0.0;
    }
    return negative ? -value : value;
}

double clampNumber(double value, double low, double high) {
    return std::clamp(value, low, high);
}

int16_t depthHundredths(const QString& text) {
    // "1.239" becomes 123.9 and then 123. The clamp comes before the cast because a large typed
    // number would not fit 16 bits; negative input gives 0.
    const double hundredths = std::trunc(leadingNumber(text) * 100.0);
    return int16_t(std::clamp(hundredths, 0.0, 10000.0));
}

QString fixed3(double value) {
    return QString::number(value, 'f', 3);
}

QString fixed2(double value) {
    return QString::number(value, 'f', 2);
}

QString cutToCodePageBytes(const QString& text, int maxBytes) {
    QString cut;
    int bytes = 0;
    for (qsizetype i = 0; i < text.size();) {
        // A character outside the basic plane is two code units; it goes whole or not at all.
        const qsizetype units = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, units);
        const int size = int(toGbk(character).size());
        // Stops at the first character that does not fit, even if a narrower one follows. With a
        // limit of 5, three double-byte characters are cut to two.
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        cut.append(character);
        i += units;
    }
    return cut;
}

} // namespace brenvox
