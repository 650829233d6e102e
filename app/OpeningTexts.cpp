// The built-in texts of the opening's messages.
#include "OpeningTexts.h"

namespace brenvox {

QString openingText(int segment, int entry) {
    if (segment == 3 && entry == 0)
        return QStringLiteral("文件不存在!");
    if (segment == 3 && entry == 2)
        return QStringLiteral("文件数据有错!");
    return {};
}

} // namespace brenvox
