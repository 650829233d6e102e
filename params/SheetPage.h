// What a settings sheet's page shows: control states by id, and the number reading of its edits.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace brenvox {

// The state of one control of a page, by what the control is. A window shows it without
// storing anything: only the operator's own edits reach the page's logic.
struct SheetControl {
    QString text; // label, button, group box, edit, or the shown text of a combo
    bool enabled = true;
    std::optional<bool> checked;      // check boxes and radio buttons
    std::optional<int> current;       // combo item or list row; -1 is none
    std::optional<QStringList> items; // combo items
};

// One row of a list control, its columns left to right.
using SheetListRow = QStringList;

// Everything a page window shows, by control id.
struct SheetPageView {
    std::map<int, SheetControl> controls;
    std::map<int, std::vector<SheetListRow>> lists;
    std::optional<uint32_t> sampleColour; // the colour sample (red in bits 0 to 7)

    SheetControl& operator[](int id) { return controls[id]; }
    const SheetControl* find(int id) const {
        const auto it = controls.find(id);
        return it == controls.end() ? nullptr : &it->second;
    }
};

// The text read as the C library's string-to-integer conversion reads it: leading white space,
// a sign, digits; anything else ends the number and no digits give 0. Saturates to int.
int leadingInteger(const QString& text);
// The text read as the string-to-double conversion reads it, in the C locale whatever the
// process's locale is: the longest leading decimal number, 0 when there is none. Infinities,
// NaN and hexadecimal forms read as 0, so that a typed word never becomes a stored value.
double leadingNumber(const QString& text);

// The number clamped to [low, high].
double clampNumber(double value, double low, double high);
// Millimetres typed into a depth edit as hundredths with the fraction dropped, limited to
// 0..10000 (the depth fields are 16-bit).
int16_t depthHundredths(const QString& text);

// "%.3f", "%.2f", "%d" as the pages show their values, in the C locale.
QString fixed3(double value);
QString fixed2(double value);

// The longest start of `text` whose code page 936 bytes fit in `maxBytes`, never cutting a
// double-byte character in half.
QString cutToCodePageBytes(const QString& text, int maxBytes);

} // namespace brenvox
