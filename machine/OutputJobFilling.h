// "开始输出" step 1: the engraving output dialog's texts into the OutputJob, and its .out file.
#pragma once

#include "params/InterfaceSettings.h"
#include "platform/motrask/Motrask.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace brenvox {

// The dialog's texts as typed, read as the C library's string-to-number conversions read them
// (leading digits; anything else counts as 0).
struct OutputDialogTexts {
    std::string rows = "1";                // 1050 "输出行数"
    std::string columns = "1";             // 1048 "输出列数"
    std::string rowSpacing = "0";          // 1051 "行间距(mm)"
    std::string columnSpacing = "0";       // 1049 "列间距(mm)"
    std::string feedCount = "0";           // 1178 "进料次数"
    std::string feedLength = "0";          // 1179 "进料长(mm)"
    std::string closureCompensation = "0"; // 1290 "闭合补偿"
    int32_t portSelection = 0;             // 1058, 0 to 7 for COM1 to COM8
};

// The texts the dialog opens with for a drawing of that size in millimetres: one row and one
// column, the spacings the size + 1 mm in whole millimetres, the feed length one row spacing
// ("%.2f"), closure compensation ("%.2f", clamped to -1..1) and port from InterfaceMsg.
OutputDialogTexts openingDialogTexts(double widthMm, double heightMm,
                                     const InterfaceSettings& settings);

// The feed length the dialog writes when rows or row spacing are edited: rows x row spacing as
// the dialog reads them, "%.2f".
std::string feedLengthText(std::string_view rows, std::string_view rowSpacing);

// What the C library's atoi and atof give for the text, without their undefined cases: an
// integer beyond the range of int saturates, a real that is not a number reads as 0.
int32_t dialogInteger(std::string_view text);
double dialogReal(std::string_view text);

// Fills the job from the texts: closure compensation clamped to -1..1; port = selection + 1;
// rows and columns at least 1 and the array flag 1 when either is above 1; the spacings as
// whole millimetres, below 0 becoming 0; feed count 0..5,000,000; feed length 0..50,000,000.
// Other fields are left as they are.
void fillOutputJob(const OutputDialogTexts& texts, OutputJob& job);

// Whether a chosen .out file fits the job's fields.
enum class JobFileStatus {
    Stored,      // name and path went to the job, each followed by a zero byte
    NameTooLong, // the name is longer than 47 bytes
    PathTooLong, // the path is longer than 147 bytes
    NoName,      // the path ends in "/" or is empty
};

// Puts the file name (the part after the last "/") at job byte 8 and the full path at byte 58.
// A name or path that does not fit is refused and the job is left unchanged: cutting it short
// would name another file.
JobFileStatus setJobFile(OutputJob& job, const std::string& path);

// The message shown for a refused file; empty for Stored.
std::string jobFileMessage(JobFileStatus status, const std::string& path);

// setJobFile, showing the message (caption "Message") when the file is refused.
bool chooseJobFile(OutputJob& job, const std::string& path);

} // namespace brenvox
