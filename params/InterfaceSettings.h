// InterfaceMsg: one 112-byte record of interface and machine settings shared by many dialogs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace brenvox {

// The record as the file holds it, every field at its fixed offset; the member initialisers are
// the defaults, which are written when the file is created and used whenever the file holds
// fewer than 112 bytes. Each dialog reads the whole record when it opens and rewrites the whole
// record when it closes, changing only its own fields; the reserved bytes travel unchanged.
struct InterfaceSettings {
    int32_t mirror = 0;                 // engraving output "镜像" check, 0/1
    int32_t pathOrder = 0;              // 0 original path, 1 shortest path, 2 inner to outer ring
    int32_t port = 1;                   // serial port 1 to 8 ("COM1" to "COM8")
    int32_t DataCoordinatePosition = 3; // reference position 1 to 9 of the machine panel
    int32_t dozazOn = 0;                // machine panel "发光" check
    int32_t dozazPower = 0;             // machine panel power, percent, not negative
    float panelSpeed = 0.0f;            // machine panel speed, metres per minute, not negative
    int32_t importResolution = 1016;    // plot file import resolution, units per inch
    int32_t reserved32 = 1016;          // not read
    int32_t reserved36 = 0;             // not read
    int32_t anchorAtCurrentPoint = 0;   // output dialog "当前点为定位点" check
    int32_t sheetWidth = 1200;          // preview sheet width, millimetres
    int32_t sheetHeight = 1000;         // preview sheet height, millimetres
    int32_t startX = 0;                 // preview start point X, millimetres
    int32_t startY = 0;                 // preview start point Y, millimetres
    int32_t dxfAnnotations = 0;         // DXF import option "输出标注"
    int32_t dxfText = 0;                // DXF import option "输出文字"
    int32_t mirrorX = 0;                // machine panel "X镜像" check
    int32_t mirrorY = 0;                // machine panel "Y镜像" check
    uint8_t reserved76[4] = {};         // not significant
    double closureCompensation = 0.0;   // engraving output "闭合补偿", -1 to 1
    int32_t frameMinPower = 1000;       // outer frame minimum power, hundredths of a percent
    int32_t frameMaxPower = 3000;       // outer frame maximum power, never below the minimum
    double frameSpeed = 2.0;            // outer frame speed, 0 to 100
    int32_t frameCut = 0;               // outer frame: 1 cut ("切割"), 0 move only ("空移")
    uint8_t reserved108[4] = {};        // not significant
};

static_assert(std::is_standard_layout_v<InterfaceSettings>);
static_assert(std::is_trivially_copyable_v<InterfaceSettings>);
static_assert(sizeof(InterfaceSettings) == 112);
static_assert(offsetof(InterfaceSettings, mirror) == 0);
static_assert(offsetof(InterfaceSettings, pathOrder) == 4);
static_assert(offsetof(InterfaceSettings, port) == 8);
static_assert(offsetof(InterfaceSettings, DataCoordinatePosition) == 12);
static_assert(offsetof(InterfaceSettings, dozazOn) == 16);
static_assert(offsetof(InterfaceSettings, dozazPower) == 20);
static_assert(offsetof(InterfaceSettings, panelSpeed) == 24);
static_assert(offsetof(InterfaceSettings, importResolution) == 28);
static_assert(offsetof(InterfaceSettings, reserved32) == 32);
static_assert(offsetof(InterfaceSettings, reserved36) == 36);
static_assert(offsetof(InterfaceSettings, anchorAtCurrentPoint) == 40);
static_assert(offsetof(InterfaceSettings, sheetWidth) == 44);
static_assert(offsetof(InterfaceSettings, sheetHeight) == 48);
static_assert(offsetof(InterfaceSettings, startX) == 52);
static_assert(offsetof(InterfaceSettings, startY) == 56);
static_assert(offsetof(InterfaceSettings, dxfAnnotations) == 60);
static_assert(offsetof(InterfaceSettings, dxfText) == 64);
static_assert(offsetof(InterfaceSettings, mirrorX) == 68);
static_assert(offsetof(InterfaceSettings, mirrorY) == 72);
static_assert(offsetof(InterfaceSettings, reserved76) == 76);
static_assert(offsetof(InterfaceSettings, closureCompensation) == 80);
static_assert(offsetof(InterfaceSettings, frameMinPower) == 88);
static_assert(offsetof(InterfaceSettings, frameMaxPower) == 92);
static_assert(offsetof(InterfaceSettings, frameSpeed) == 96);
static_assert(offsetof(InterfaceSettings, frameCut) == 104);
static_assert(offsetof(InterfaceSettings, reserved108) == 108);

inline constexpr std::size_t interfaceSettingsSize = sizeof(InterfaceSettings);

// How a dialog opens InterfaceMsg: only to read it, or to rewrite it when it closes.
enum class SettingsAccess { ReadOnly, ReadWrite };

// A dialog's reading of InterfaceMsg.
struct InterfaceSettingsRead {
    // The file's first 112 bytes, or the defaults when it holds fewer or cannot be opened.
    InterfaceSettings settings;
    // True when the file opened with the access asked for. A dialog rewrites the file only
    // then; otherwise it works with the defaults and leaves the file alone.
    bool opened = false;
};

// Reads the record. Files of any length and kind are taken: short or empty ones give the
// defaults, longer ones their first 112 bytes; a directory or an unreadable file counts as not
// opened.
InterfaceSettingsRead readInterfaceSettings(const std::string& path,
                                            SettingsAccess access = SettingsAccess::ReadOnly);

// Replaces the file by exactly the 112 bytes of the record (a longer file becomes 112 bytes).
// The new file takes the old one's place atomically. Returns false when it could not be
// written; callers stay silent about that.
bool rewriteInterfaceSettings(const std::string& path, const InterfaceSettings& settings);

// Start-up: creates InterfaceMsg with the defaults when it is missing, gives a file shorter than
// 112 bytes the 112 bytes of defaults, and leaves a file of 112 bytes or more untouched, also a
// longer one. A path that cannot be opened is left alone; nothing is reported.
void createOrVerifyInterfaceMsg(const std::string& path);

} // namespace brenvox
