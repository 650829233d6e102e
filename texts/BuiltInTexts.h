// The interface texts the program carries in itself.
#pragma once

namespace brenvox {

// The languages the program has texts of: Chinese fills the table at every start; English and
// Japanese go into eng.txt and jan.txt when those files are written.
enum class TextLanguage { Chinese, English, Japanese };

// The built-in Chinese text of (segment, entry) in UTF-8, or null when the table has no such
// entry.
const char* builtInText(int segment, int entry);

// The text of (segment, entry) in `language`, in UTF-8, or null when the table has no such
// entry. Every text fits GBK, and none has a character whose GBK bytes end in "]" (a language
// file could not hold it).
const char* builtInText(TextLanguage language, int segment, int entry);

} // namespace brenvox
