// The work-mode codes of an engraving parameter record (`EngraveParamRecord::workMode`): what
// output makes of a pen, of a whole picture or of one of its groups.
#pragma once

#include <cstdint>

namespace brenvox {

// A pen's record (the layers of a vector drawing; in a picture document the records from 257
// on, which belong to pens as well).
inline constexpr uint8_t penNoOutput = 0;         // "禁止输出"
inline constexpr uint8_t penOutline = 6;          // "勾边,切割,原线输出"
inline constexpr uint8_t penSweep = 9;            // "清扫"
inline constexpr uint8_t penOutlineAndSweep = 12; // outline, then sweep

// Whether a pen's closed paths are swept (and filled on screen).
inline bool penSweeps(uint8_t mode) {
    return mode == penSweep || mode == penOutlineAndSweep;
}
// Whether a pen's paths are traced as outlines.
inline bool penOutlines(uint8_t mode) {
    return mode == penOutline || mode == penOutlineAndSweep;
}

// A picture's record 0 (the whole picture) and its group records.
inline constexpr uint8_t pictureOutline = 1;      // "勾边"
inline constexpr uint8_t pictureLinesAsDrawn = 3; // "原线输出": no output layer
inline constexpr uint8_t reliefMode = 4;          // "阳刻": the pixels that are not 0 are swept
inline constexpr uint8_t intaglioMode = 5;        // "阴刻": the pixels that are 0 are swept

} // namespace brenvox
