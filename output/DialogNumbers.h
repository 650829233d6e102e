// Numbers typed into the output dialogs, read as the C library reads them.
#pragma once

#include <QString>

#include <cstdint>

namespace brenvox {

// Leading blanks, a sign and digits, as atoi reads them; anything else counts as 0. Beyond the
// range of int the value saturates instead of being undefined.
int32_t dialogTextInteger(const QString& text);

// As atof reads the text; a text that reads as no finite number gives 0.
double dialogTextReal(const QString& text);

} // namespace brenvox
