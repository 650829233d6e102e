// Numbers typed into the output dialogs.
#include "DialogNumbers.h"

#include "model/Numeric.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace brenvox {

int32_t dialogTextInteger(const QString& text) {
    const std::string bytes = text.toStdString();
    const char* p = bytes.c_str();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // Past 2^40 the value saturates anyway; stopping there keeps the sum from overflowing.
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = std::min<int64_t>(value * 10 + (*p - '0'), int64_t(1) << 40);
    return saturatingCast<int32_t>(double(negative ? -value : value));
}

double dialogTextReal(const QString& text) {
    const std::string bytes = text.toStdString();
    const double value = std::strtod(bytes.c_str(), nullptr);
    return std::isfinite(value) ? value : 0.0;
}

} // namespace brenvox
