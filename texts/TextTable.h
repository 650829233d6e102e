// The interface text table: 350 texts in 25 segments, addressed by (segment, entry).
#pragma once

#include "BuiltInTexts.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <vector>

namespace brenvox {

// Every text the program shows in its dialogs, menus and message boxes, apart from the fixed
// texts of the dialog layouts. A text is a byte string in code page 936 (GBK), as the language
// files hold it; it is decoded to Unicode only where it is shown (`unicodeText`).
//
// The segment sizes are fixed; an entry outside them has no text. The process-wide table
// (`textTable()`) is filled and loaded once at start-up and read unchanged afterwards.
class TextTable {
public:
    static constexpr int segmentCount = 25;
    static constexpr int entryCount = 350;
    static constexpr std::array<int, segmentCount> SegmentSizes = {
        1, 1, 1, 15, 4, 10, 23, 8, 12, 12, 9, 8, 12, 12, 33, 6, 3, 20, 18, 4, 65, 20, 30, 10, 13};

    // Entries of a segment; 0 for a segment number outside 0 to 24.
    static constexpr int segmentSize(int segment) {
        return segment >= 0 && segment < segmentCount ? SegmentSizes[segment] : 0;
    }
    // Position of (segment, entry) in the 350 texts taken segment after segment, or -1.
    static constexpr int textIndex(int segment, int entry) {
        if (entry < 0 || entry >= segmentSize(segment))
            return -1;
        int index = entry;
        for (int s = 0; s < segment; ++s)
            index += SegmentSizes[s];
        return index;
    }

    // A table of 350 empty texts.
    TextTable();

    // Puts the built-in (Chinese) texts into every entry, the empty ones included.
    void fillBuiltIn();
    // The same with the program's own texts of another language.
    void fillBuiltIn(TextLanguage language);

    // The GBK bytes of (segment, entry); an empty array for an entry the table does not have.
    const QByteArray& text(int segment, int entry) const;
    // The same text decoded from GBK.
    QString unicodeText(int segment, int entry) const;

    // Stores the bytes as the text of (segment, entry); false (storing nothing) when the table
    // has no such entry.
    bool setText(int segment, int entry, const QByteArray& bytes);

private:
    std::vector<QByteArray> m_texts; // entryCount texts, indexed by textIndex
};

static_assert(TextTable::textIndex(24, 12) == TextTable::entryCount - 1);
static_assert(TextTable::textIndex(0, 1) == -1 && TextTable::textIndex(25, 0) == -1);

// The process-wide table. It holds the built-in texts from its first use; start-up loads the
// chosen language file over them.
TextTable& textTable();

// Entry (segment, entry) of the process-wide table, decoded for showing.
QString interfaceText(int segment, int entry);

} // namespace brenvox
