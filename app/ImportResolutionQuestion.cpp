// The import resolution question.
#include "ImportResolutionQuestion.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace brenvox {

int ImportResolutionQuestion::resolution() const {
    switch (choice) {
    case 0:
        return 1000;
    case 1:
        return 1016;
    default: {
        // Leading digits, anything else reads as 0; out-of-range values saturate.
        const long long value = std::strtoll(numberText.toLatin1().constData(), nullptr, 10);
        return static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
    }
    }
}

std::optional<int> askImportResolution() {
    ImportResolutionQuestion question;
    if (platform::execDialog(question) != platform::DialogResult::Ok)
        return std::nullopt;
    return question.resolution();
}

} // namespace brenvox
