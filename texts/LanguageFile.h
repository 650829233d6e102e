// The language files beside the program: writing the missing ones and loading the chosen one.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstdint>
#include <string>

namespace brenvox {

class TextTable;

// The language files in the order start-up writes them when they are missing.
inline constexpr std::array<const char*, 4> LanguageFileWriteOrder = {"che1.txt", "che2.txt",
                                                                      "jan.txt", "eng.txt"};

// The file a language number selects: 0 "che1.txt", 1 "che2.txt", 2 "eng.txt", 3 "jan.txt";
// any other number "che1.txt".
const char* languageFileName(int32_t languageNumber);

// The contents of a complete language file for the table: for each segment 0 to 24 the line
// "segment<s>;" followed by one line "No<e>;[<text>];" per entry, every line ended by a single
// line feed.
QByteArray languageFileBytes(const TextTable& table);

// What writing a missing language file did.
//   Existed   a file that opens for writing is there and was left untouched
//   Written   the file was missing, or cut short (empty, or only the beginning of the complete
//             file, as a full disk leaves it), and now holds the table's texts
//   Failed    nothing was written (the file exists but cannot be opened, or cannot be created)
enum class LanguageFileWrite { Existed, Written, Failed };

LanguageFileWrite writeLanguageFileIfMissing(const std::string& path, const TextTable& table);

// Writes each missing file of LanguageFileWriteOrder in `directory`: "che1.txt" and "che2.txt"
// from the table, "eng.txt" and "jan.txt" with the program's English and Japanese texts.
void writeMissingLanguageFiles(const std::string& directory, const TextTable& table);

// Reads the texts of a language file's bytes over the table. Lines the scan cannot use are
// passed over; an empty text keeps the entry's current text; nothing is reported.
void loadLanguageBytes(TextTable& table, QByteArrayView bytes);

// Loads a language file over the table; false when the file cannot be opened (the table is
// then unchanged).
bool loadLanguageFile(TextTable& table, const std::string& path);

} // namespace brenvox
