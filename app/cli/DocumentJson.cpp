// Writing the opened document as JSON.
#include "DocumentJson.h"

#include "JsonWriter.h"

namespace brenvox::cli {

namespace {

void writePoint(JsonWriter& json, const PointRecord& point) {
    json.beginArray();
    json.value(point.x);
    json.value(point.y);
    json.endArray();
}

void writePath(JsonWriter& json, const Path& path) {
    json.beginObject();
    json.key("closed");
    json.value(path.closed);
    json.key("dot");
    json.value(path.dot);
    json.key("box");
    json.beginArray();
    json.value(path.boxMin.x);
    json.value(path.boxMin.y);
    json.value(path.boxMax.x);
    json.value(path.boxMax.y);
    json.endArray();
    json.key("points");
    json.beginArray();
    if (path.points) {
        writePoint(json, path.points->start);
        for (const PathPoint& stretch : ringOf(path.points))
            writePoint(json, stretch.end);
    }
    json.endArray();
    json.endObject();
}

void writeLayers(JsonWriter& json, const PenLayer* head) {
    json.beginArray();
    for (const PenLayer& layer : ringOf(const_cast<PenLayer*>(head))) {
        json.beginObject();
        json.key("pen");
        json.value(static_cast<int64_t>(layer.pen));
        json.key("paths");
        json.beginArray();
        for (const Path& path : ringOf(layer.paths))
            writePath(json, path);
        json.endArray();
        json.endObject();
    }
    json.endArray();
}

} // namespace

std::string documentJson(const DrawingOpening& document) {
    JsonWriter json;
    json.beginObject();
    json.key("kind");
    json.value(static_cast<int32_t>(document.kind));
    json.key("resolution");
    json.value(document.resolution);
    json.key("width");
    json.value(document.width);
    json.key("height");
    json.value(document.height);
    json.key("scaleDivisor");
    json.value(document.scaleDivisor);
    if (document.kind == DocumentKind::Vector) {
        json.key("layers");
        writeLayers(json, document.layers.head());
    }
    json.endObject();
    json.newline();
    return json.text();
}

} // namespace brenvox::cli
