// Writing the opened document as JSON.
#include "DocumentJson.h"

#include "DrawingJson.h"
#include "JsonWriter.h"

#include "texts/CodePage.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cstring>

namespace brenvox::cli {

namespace {

// Turns an opened document into one JSON object by walking its drawing, parameters and picture and
// streaming each piece straight into the writer. The document's kind decides which helpers run:
// pens and layers for a vector document, picture and areas for a bitmap. The helpers share no
// state but the writer, which places the commas, so each one must close every container it opens
// before it returns. Where a helper fills a key, the caller writes that key first.
void writePath(JsonWriter& json, const Path& path) {
    beginPath(json, path);
    json.key("points");
    json.beginArray();
    if (path.points) {
        // Stretches store only their ends, so the start is written separately: a path of 3
        // stretches gives 4 points, and one without points keeps an empty array.
        writePoint(json, path.points->start);
        for (const PathPoint& stretch : ringOf(path.points))
            writePoint(json, stretch.end);
    }
    json.endArray();
    json.endObject();
}

void writeLayers(JsonWriter& json, const PenLayer* head) {
    json.beginArray();
    for (const PenLayer& layer : ringOf(head)) {
        json.beginObject();
        json.field("pen", static_cast<int64_t>(layer.pen));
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
        // The lowest byte comes first as red: 0x102030 is written as [48,32,16].
        for (const int shift : {0, 8, 16})
            json.value(static_cast<int64_t>((entry.colour >> shift) & 0xFF));
        json.endArray();
        json.field("pen", entry.pen);
        json.field("order", entry.order);
        // The writer passes bytes from 0x20 up through unchanged apart from quotes and
        // backslashes, so the GBK name has to become UTF-8 before it gets there.
        json.field("name", fromGbk(QByteArray::fromStdString(entry.name)).toStdString());
        json.endObject();
    }
    json.endArray();
}

// Records compare by their fields' bytes, so that a NaN read from a file still counts as a
// difference and equal values never do.
void writeParams(JsonWriter& json, const EngraveParamTable& table) {
    const EngraveParamRecord constructed;
    json.beginObject();
    for (int number = 0; number < engraveParamCount; ++number) {
        const EngraveParamRecord& record = table[number];
        bool opened = false;
        forEachEngraveParamField([&](const char* name, auto member) {
            if (std::memcmp(&(record.*member), &(constructed.*member), sizeof(record.*member)) == 0)
                return;
            // The record's object is opened at its first differing field, so a record equal to the
            // constructed one leaves no key behind.
            if (!opened) {
                json.key(std::to_string(number));
                json.beginObject();
                opened = true;
            }
            json.field(name, record.*member);
        });
        if (opened)
            json.endObject();
    }
    json.endObject();
}

void writePicture(JsonWriter& json, const Picture& picture, const std::vector<uint8_t>& pixels) {
    // The rows without their padding; a buffer shorter than the picture says hashes what it has.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // These checks keep the casts below from turning a negative size into a huge one and keep rows
    // from overlapping. When they fail, the hash is that of no data.
    if (picture.width > 0 && picture.rowLength >= picture.width) {
        const auto rowLength = static_cast<std::size_t>(picture.rowLength);
        const auto width = static_cast<std::size_t>(picture.width);
        for (int32_t row = 0; row < picture.height; ++row) {
            const std::size_t at = static_cast<std::size_t>(row) * rowLength;
            // Only whole rows are hashed: with width 5, row length 8 and 20 bytes, row 2 would
            // need bytes 16 to 20, so hashing ends after row 1.
            if (at + width > pixels.size())
                break;
            hash.addData(QByteArrayView(pixels.data() + at, static_cast<qsizetype>(width)));
        }
    }
    json.beginObject();
    json.field("width", picture.width);
    json.field("height", picture.height);
    json.field("bitsPerPixel", picture.bitsPerPixel);
    json.field("xPelsPerMeter", picture.xPelsPerMeter);
    json.field("yPelsPerMeter", picture.yPelsPerMeter);
    json.field("pixelsSha256", hash.result().toHex().toStdString());
    json.endObject();
}

void writeCoordinates(JsonWriter& json, std::initializer_list<double> values) {
    json.beginArray();
    for (const double value : values)
        json.value(value);
    json.endArray();
}

// The line areas split by their point counts; a count beyond the points stored takes what is
// left, a count below 0 takes none.
void writeAreas(JsonWriter& json, const CBrenvoxDoc& document,
                const std::vector<GroupEntry>& groups) {
    json.beginObject();
    json.key("rectangles");
    json.beginArray();
    for (const DRect& rectangle : document.rectangles())
        writeCoordinates(json, {rectangle.left, rectangle.top, rectangle.right, rectangle.bottom});
    json.endArray();
    json.key("lines");
    json.beginArray();
    const std::vector<DPoint>& points = document.linePoints();
    std::size_t next = 0;
    for (const int32_t count : document.linePointCounts()) {
        // The count is raised to 0 before the cast, since a negative one would become huge. As
        // `next` never passes the number of points, the subtraction cannot wrap. Counts 3, -1 and
        // 5 over 6 points take 3, 0 and 3.
        const std::size_t taken =
            std::min(static_cast<std::size_t>(std::max(count, 0)), points.size() - next);
        json.beginArray();
        for (std::size_t i = next; i < next + taken; ++i)
            writeCoordinates(json, {points[i].x, points[i].y});
        json.endArray();
        // Advances by what was taken, not by the stored count, so the next line starts at the
        // first unused point.
        next += taken;
    }
    json.endArray();
    json.key("groups");
    json.beginArray();
    for (const auto& [block, group] : groups) {
        json.beginArray();
        json.value(block);
        json.value(group);
        json.endArray();
    }
    json.endArray();
    json.endObject();
}

} // namespace

void writeDocumentJson(JsonWriter& json, const CBrenvoxDoc& document) {
    const WorkingDrawing& drawing = document.workingDrawing();
    json.beginObject();
    json.field("kind", static_cast<int32_t>(document.kind()));
    json.field("resolution", document.resolution());
    json.field("width", document.width());
    json.field("height", document.height());
    json.field("scaleDivisor", document.scaleDivisor());
    json.field("dataCoordinatePosition", document.dataCoordinatePosition());
    if (document.kind() == DocumentKind::Vector) {
        json.key("pens");
        writePenList(json, drawing.workingPenList());
        json.key("layers");
        writeLayers(json, drawing.workingLayers());
    }
    // The table is held by pointer and may be absent, in which case the key is left out rather
    // than written as null.
    if (document.kind() != DocumentKind::Empty && document.params()) {
        json.key("params");
        writeParams(json, *document.params());
    }
    if (document.kind() == DocumentKind::Bitmap) {
        if (document.picture()) {
            json.key("picture");
            writePicture(json, *document.picture(), document.pixels());
        }
        // Areas are written even when the bitmap document has no picture.
        json.key("areas");
        writeAreas(json, document, drawing.workingGroups());
    }
    json.endObject();
    // Nothing is flushed here: with a stream, the caller learns of a failed write from the
    // writer's finish().
    json.newline();
}

} // namespace brenvox::cli
