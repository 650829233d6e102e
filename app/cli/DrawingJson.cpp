// The pieces of a drawing that the document and output JSON write alike.
#include "DrawingJson.h"

namespace brenvox::cli {

void writePoint(JsonWriter& json, const PointRecord& point) {
    json.pair(point.x, point.y);
}

void beginPath(JsonWriter& json, const Path& path) {
    json.beginObject();
    json.field("closed", path.closed);
    json.field("dot", path.dot);
    json.key("box");
    json.beginArray();
    json.value(path.boxMin.x);
    json.value(path.boxMin.y);
    json.value(path.boxMax.x);
    json.value(path.boxMax.y);
    json.endArray();
}

} // namespace brenvox::cli
