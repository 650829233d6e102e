// Writing the output layers as JSON.
#include "OutputJson.h"

#include "DrawingJson.h"

#include "model/Ring.h"

#include <cstring>

namespace brenvox::cli {

namespace {

// Writes a processing run as one nested JSON object: the job fields first, then the layers, their
// paths and the stretches of those paths. writeOutputJson walks the ring of layers, and the
// writers below it put their objects straight into the shared JsonWriter, so the calls must keep
// the order of the output. The caller finishes the writer afterwards and learns there whether the
// writing worked.
void writeStretch(JsonWriter& json, const PathPoint& stretch) {
    json.beginObject();
    json.field("state", int64_t(stretch.state));
    json.key("from");
    writePoint(json, stretch.start);
    json.key("to");
    writePoint(json, stretch.end);
    json.key("attributes");
    json.beginArray();
    json.value(int64_t(stretch.startAttribute));
    json.value(int64_t(stretch.endAttribute));
    json.endArray();
    json.endObject();
}

void writePath(JsonWriter& json, const Path& path) {
    // beginPath opens the object that the last endObject here closes, so the stretches become one
    // more field of it.
    beginPath(json, path);
    json.key("stretches");
    json.beginArray();
    for (const PathPoint& stretch : ringOf(path.points))
        writeStretch(json, stretch);
    json.endArray();
    json.endObject();
}

void writeLayer(JsonWriter& json, const PenLayer& layer) {
    float dotTime = 0.0f;
    static_assert(sizeof dotTime == sizeof layer.dotTime);
    // The field's bytes are those of a float, so they are copied, not cast: a cast would convert a
    // number instead of keeping the bits.
    std::memcpy(&dotTime, &layer.dotTime, sizeof dotTime);
    json.beginObject();
    json.field("pen", int64_t(layer.pen));
    json.field("orderKey", layer.orderKey);
    json.field("kind", int64_t(layer.outputKind));
    json.field("sweepDirection", int64_t(layer.sweepDirection));
    json.field("speed", double(layer.speed[0]));
    json.field("maxDepth", int64_t(layer.maxDepth));
    json.field("minDepth", int64_t(layer.minDepth));
    json.field("dotTime", double(dotTime));
    json.key("paths");
    json.beginArray();
    for (const Path& path : ringOf(layer.paths))
        writePath(json, path);
    json.endArray();
    json.endObject();
}

} // namespace

void writeOutputJson(JsonWriter& json, const PenLayer* layers, const OutputJobFields& job) {
    json.beginObject();
    json.field("width", job.widthMm);
    json.field("height", job.heightMm);
    json.field("offsetX", job.offsetXMm);
    json.field("offsetY", job.offsetYMm);
    json.field("position", job.machinePosition);
    json.key("layers");
    json.beginArray();
    for (const PenLayer& layer : ringOf(layers))
        writeLayer(json, layer);
    json.endArray();
    json.endObject();
    json.newline();
}

} // namespace brenvox::cli
