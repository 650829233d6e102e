// The appendices of .carve documents.
#include "CarveFile.h"

#include "platform/ByteOrder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brenvox {

namespace {

using platform::readLe;

// Builds and parses the binary data stored behind a drawing's plot text or a picture's BMP bytes.
// Both writers append fields to one growing byte vector, so the order of their calls is the file
// layout. The vector reader works from the end: the last eight bytes give the pen count and the
// table position, and the rest is located from these. The bitmap reader walks forward from the
// picture size through blocks of fixed size. A layout change therefore has to be made in a writer
// and its reader together.
void putBytes(std::vector<uint8_t>& out, const void* data, std::size_t size) {
    // Grown and copied rather than inserted: GCC 12 misreads a range insert into a freshly
    // reserved vector as an overflow at -O2 and above.
    const std::size_t at = out.size();
    out.resize(at + size);
    if (size > 0)
        std::memcpy(out.data() + at, data, size);
}

template <class T>
void put(std::vector<uint8_t>& out, const T& value) {
    // The value goes out as its bytes in memory, which matches the little-endian readers on a
    // little-endian host.
    static_assert(std::is_trivially_copyable_v<T>);
    putBytes(out, &value, sizeof value);
}

void putZeros(std::vector<uint8_t>& out, std::size_t count) {
    out.insert(out.end(), count, 0);
}

// Copies as many whole records as the bytes from `offset` hold, at most `records.size()`;
// returns how many.
std::size_t readRecords(std::span<const uint8_t> file, std::size_t offset,
                        std::span<EngraveParamRecord> records) {
    // This test also keeps the unsigned subtraction below from wrapping.
    if (offset >= file.size())
        return 0;
    // Integer division drops a partial record: 200 remaining bytes hold two records of 88, and the
    // last 24 are ignored. Records not reached keep their previous contents.
    const std::size_t available =
        std::min(records.size(), (file.size() - offset) / sizeof(EngraveParamRecord));
    std::memcpy(records.data(), file.data() + offset, available * sizeof(EngraveParamRecord));
    return available;
}

// The largest resolution accepted from a file; plot units are never finer than this.
constexpr double maxStoredResolution = 1.0e6;

} // namespace

std::vector<uint8_t> vectorAppendix(double resolution, const EngraveParamTable& table,
                                    std::span<const PenListEntry> pens, int64_t plotTextLength) {
    std::vector<uint8_t> out;
    out.reserve(4 + sizeof table + pens.size() * carvePenRecordSize + 8);
    put(out, static_cast<float>(resolution));
    putBytes(out, table.data(), sizeof table);
    for (const PenListEntry& pen : pens) {
        // The mask clears the top byte, so the fourth stored byte is 0.
        put(out, static_cast<uint32_t>(pen.colour & 0x00FFFFFFu));
        put(out, pen.pen);
        put(out, pen.order);
        // Zero-filled so that short names are padded. A name of ten bytes or more fills the field
        // and is stored without a terminator.
        char name[carvePenNameSize] = {};
        std::memcpy(name, pen.name.data(), std::min(pen.name.size(), carvePenNameSize));
        putBytes(out, name, sizeof name);
    }
    put(out, static_cast<int32_t>(pens.size()));
    // The table follows the four resolution bytes: a plot text of 100 bytes puts the resolution at
    // 100 and the table at 104.
    put(out, static_cast<int32_t>(std::clamp<int64_t>(plotTextLength + 4, INT32_MIN, INT32_MAX)));
    return out;
}

std::optional<VectorAppendix> readVectorAppendix(std::span<const uint8_t> tail,
                                                 EngraveParamTable& table, std::size_t tailStart) {
    // The unchecked dereferences of the two trailing numbers rely on this minimum length.
    if (tail.size() < 8)
        return std::nullopt;
    const int32_t tablePosition = *readLe<int32_t>(tail, tail.size() - 4);
    const int32_t penCount = *readLe<int32_t>(tail, tail.size() - 8);
    // The resolution before the table must lie within the bytes at hand.
    if (tablePosition < 4 || static_cast<std::size_t>(tablePosition) - 4 < tailStart ||
        static_cast<std::size_t>(tablePosition) - tailStart > tail.size() - 8)
        return std::nullopt;
    // From a file offset to an index into the tail: table position 1104 with tailStart 1000 gives
    // 104. The checks above guarantee at least 4 and at most tail.size() - 8, so the resolution
    // read at position - 4 stays in range.
    const auto position = static_cast<std::size_t>(tablePosition) - tailStart;

    VectorAppendix appendix;
    const float stored = *readLe<float>(tail, position - 4);
    if (std::isfinite(stored) && stored > 0.0f && stored <= maxStoredResolution)
        appendix.resolution = stored;

    // The two trailing numbers are never part of the table, however short the tail.
    readRecords(tail.first(tail.size() - 8), position, table);

    // Pen records lie between the table and the two trailing numbers; a count the file cannot
    // hold is cut to the records really there.
    const std::size_t penStart = position + sizeof(EngraveParamTable);
    const std::size_t penEnd = tail.size() - 8;
    // A table cut short can put penStart beyond penEnd; comparing first avoids an unsigned wrap.
    const std::size_t available = penStart < penEnd ? (penEnd - penStart) / carvePenRecordSize : 0;
    // A negative count becomes 0 before the conversion to an unsigned type, where it would turn
    // huge. With 50 bytes available, a stored count of 5 gives 50 / 22 = 2 entries.
    const std::size_t count = std::min<std::size_t>(std::max(penCount, 0), available);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = penStart + i * carvePenRecordSize;
        PenListEntry pen;
        pen.colour = *readLe<uint32_t>(tail, at);
        pen.pen = *readLe<int32_t>(tail, at + 4);
        pen.order = *readLe<int32_t>(tail, at + 8);
        const auto* name = reinterpret_cast<const char*>(tail.data() + at + 12);
        // The length limit matters because a full-width name has no terminator within its record.
        pen.name.assign(name, strnlen(name, carvePenNameSize));
        appendix.pens.push_back(std::move(pen));
    }
    return appendix;
}

// Lets a caller fetch just the file's end first, then load the bytes from the returned offset and
// pass that offset as tailStart. The offset is not compared with the file's length here.
std::optional<std::size_t> vectorAppendixStart(std::span<const uint8_t> lastEight) {
    if (lastEight.size() < 8)
        return std::nullopt;
    const int32_t tablePosition = *readLe<int32_t>(lastEight, lastEight.size() - 4);
    if (tablePosition < 4)
        return std::nullopt;
    return static_cast<std::size_t>(tablePosition) - 4;
}

std::vector<uint8_t> bitmapAppendix(const EngraveParamTable& table, const BitmapAreas& areas) {
    std::vector<uint8_t> out;
    out.reserve(carveBitmapAppendixFixedSize + areas.linePoints.size() * 24);
    putBytes(out, table.data(), carveBitmapRecords * sizeof(EngraveParamRecord));

    const std::size_t groups = std::min(areas.groups.size(), carveBitmapRecords);
    for (std::size_t i = 0; i < groups; ++i) {
        put(out, areas.groups[i].first);
        put(out, areas.groups[i].second);
    }
    // Padding keeps the next block at its fixed offset: three groups leave 253 * 8 = 2024 zero
    // bytes.
    putZeros(out, (carveBitmapRecords - groups) * 8);

    const std::size_t rectangles = std::min(areas.rectangles.size(), carveBitmapRecords);
    for (std::size_t i = 0; i < rectangles; ++i) {
        const DRect& r = areas.rectangles[i];
        putZeros(out, 8);
        for (double value : {r.left, r.top, r.right, r.bottom})
            put(out, value);
    }
    putZeros(out, (carveBitmapRecords - rectangles) * 40);

    const std::size_t counts = std::min(areas.linePointCounts.size(), carveBitmapRecords);
    for (std::size_t i = 0; i < counts; ++i)
        put(out, areas.linePointCounts[i]);
    putZeros(out, (carveBitmapRecords - counts) * 4);

    // No total is stored for the points; the reader derives it from the bytes left, so nothing may
    // be written after them.
    for (const DPoint& point : areas.linePoints) {
        putZeros(out, 8);
        put(out, point.x);
        put(out, point.y);
    }
    return out;
}

void readBitmapAppendix(std::span<const uint8_t> file, int64_t pictureSize,
                        EngraveParamTable& table, BitmapAreas& areas) {
    // Cleared before the size check, so a picture without an appendix ends with empty lists and an
    // untouched table.
    areas = BitmapAreas{};
    if (pictureSize < 0 || static_cast<uint64_t>(pictureSize) >= file.size())
        return;
    std::size_t at = static_cast<std::size_t>(pictureSize);

    readRecords(file, at, std::span(table).first(carveBitmapRecords));
    // Advances by the full block even if fewer records were read; in a truncated file the later
    // reads then yield nothing and their loops stop.
    at += carveBitmapRecords * sizeof(EngraveParamRecord);

    for (std::size_t i = 0; i < carveBitmapRecords; ++i) {
        const auto block = readLe<int32_t>(file, at + i * 8);
        const auto group = readLe<int32_t>(file, at + i * 8 + 4);
        if (!block || !group || *block == 0)
            break;
        areas.groups.emplace_back(*block, *group);
    }
    at += carveBitmapRecords * 8;

    for (std::size_t i = 0; i < carveBitmapRecords; ++i) {
        const std::size_t record = at + i * 40;
        // The last field is read first: if it lies inside the file, the three before it do too and
        // can be dereferenced unchecked.
        const auto bottom = readLe<double>(file, record + 32);
        if (!bottom)
            break;
        const DRect rectangle{*readLe<double>(file, record + 8), *readLe<double>(file, record + 16),
                              *readLe<double>(file, record + 24), *bottom};
        if (rectangle.isEmpty())
            break;
        areas.rectangles.push_back(rectangle);
    }
    at += carveBitmapRecords * 40;

    for (std::size_t i = 0; i < carveBitmapRecords; ++i) {
        const auto count = readLe<int32_t>(file, at + i * 4);
        if (!count || *count == 0)
            break;
        areas.linePointCounts.push_back(*count);
    }
    at += carveBitmapRecords * 4;

    // In a truncated file the fixed blocks may reach past the end, and the subtraction below would
    // wrap.
    if (at >= file.size())
        return;
    const std::size_t points = (file.size() - at) / 24;
    areas.linePoints.reserve(points);
    for (std::size_t i = 0; i < points; ++i) {
        const std::size_t record = at + i * 24;
        areas.linePoints.push_back(
            {*readLe<double>(file, record + 8), *readLe<double>(file, record + 16)});
    }
}

} // namespace brenvox
