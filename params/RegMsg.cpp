// Creating, reading and saving RegMsg.
#include "RegMsg.h"

#include "model/Ring.h"
#include "platform/ByteOrder.h"
#include "platform/WholeFile.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace brenvox {

namespace {

using namespace regmsg;

// The slots of a pen record and the record field each one holds.
template <class Visit>
void forEachPenSlot(Visit&& visit) {
    // Saving and loading both go through this one mapping, so a field is read back from the slot
    // it was written to. The slot number fixes the byte position: slot 5 of pen 2 lies at 128 * 2
    // + 8 * 5 = 296. Renumbering a slot would make existing files load into the wrong fields.
    visit(0, &EngraveParamRecord::workMode);
    visit(1, &EngraveParamRecord::sweepDirection);
    visit(2, &EngraveParamRecord::outlineSpeed);
    visit(3, &EngraveParamRecord::sweepSpeed);
    visit(4, &EngraveParamRecord::sweepIncline);
    visit(5, &EngraveParamRecord::scanPrecision);
    visit(6, &EngraveParamRecord::maxDepth);
    visit(7, &EngraveParamRecord::minDepth);
    visit(8, &EngraveParamRecord::compensation);
    visit(9, &EngraveParamRecord::dotting);
    visit(10, &EngraveParamRecord::dotTime);
    visit(11, &EngraveParamRecord::dotRange);
    visit(12, &EngraveParamRecord::halftone);
    visit(13, &EngraveParamRecord::halftoneShape);
    visit(14, &EngraveParamRecord::halftoneSize);
    visit(15, &EngraveParamRecord::halftoneSpacing);
}

// The span borrows the array's memory, so it must not be used after the array is resized or
// destroyed.
std::span<const std::byte> view(const QByteArray& bytes) {
    return std::as_bytes(std::span(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// Grows the buffer with zero bytes to at least `size` bytes.
void extendTo(QByteArray& bytes, qsizetype size) {
    if (bytes.size() < size)
        bytes.append(size - bytes.size(), '\0');
}

// Puts a value at the start of the slot at `offset` and zero filler after it.
template <class T>
void writeSlot(QByteArray& bytes, qsizetype offset, const T& value) {
    // Stops the build if a field type is wide enough to spill into the next slot.
    static_assert(sizeof(T) <= slotSize);
    extendTo(bytes, offset + slotSize);
    // Clearing all eight bytes first removes what an existing file held behind a narrower value; a
    // uint8_t is followed by seven zeros.
    std::memset(bytes.data() + offset, 0, slotSize);
    // Taken only after extendTo, because growing the array can move its data.
    std::span<std::byte> out =
        std::as_writable_bytes(std::span(bytes.data(), static_cast<std::size_t>(bytes.size())));
    platform::writeLe(out, static_cast<std::size_t>(offset), value);
}

void writePenRecords(QByteArray& bytes, const EngraveParamTable& table) {
    for (int pen = 0; pen < engraveParamCount; ++pen) {
        const EngraveParamRecord& record = table[pen];
        forEachPenSlot([&](int slot, auto member) {
            writeSlot(bytes, penRecordSize * pen + slotSize * slot, record.*member);
        });
    }
}

// The name as a colour record can hold it: at most 254 bytes, cut before a double-byte
// character that would not fit whole.
QByteArray fittingName(const QByteArray& name) {
    // One of the 255 bytes is kept for the ending zero.
    const qsizetype limit = colourNameSize - 1;
    if (name.size() <= limit)
        return name;
    qsizetype cut = 0;
    while (cut < name.size()) {
        const auto lead = static_cast<unsigned char>(name[cut]);
        // The walk starts at the front because a trail byte can also lie in the lead range, so the
        // bytes at the cut alone would not show where a character begins. With 253 single bytes
        // followed by a double-byte character, 253 + 2 exceeds 254 and the name is cut to 253. A
        // lead byte with nothing after it counts as one byte.
        const qsizetype width = lead >= 0x81 && lead <= 0xFE && cut + 1 < name.size() ? 2 : 1;
        if (cut + width > limit)
            break;
        cut += width;
    }
    return name.left(cut);
}

// Writes colour and name of pen 0 to 8; the name field after the name's zero byte keeps its
// bytes.
void writeColourRecord(QByteArray& bytes, int pen, uint32_t colour, const QByteArray& name) {
    const qsizetype base = colourRecordOffset(pen);
    // Red is the low byte of the colour: 0x332211 is stored as 0x11, 0x22 and 0x33 in three slots.
    writeSlot(bytes, base, static_cast<int32_t>(colour & 0xFF));
    writeSlot(bytes, base + slotSize, static_cast<int32_t>((colour >> 8) & 0xFF));
    writeSlot(bytes, base + 2 * slotSize, static_cast<int32_t>((colour >> 16) & 0xFF));
    const QByteArray text = fittingName(name);
    // The three channel slots end where the name begins, so room for the name and its zero must be
    // made before copying. The longest name ends at 24 + 254 + 1 = 279, exactly the record size,
    // and so stays out of the next pen's record.
    extendTo(bytes, base + colourNameOffset + text.size() + 1);
    std::memcpy(bytes.data() + base + colourNameOffset, text.constData(), text.size());
    bytes[base + colourNameOffset + text.size()] = '\0';
}

} // namespace

EngraveParamTable regMsgCreationTable() {
    EngraveParamTable table;
    for (EngraveParamRecord& record : table) {
        // Just these three fields are assigned. The others keep what constructing the table gives
        // them, so changing those defaults also changes the contents of a new RegMsg.
        record.workMode = penOutline;
        record.sweepDirection = 1;
        record.scanPrecision = 1000;
    }
    return table;
}

void createOrVerifyRegMsg(const std::string& path, const QByteArray& unnamedName) {
    QByteArray bytes;
    // A missing file goes on with an empty buffer and a wrong-sized one with its old bytes; from
    // there both are completed by the same code.
    switch (platform::probeFile(path, platform::FileAccess::ReadWrite)) {
    case platform::FileProbe::Unavailable:
        return;
    case platform::FileProbe::Missing:
        break;
    case platform::FileProbe::Opened: {
        // One byte beyond the right length is enough to tell a longer file from an exact one
        // without reading all of it.
        std::optional<QByteArray> existing =
            platform::readWholeFile(path, platform::FileAccess::ReadWrite, fileLength + 1);
        if (!existing)
            return;
        if (existing->size() == fileLength)
            return;
        bytes = std::move(*existing);
        // Matters only for a file that was too long; a short one is filled up by extendTo below.
        bytes.truncate(fileLength);
        break;
    }
    }
    extendTo(bytes, fileLength);
    writePenRecords(bytes, regMsgCreationTable());
    // Starts at pen 1, so in a newly created file the record of pen 0 stays all zero, which reads
    // as black with an empty name.
    for (int pen = 1; pen < colouredPens; ++pen)
        writeColourRecord(bytes, pen, 0, unnamedName);
    writeSlot(bytes, positionBlock, static_cast<uint8_t>(defaultDataCoordinatePosition));
    for (int slot = 1; slot < 4; ++slot)
        writeSlot(bytes, positionBlock + slotSize * slot, uint8_t{0});
    const int32_t reserved[4] = {1000, 1200, 0, 0};
    for (int slot = 0; slot < 4; ++slot)
        writeSlot(bytes, reservedBlock + slotSize * slot, reserved[slot]);
    platform::replaceFile(path, bytes);
}

DataCoordinatePosition readDataCoordinatePosition(const std::string& path) {
    // Reading can stop right after the position byte, the last one needed here.
    const std::optional<QByteArray> bytes =
        platform::readWholeFile(path, platform::FileAccess::Read, positionBlock + 1);
    if (!bytes)
        return defaultDataCoordinatePosition;
    const std::optional<uint8_t> position = platform::readLe<uint8_t>(view(*bytes), positionBlock);
    if (!position || !validDataCoordinatePosition(*position))
        return defaultDataCoordinatePosition;
    return *position;
}

bool loadPenTable(const std::string& path, EngraveParamTable& table) {
    const std::optional<QByteArray> bytes = platform::readWholeFile(
        path, platform::FileAccess::Read, penRecordSize * engraveParamCount);
    if (!bytes)
        return false;
    for (int pen = 0; pen < engraveParamCount; ++pen) {
        EngraveParamRecord& record = table[pen];
        forEachPenSlot([&](int slot, auto member) {
            using Field = std::remove_reference_t<decltype(record.*member)>;
            const auto offset = static_cast<std::size_t>(penRecordSize * pen + slotSize * slot);
            // A slot beyond the end gives no value and the field is left alone, yet the function
            // still returns true. A 200-byte file fills pen 0 and slots 0 to 8 of pen 1; slot 9
            // would start at 128 + 72 = 200.
            if (const std::optional<Field> value = platform::readLe<Field>(view(*bytes), offset))
                record.*member = *value;
        });
    }
    return true;
}

std::optional<std::vector<PenListEntry>>
buildPenList(const std::string& path, const PenLayer* layers, const QByteArray& unnamedName) {
    std::optional<QByteArray> bytes =
        platform::readWholeFile(path, platform::FileAccess::Read, colourRecordOffset(colouredPens));
    if (!bytes)
        return std::nullopt;
    // After this padding the pointer arithmetic on the name below stays inside the buffer for
    // every coloured pen, however short the file was.
    extendTo(*bytes, colourRecordOffset(colouredPens));
    std::vector<PenListEntry> penList;
    int32_t order = 0;
    for (const PenLayer& layer : ringOf(layers)) {
        PenListEntry entry;
        entry.pen = layer.pen;
        entry.order = ++order;
        if (layer.pen < colouredPens) {
            const auto base = static_cast<std::size_t>(colourRecordOffset(layer.pen));
            // Each channel keeps its low byte, so a stray value cannot spill into its neighbour.
            const auto channel = [&](int slot) {
                return static_cast<uint32_t>(
                           platform::readLe<int32_t>(view(*bytes), base + slotSize * slot)
                               .value_or(0)) &
                       0xFF;
            };
            // Reverses the split made by writeColourRecord.
            entry.colour = channel(0) | channel(1) << 8 | channel(2) << 16;
            const char* name = bytes->constData() + base + colourNameOffset;
            // The length limit ends a name that has no zero byte at the edge of its field. For pen
            // 8 that edge is 61953 + 24 + 255 = 62232, the padded length.
            entry.name.assign(name, strnlen(name, colourNameSize));
        } else {
            entry.colour = 0;
            entry.name = unnamedName.toStdString();
        }
        penList.push_back(std::move(entry));
    }
    return penList;
}

bool savePenTable(const std::string& path, const EngraveParamTable& table,
                  const std::vector<PenListEntry>& penList) {
    // Requiring an opened file means that saving does not create a RegMsg where there is none.
    if (platform::probeFile(path, platform::FileAccess::Write) != platform::FileProbe::Opened)
        return false;
    // Read without a length limit, unlike the other readers, because these bytes become the new
    // file and a limit would drop its tail.
    std::optional<QByteArray> bytes =
        platform::readWholeFile(path, platform::FileAccess::ReadWrite);
    if (!bytes)
        return false;
    // This length ends among the colour records; writeColourRecord grows the buffer further when a
    // later pen, such as pen 8 at 61953, needs it.
    extendTo(*bytes, saveMinimumSize);
    writePenRecords(*bytes, table);
    for (const PenListEntry& entry : penList) {
        if (entry.pen >= 0 && entry.pen < colouredPens)
            writeColourRecord(*bytes, entry.pen, entry.colour,
                              QByteArray::fromStdString(entry.name));
    }
    return platform::replaceFile(path, *bytes);
}

} // namespace brenvox
