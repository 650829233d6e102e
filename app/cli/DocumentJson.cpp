// Writing the opened document as JSON.
#include "DocumentJson.h"

#include "JsonWriter.h"

#include "texts/CodePage.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cstring>
#include <type_traits>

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

void writePenList(JsonWriter& json, const std::vector<PenListEntry>& penList) {
    json.beginArray();
    for (const PenListEntry& entry : penList) {
        json.beginObject();
        json.key("colour");
        json.beginArray();
        for (const int shift : {0, 8, 16})
            json.value(static_cast<int64_t>((entry.colour >> shift) & 0xFF));
        json.endArray();
        json.key("pen");
        json.value(entry.pen);
        json.key("order");
        json.value(entry.order);
        json.key("name");
        json.value(fromGbk(QByteArray::fromStdString(entry.name)).toStdString());
        json.endObject();
    }
    json.endArray();
}

// A field's value as a JSON number; floats widen to the double of the same value.
template <class T>
void writeField(JsonWriter& json, T value) {
    if constexpr (std::is_floating_point_v<T>)
        json.value(static_cast<double>(value));
    else
        json.value(static_cast<int64_t>(value));
}

// Records compare by their fields' bytes, so that a NaN read from a file still counts as a
// difference and equal values never do.
void writeParams(JsonWriter& json, const EngraveParamTable& table) {
    const EngraveParamRecord constructed;
    json.beginObject();
    for (int number = 0; number < EngraveParamCount; ++number) {
        const EngraveParamRecord& record = table[number];
        bool opened = false;
        forEachEngraveParamField([&](const char* name, auto member) {
            if (std::memcmp(&(record.*member), &(constructed.*member), sizeof(record.*member)) == 0)
                return;
            if (!opened) {
                json.key(std::to_string(number));
                json.beginObject();
                opened = true;
            }
            json.key(name);
            writeField(json, record.*member);
        });
        if (opened)
            json.endObject();
    }
    json.endObject();
}

// The picture's description and a digest of its converted rows: `width` bytes of each row
// without the padding, bottom row first.
void writePicture(JsonWriter& json, const Picture& picture, const std::vector<uint8_t>& pixels) {
    QCryptographicHash digest(QCryptographicHash::Sha256);
    const std::size_t rowLength = std::size_t(std::max(picture.rowLength, 0));
    const std::size_t width = std::size_t(std::max(picture.width, 0));
    for (std::size_t row = 0; row < std::size_t(std::max(picture.height, 0)); ++row) {
        if ((row + 1) * rowLength > pixels.size() || width > rowLength)
            break;
        digest.addData(QByteArrayView(pixels.data() + row * rowLength, qsizetype(width)));
    }
    json.beginObject();
    json.key("width");
    json.value(picture.width);
    json.key("height");
    json.value(picture.height);
    json.key("bitsPerPixel");
    json.value(picture.bitsPerPixel);
    json.key("xPelsPerMeter");
    json.value(picture.xPelsPerMeter);
    json.key("yPelsPerMeter");
    json.value(picture.yPelsPerMeter);
    json.key("pixelsSha256");
    json.value(digest.result().toHex().toStdString());
    json.endObject();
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
    json.key("dataCoordinatePosition");
    json.value(document.dataCoordinatePosition);
    if (document.penList) {
        json.key("pens");
        writePenList(json, *document.penList);
    }
    if (document.kind == DocumentKind::Vector) {
        json.key("layers");
        writeLayers(json, document.layers.head());
    }
    if (document.kind != DocumentKind::Empty) {
        json.key("params");
        writeParams(json, document.params);
    }
    if (document.kind == DocumentKind::Bitmap) {
        json.key("picture");
        writePicture(json, document.picture, document.pixels);
    }
    json.endObject();
    json.newline();
    return json.text();
}

} // namespace brenvox::cli
