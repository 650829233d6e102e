// The interface texts the opening of a document shows, by text table segment and entry.
#pragma once

#include <QString>

namespace brenvox {

// The built-in text of segment `segment`, entry `entry` of the interface text table, for the
// entries the opening shows: (3, 0) "文件不存在!", (3, 2) "文件数据有错!". Other entries give an
// empty text.
QString openingText(int segment, int entry);

} // namespace brenvox
