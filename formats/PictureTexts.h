// The texts the picture functions show.
#pragma once

#include <QString>

namespace brenvox {

// The interface text (segment, entry) of the picture messages: (3, 0) "文件不存在!" and (3, 1)
// "非合法位图!"; other entries give an empty text.
QString pictureText(int segment, int entry);

} // namespace brenvox
