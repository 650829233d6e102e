// Fuzz target: the language file scan on any bytes.
#include "texts/LanguageFile.h"
#include "texts/TextTable.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    brenvox::TextTable table;
    brenvox::loadLanguageBytes(
        table, QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
