// One record of engraving parameters: 88 bytes whose layout, padding included, is a file format.
#pragma once

#include "WorkMode.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace brenvox {

// The parameters of one pen (vector drawings), of the whole picture (record 0 of a bitmap
// drawing) or of one group (record g). The 88 bytes are stored unchanged in `.carve` documents,
// so every byte is a named member: padding and reserved bytes are zero in a constructed record
// and travel with the record when it is copied, read or written.
//
// workMode: the codes of WorkMode.h, for pens and for picture records. sweepDirection: 0 one-way
// horizontal, 1 two-way horizontal, 2 one-way vertical, 3 two-way vertical.
struct EngraveParamRecord {
    int16_t number = 0; // the record's own number (bitmap defaults only)
    uint8_t reserved[6] = {};
    uint8_t workMode = 0;       // codes above
    uint8_t sweepDirection = 0; // 0 to 3, above
    uint8_t padding10[2] = {};
    float outlineSpeed = 0.0f; // metres per minute, not negative
    float sweepSpeed = 0.0f;   // metres per minute, not negative
    float sweepIncline = 0.0f; // millimetres, 0 to 4
    int16_t scanPrecision = 0; // lines per inch, at most 2000
    int16_t maxDepth = 0;      // hundredths of a millimetre, 0 to 10000
    int16_t minDepth = 0;      // ("top" depth) hundredths of a millimetre, 0 to 10000
    uint8_t padding30[2] = {};
    float compensation = 0.0f; // millimetres, -0.6 to 0.6
    int32_t dotting = 0;       // 1 on, 0 off
    float dotTime = 0.0f;      // milliseconds
    float dotRange = 0.0f;     // millimetres
    float customSpeed = 0.0f;  // metres per minute for bitmap areas; 0 means the default speed
    int32_t halftone = 0;      // 1 on, 0 off
    int32_t halftoneShape = 0; // 0 circle, 1 square, 2 triangle
    uint8_t padding60[4] = {};
    double halftoneSize = 0.8;    // millimetres, 0 to 50
    double halftoneSpacing = 0.3; // millimetres, 0 to 50
    int16_t useCount = 0;         // blocks of a group; 1 on record 0 once the picture is set up
    uint8_t padding82[6] = {};
};

static_assert(std::is_standard_layout_v<EngraveParamRecord>);
static_assert(std::is_trivially_copyable_v<EngraveParamRecord>);
static_assert(sizeof(EngraveParamRecord) == 88);
static_assert(offsetof(EngraveParamRecord, number) == 0);
static_assert(offsetof(EngraveParamRecord, reserved) == 2);
static_assert(offsetof(EngraveParamRecord, workMode) == 8);
static_assert(offsetof(EngraveParamRecord, sweepDirection) == 9);
static_assert(offsetof(EngraveParamRecord, padding10) == 10);
static_assert(offsetof(EngraveParamRecord, outlineSpeed) == 12);
static_assert(offsetof(EngraveParamRecord, sweepSpeed) == 16);
static_assert(offsetof(EngraveParamRecord, sweepIncline) == 20);
static_assert(offsetof(EngraveParamRecord, scanPrecision) == 24);
static_assert(offsetof(EngraveParamRecord, maxDepth) == 26);
static_assert(offsetof(EngraveParamRecord, minDepth) == 28);
static_assert(offsetof(EngraveParamRecord, padding30) == 30);
static_assert(offsetof(EngraveParamRecord, compensation) == 32);
static_assert(offsetof(EngraveParamRecord, dotting) == 36);
static_assert(offsetof(EngraveParamRecord, dotTime) == 40);
static_assert(offsetof(EngraveParamRecord, dotRange) == 44);
static_assert(offsetof(EngraveParamRecord, customSpeed) == 48);
static_assert(offsetof(EngraveParamRecord, halftone) == 52);
static_assert(offsetof(EngraveParamRecord, halftoneShape) == 56);
static_assert(offsetof(EngraveParamRecord, padding60) == 60);
static_assert(offsetof(EngraveParamRecord, halftoneSize) == 64);
static_assert(offsetof(EngraveParamRecord, halftoneSpacing) == 72);
static_assert(offsetof(EngraveParamRecord, useCount) == 80);
static_assert(offsetof(EngraveParamRecord, padding82) == 82);

// Calls `visit(name, member)` for every named field of the record in layout order (reserved and
// padding bytes are not fields), with `member` a pointer to the member, e.g. for printing or
// comparing records field by field.
template <class Visit>
void forEachEngraveParamField(Visit&& visit) {
    visit("number", &EngraveParamRecord::number);
    visit("workMode", &EngraveParamRecord::workMode);
    visit("sweepDirection", &EngraveParamRecord::sweepDirection);
    visit("outlineSpeed", &EngraveParamRecord::outlineSpeed);
    visit("sweepSpeed", &EngraveParamRecord::sweepSpeed);
    visit("sweepIncline", &EngraveParamRecord::sweepIncline);
    visit("scanPrecision", &EngraveParamRecord::scanPrecision);
    visit("maxDepth", &EngraveParamRecord::maxDepth);
    visit("minDepth", &EngraveParamRecord::minDepth);
    visit("compensation", &EngraveParamRecord::compensation);
    visit("dotting", &EngraveParamRecord::dotting);
    visit("dotTime", &EngraveParamRecord::dotTime);
    visit("dotRange", &EngraveParamRecord::dotRange);
    visit("customSpeed", &EngraveParamRecord::customSpeed);
    visit("halftone", &EngraveParamRecord::halftone);
    visit("halftoneShape", &EngraveParamRecord::halftoneShape);
    visit("halftoneSize", &EngraveParamRecord::halftoneSize);
    visit("halftoneSpacing", &EngraveParamRecord::halftoneSpacing);
    visit("useCount", &EngraveParamRecord::useCount);
}

} // namespace brenvox
