// The built-in texts of the picture messages.
#include "PictureTexts.h"

namespace brenvox {

QString pictureText(int segment, int entry) {
    if (segment == 3 && entry == 0)
        return QStringLiteral("文件不存在!");
    if (segment == 3 && entry == 1)
        return QStringLiteral("非合法位图!");
    return {};
}

} // namespace brenvox
