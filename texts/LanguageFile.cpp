// Language files: a writer of the complete file and the byte scan that reads one.
#include "LanguageFile.h"

#include "TextTable.h"

#include "platform/ProgramDirectory.h"
#include "platform/WholeFile.h"

#include <string_view>
#include <vector>

namespace brenvox {

namespace {

// The scan reads at most this many segments of a file and this many entries of a segment;
// further ones are passed over. Their positions still end the ranges of the last ones read, so
// a long file never lends its later lines to an earlier segment.
constexpr std::size_t maxSegments = 99;
constexpr std::size_t maxEntriesPerSegment = 199;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The byte scan over a file's bytes. Positions are byte offsets; every range is half-open
// [from, to). A word matches only where all of its bytes are in the file.
class LanguageScan {
public:
    explicit LanguageScan(QByteArrayView bytes)
        : m_bytes(bytes) {}

    void loadInto(TextTable& table) const {
        // The file's last byte (normally its final line feed) closes the last segment, and a
        // "segment" counts only with at least two bytes after it.
        const qsizetype end = m_bytes.size() - 1;
        std::vector<qsizetype> segments;
        const qsizetype word = qsizetype(sizeof "segment" - 1);
        for (qsizetype at = find("segment", 0, end - 7); at >= 0;
             at = find("segment", at + word, end - 7))
            segments.push_back(at + word);
        for (std::size_t k = 0; k < segments.size() && k < maxSegments; ++k) {
            const qsizetype segmentEnd = k + 1 < segments.size() ? segments[k + 1] : end;
            loadSegment(table, segments[k], segmentEnd);
        }
    }

private:
    // First position p with from <= p < before where `word` starts, or -1.
    qsizetype find(QByteArrayView word, qsizetype from, qsizetype before) const {
        const qsizetype lastStart = std::min(before, m_bytes.size() - word.size() + 1);
        for (qsizetype p = std::max<qsizetype>(from, 0); p < lastStart; ++p) {
            if (m_bytes.sliced(p, word.size()) == word)
                return p;
        }
        return -1;
    }

    qsizetype findByte(char c, qsizetype from, qsizetype before) const {
        for (qsizetype p = std::max<qsizetype>(from, 0); p < std::min(before, m_bytes.size());
             ++p) {
            if (m_bytes[p] == c)
                return p;
        }
        return -1;
    }

    // The value of the leading digits among the (at most) three bytes at `at`; a number is read
    // from three bytes of the file whatever range it stands in.
    int threeDigitNumber(qsizetype at) const {
        int value = 0;
        for (qsizetype p = at; p < at + 3 && p < m_bytes.size() && isDigit(m_bytes[p]); ++p)
            value = value * 10 + (m_bytes[p] - '0');
        return value;
    }

    // The scan continues one byte past a number's first digit, one more above 9 and one more
    // above 100 (so "100" is stepped over by two bytes only; nothing after it depends on that).
    static qsizetype afterNumber(qsizetype digit, int value) {
        return digit + 1 + (value > 9 ? 1 : 0) + (value > 100 ? 1 : 0);
    }

    void loadSegment(TextTable& table, qsizetype from, qsizetype to) const {
        qsizetype digit = from;
        while (digit < to && !isDigit(m_bytes[digit]))
            ++digit;
        if (digit >= to)
            return;
        const int segment = threeDigitNumber(digit);

        struct EntryStart {
            qsizetype position; // just after "No", at the entry number's first digit
            int number;
        };
        std::vector<EntryStart> entries;
        qsizetype at = afterNumber(digit, segment);
        while ((at = find("No", at, to)) >= 0) {
            const qsizetype next = at + 2;
            if (next < m_bytes.size() && isDigit(m_bytes[next])) {
                const int number = threeDigitNumber(next);
                entries.push_back({next, number});
                at = afterNumber(next, number);
            } else {
                at = next; // "No" without a number: the search goes on after the word
            }
        }
        for (std::size_t i = 0; i < entries.size() && i < maxEntriesPerSegment; ++i) {
            const qsizetype entryEnd = i + 1 < entries.size() ? entries[i + 1].position : to;
            const qsizetype open = findByte('[', entries[i].position, entryEnd);
            if (open < 0)
                continue;
            // The first "]" ends the text, also where it is the second byte of a double-byte
            // character: such a character cannot stand in a language file.
            const qsizetype close = findByte(']', open + 1, entryEnd);
            if (close < 0 || close == open + 1)
                continue;
            store(table, segment, entries[i].number,
                  m_bytes.sliced(open + 1, close - open - 1).toByteArray());
        }
    }

    // Segments 0 to 2 have one text each, whatever number the line gives it; other entry and
    // segment numbers outside the table are passed over.
    static void store(TextTable& table, int segment, int entry, const QByteArray& text) {
        if (segment >= 0 && segment <= 2)
            entry = 0;
        table.setText(segment, entry, text);
    }

    QByteArrayView m_bytes;
};

} // namespace

const char* languageFileName(int32_t languageNumber) {
    switch (languageNumber) {
    case 1:
        return "che2.txt";
    case 2:
        return "eng.txt";
    case 3:
        return "jan.txt";
    default:
        return "che1.txt";
    }
}

QByteArray languageFileBytes(const TextTable& table) {
    QByteArray bytes;
    for (int segment = 0; segment < TextTable::segmentCount; ++segment) {
        bytes += "segment" + QByteArray::number(segment) + ";\n";
        for (int entry = 0; entry < TextTable::segmentSize(segment); ++entry)
            bytes += "No" + QByteArray::number(entry) + ";[" + table.text(segment, entry) + "];\n";
    }
    return bytes;
}

namespace {

// A file that an earlier start began to write and a full disk cut short: empty, or the start of
// the complete file and nothing else. Files the operator wrote or edited are never that.
bool isCutShort(const std::string& path, const QByteArray& complete) {
    const std::optional<QByteArray> bytes =
        platform::readWholeFile(path, platform::FileAccess::Read, complete.size());
    return bytes && bytes->size() < complete.size() && complete.startsWith(*bytes);
}

} // namespace

LanguageFileWrite writeLanguageFileIfMissing(const std::string& path, const TextTable& table) {
    const QByteArray complete = languageFileBytes(table);
    switch (platform::probeFile(path, platform::FileAccess::Write)) {
    case platform::FileProbe::Opened:
        if (!isCutShort(path, complete))
            return LanguageFileWrite::Existed;
        break;
    case platform::FileProbe::Unavailable:
        // Something is there that does not open for writing; creating the file in its place
        // would fail or destroy it.
        return LanguageFileWrite::Failed;
    case platform::FileProbe::Missing:
        break;
    }
    // Written whole or not at all: a file cut short by a full disk would otherwise stay beside
    // the program for good, since existing files are never rewritten.
    return platform::replaceFile(path, complete) ? LanguageFileWrite::Written
                                                 : LanguageFileWrite::Failed;
}

void writeMissingLanguageFiles(const std::string& directory, const TextTable& table) {
    for (const char* name : LanguageFileWriteOrder) {
        const std::string path = platform::joinPath(directory, name);
        const std::string_view file = name;
        if (file != "eng.txt" && file != "jan.txt") {
            writeLanguageFileIfMissing(path, table);
            continue;
        }
        TextTable translated;
        translated.fillBuiltIn(file == "eng.txt" ? TextLanguage::English : TextLanguage::Japanese);
        writeLanguageFileIfMissing(path, translated);
    }
}

void loadLanguageBytes(TextTable& table, QByteArrayView bytes) {
    LanguageScan(bytes).loadInto(table);
}

bool loadLanguageFile(TextTable& table, const std::string& path) {
    const std::optional<QByteArray> bytes = platform::readWholeFile(path);
    if (!bytes)
        return false;
    loadLanguageBytes(table, *bytes);
    return true;
}

} // namespace brenvox
