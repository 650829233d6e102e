// The program's own texts beyond the text table (time estimates, the output's failure and the
// question before stopping it), in the interface language.
#pragma once

#include "BuiltInTexts.h"

#include <QString>

#include <cstdint>

namespace brenvox {

// The texts; those with %1 (and %2) take the values named.
//   EstimatedTime     "预计用时: %1" (the duration)
//   LastMachineTime   "  (上次输出机器用时 %1)" (the duration), appended to the estimate
//   TimeLeft          "剩余 %1" (the duration)
//   OutputFailed      "输出失败"
//   StopQuestion      asked before a running output is stopped by leaving the dialog
//   UnderASecond      "不到1秒"
//   Seconds           "%1秒"
//   MinutesSeconds    "%1分%2秒" (%2 with two digits)
//   HoursMinutes      "%1小时%2分" (%2 with two digits)
enum class ProgramText {
    EstimatedTime,
    LastMachineTime,
    TimeLeft,
    OutputFailed,
    StopQuestion,
    UnderASecond,
    Seconds,
    MinutesSeconds,
    HoursMinutes,
};

// The language of a language number: 2 English, 3 Japanese, any other Chinese (the two
// Chinese files hold the same texts).
TextLanguage languageOfNumber(int32_t languageNumber);

// Chooses the language of every later programText; Chinese until start-up chooses. Start-up
// chooses once, before any window shows.
void setProgramTextLanguage(TextLanguage language);

QString programText(ProgramText text);

} // namespace brenvox
