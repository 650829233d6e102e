// The interface text table.
#include "TextTable.h"

#include "BuiltInTexts.h"
#include "CodePage.h"

namespace brenvox {

TextTable::TextTable()
    : m_texts(entryCount) {}

void TextTable::fillBuiltIn() {
    fillBuiltIn(TextLanguage::Chinese);
}

// A null from builtInText becomes a null QString and then empty bytes, so an entry without a
// built-in text is cleared instead of keeping its old one.
void TextTable::fillBuiltIn(TextLanguage language) {
    for (int segment = 0; segment < segmentCount; ++segment) {
        for (int entry = 0; entry < SegmentSizes[segment]; ++entry)
            m_texts[textIndex(segment, entry)] =
                toGbk(QString::fromUtf8(builtInText(language, segment, entry)));
    }
}

// The empty array is static so that the returned reference outlives the call; a reference to a
// real entry shows what a later setText stores.
const QByteArray& TextTable::text(int segment, int entry) const {
    static const QByteArray none;
    const int index = textIndex(segment, entry);
    return index < 0 ? none : m_texts[index];
}

QString TextTable::unicodeText(int segment, int entry) const {
    return fromGbk(text(segment, entry));
}

bool TextTable::setText(int segment, int entry, const QByteArray& bytes) {
    const int index = textIndex(segment, entry);
    if (index < 0)
        return false;
    m_texts[index] = bytes;
    return true;
}

TextTable& textTable() {
    // The lambda runs once, on the first call, and no caller gets the table before it is filled.
    static TextTable table = [] {
        TextTable builtIn;
        builtIn.fillBuiltIn();
        return builtIn;
    }();
    return table;
}

QString interfaceText(int segment, int entry) {
    return textTable().unicodeText(segment, entry);
}

} // namespace brenvox
