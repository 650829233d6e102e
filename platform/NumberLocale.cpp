// The numeric locale of the process.
#include "NumberLocale.h"

#include <clocale>

namespace brenvox::platform {

void keepNumbersLocaleIndependent() {
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace brenvox::platform
