// The program's own texts in Chinese, English and Japanese.
#include "ProgramTexts.h"

#include <array>
#include <atomic>

namespace brenvox {

namespace {

// One text in each language, as UTF-8 literals. The %1 and %2 places have to agree across a row,
// since programText hands them out unfilled.
struct Texts {
    const char* chinese;
    const char* english;
    const char* japanese;
};

// In the order of ProgramText.
constexpr std::array<Texts, 9> texts = {{
    {"预计用时: %1", "Estimated time: %1", "予想時間: %1"},
    {"  (上次输出机器用时 %1)", "  (last output: %1 on the machine)",
     "  (前回の出力: 加工時間 %1)"},
    {"剩余 %1", "%1 left", "残り %1"},
    {"输出失败", "Output failed", "出力に失敗しました"},
    {"正在输出, 退出将停止雕刻机. 是否退出?",
     "The output is running; leaving stops the engraver. Leave?",
     "出力中です。終了すると彫刻機が止まります。終了しますか?"},
    {"不到1秒", "under 1 s", "1秒未満"},
    {"%1秒", "%1 s", "%1秒"},
    {"%1分%2秒", "%1 min %2 s", "%1分%2秒"},
    {"%1小时%2分", "%1 h %2 min", "%1時間%2分"},
}};

// Written once at start-up, read from the interface thread and the output's workers.
std::atomic<TextLanguage> chosen{TextLanguage::Chinese};

} // namespace

TextLanguage languageOfNumber(int32_t languageNumber) {
    switch (languageNumber) {
    case 2:
        return TextLanguage::English;
    case 3:
        return TextLanguage::Japanese;
    default:
        return TextLanguage::Chinese;
    }
}

// Relaxed order is enough because the enum value is all that is passed on: the texts it selects
// are constants, so no other memory has to become visible with it.
void setProgramTextLanguage(TextLanguage language) {
    chosen.store(language, std::memory_order_relaxed);
}

// The enum value is the index, so a new ProgramText needs its row at the same place in texts.
// Filling %1 and %2 is left to the caller.
QString programText(ProgramText text) {
    const Texts& entry = texts[static_cast<std::size_t>(text)];
    switch (chosen.load(std::memory_order_relaxed)) {
    case TextLanguage::English:
        return QString::fromUtf8(entry.english);
    case TextLanguage::Japanese:
        return QString::fromUtf8(entry.japanese);
    case TextLanguage::Chinese:
        break;
    }
    return QString::fromUtf8(entry.chinese);
}

} // namespace brenvox
