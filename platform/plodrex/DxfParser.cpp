// ASCII DXF parsing: group-code pairs, sections, tables, blocks and entities into a DxfModel.
#include "DxfModel.h"

#include "Saturate.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace plodrex {

namespace {

// Limits that keep a hostile file from taking unbounded memory; each reached limit is noted.
constexpr std::size_t maxPairsPerRecord = 4'000'000;
constexpr std::size_t maxLineTypeElements = 64;
// spline() clamps the degree read from the file to between 1 and this value, so a stated degree of
// 50 becomes 11.
constexpr int maxSplineDegree = 11;

// The value is a view into the text handed to parseDxf, so a pair is cheap to copy but is valid
// only while that text lives.
struct Pair {
    int code = 0;
    std::string_view value;
};

// Returns a view into the same buffer without copying; text made only of blanks gives an empty
// view.
std::string_view trim(std::string_view text) {
    const char* spaces = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(spaces);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(spaces);
    return text.substr(first, last - first + 1);
}

// Only ASCII letters change, and bytes of other characters pass through untouched. Layer, line
// type and block names are looked up by this form, so "Wall" and "WALL" are one name, while
// accented letters still differ by case.
std::string upper(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

// Reads group-code/value line pairs. Lines end in "\n" or "\r\n".
class PairReader {
public:
    explicit PairReader(std::string_view bytes)
        : m_bytes(bytes) {}

    // The next pair, or false at the end of the text or at a code line that is no number
    // (then `failed()` is true).
    bool next(Pair& pair) {
        // Blank lines are skipped only where a code is expected. A blank value line is a real
        // empty value, and skipping it would shift all following codes and values by one line.
        std::string_view codeLine;
        // Blank lines between records are tolerated; a blank code line at the very end is the
        // end of the text.
        do {
            if (m_position >= m_bytes.size())
                return false;
            codeLine = trim(line());
        } while (codeLine.empty());
        int code = 0;
        // The whole trimmed line must be a number, so "10x" fails just as "ten" does. The range
        // test then rejects numbers that cannot be group codes, which catches a reader that has
        // slipped out of step with the pairs.
        const auto [end, error] =
            std::from_chars(codeLine.data(), codeLine.data() + codeLine.size(), code);
        if (error != std::errc() || end != codeLine.data() + codeLine.size() || code < -10 ||
            code > 1100) {
            // The flag is never cleared. Later calls may go on reading from the next line, but
            // run() still ends with Syntax once it is set.
            m_failed = true;
            return false;
        }
        pair.code = code;
        // The value keeps its leading and trailing blanks because they may matter in drawn text;
        // callers that want a name or number trim it themselves. If the text ends right after a
        // code line, the value is empty.
        std::string_view value = line();
        if (!value.empty() && value.back() == '\r')
            value.remove_suffix(1);
        pair.value = value;
        return true;
    }
    bool failed() const { return m_failed; }

private:
    // Returns the text up to the next line feed and moves past it. The last line may lack a line
    // feed, and then the position stops exactly at the size, which next() takes as the end.
    std::string_view line() {
        const std::size_t end = m_bytes.find('\n', m_position);
        std::string_view result;
        if (end == std::string_view::npos) {
            result = m_bytes.substr(m_position);
            m_position = m_bytes.size();
        } else {
            result = m_bytes.substr(m_position, end - m_position);
            m_position = end + 1;
        }
        return result;
    }

    std::string_view m_bytes;
    std::size_t m_position = 0;
    bool m_failed = false;
};

// A number value; `fallback` when the text is no finite number. A decimal comma is accepted
// where no point is written, as some writers use one.
double toReal(std::string_view text, double fallback = 0.0) {
    text = trim(text);
    // The length limit keeps the copy within the buffer: 64 characters plus the closing zero fill
    // its 65 bytes.
    if (text.empty() || text.size() > 64)
        return fallback;
    char buffer[65];
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    // The comma is replaced only if there is no point: "2,5" becomes 2.5, while "1.234,5" is left
    // as it is and reads as 1.234.
    if (!std::memchr(buffer, '.', text.size())) {
        if (char* comma = static_cast<char*>(std::memchr(buffer, ',', text.size())))
            *comma = '.';
    }
    // std::from_chars takes no leading plus sign, so it is stepped over here.
    const char* begin = buffer[0] == '+' ? buffer + 1 : buffer;
    double value = 0.0;
    const auto [end, error] = std::from_chars(begin, buffer + text.size(), value);
    // Trailing characters are tolerated, so "12.5mm" gives 12.5. A value out of range, an infinity
    // or a NaN gives the fallback, so callers get a finite number as long as their fallback is
    // finite.
    if (error != std::errc() || end == begin || !std::isfinite(value))
        return fallback;
    return value;
}

// Plain integers take the first path and are clamped to the int range. Text such as "70.0" or "+5"
// is not fully consumed there, so it goes through toReal and is then narrowed by saturate. Empty
// text ends up as the fallback.
int toInt(std::string_view text, int fallback = 0) {
    text = trim(text);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc() && end == text.data() + text.size())
        return static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
    const double real = toReal(text, fallback);
    return plodrex::saturate<int>(real);
}

// Takes an angle in degrees and returns it in radians, so 180 gives pi.
double degrees(double value) {
    return value * pi / 180.0;
}

// One record: the value of its code 0 as the type, and all pairs up to the next code 0 in file
// order. The lookups return the first pair with a code, so repeated codes such as polyline
// vertices need a loop over `pairs` instead.
class Record {
public:
    std::string_view type;
    std::vector<Pair> pairs;
    bool truncated = false;

    const Pair* find(int code) const {
        for (const Pair& pair : pairs) {
            if (pair.code == code)
                return &pair;
        }
        return nullptr;
    }
    double real(int code, double fallback = 0.0) const {
        const Pair* pair = find(code);
        return pair ? toReal(pair->value, fallback) : fallback;
    }
    int integer(int code, int fallback = 0) const {
        const Pair* pair = find(code);
        return pair ? toInt(pair->value, fallback) : fallback;
    }
    std::string_view text(int code) const {
        const Pair* pair = find(code);
        return pair ? pair->value : std::string_view();
    }
    // Relies on the DXF habit that a y code is its x code plus 10: point(11) reads 11 and 21. Each
    // coordinate falls back on its own, so a missing y does not discard the x.
    Vec2 point(int xCode, Vec2 fallback = {}) const {
        return {real(xCode, fallback.x), real(xCode + 10, fallback.y)};
    }
};

enum class Section { None, Header, Tables, Blocks, Entities, Other };

// Turns the stream of records into model entries in a single pass. run() tracks the section and
// block, entity() builds one entity per record, and container() decides whether it lands in the
// model or in the open block. Old-style polylines span several records, so their state is held in
// the m_sequence members until closeSequence(). References to blocks by name are resolved only
// after the last record.
class Parser {
public:
    Parser(std::string_view bytes, DxfModel& model, std::size_t budget)
        : m_reader(bytes)
        , m_model(model)
        , m_budget(budget) {}

    ParseResult run();

private:
    bool readRecord(Record& record);
    void header(const Record& record);
    void layer(const Record& record);
    void lineType(const Record& record);
    void entity(const Record& record);
    bool common(const Record& record, Entity& entity);
    bool spend(std::size_t elements);
    int layerFor(std::string_view name);
    int lineTypeFor(std::string_view name);
    std::vector<Entity>& container();
    void closeSequence();
    void hatch(const Record& record, Entity& entity);
    void spline(const Record& record, Entity& entity);

    PairReader m_reader;
    DxfModel& m_model;
    // The ceiling for the model's parsedElements, which spend() raises.
    std::size_t m_budget;
    // The code 0 pair that ended the previous record. It is also the start of the next one, so
    // readRecord() keeps it here for its next call.
    Pair m_lookahead;
    bool m_haveLookahead = false;
    Section m_section = Section::None;
    int m_block = -1; // index of the block being read, -1 outside blocks
    bool m_sawSection = false;

    // The POLYLINE whose VERTEX records are being read (index into container()), or -1.
    long m_sequence = -1;
    bool m_sequenceIsFaceMesh = false;
    bool m_sequenceSkip = false; // polygon mesh or an entity left out: its vertices are dropped
    // Vertices of the open face mesh in reading order; face records refer to them by 1-based
    // position.
    std::vector<Vec2> m_faceVertices;
    // Finished faces wait here until closeSequence(), so that the mesh's own index in container()
    // stays valid while its records are read.
    std::vector<Entity> m_faces;
};

// Grants a request whole or not at all: with a budget of 100 and 95 used, 5 is granted and 8 is
// refused. A refusal uses nothing up, so a smaller request may still succeed later. Call it before
// storing what it pays for.
bool Parser::spend(std::size_t elements) {
    if (m_model.parsedElements + elements > m_budget) {
        m_model.notes |= 2u; // PLODREX_NOTE_ELEMENT_LIMIT
        return false;
    }
    m_model.parsedElements += elements;
    return true;
}

// Returns false only when no further record can be started. A record cut short by the end of the
// text or by a bad code line is still returned with the pairs read so far. Its views point into
// the parsed text.
bool Parser::readRecord(Record& record) {
    // Skip to the next code 0.
    Pair pair;
    if (m_haveLookahead) {
        pair = m_lookahead;
        m_haveLookahead = false;
    } else if (!m_reader.next(pair)) {
        return false;
    }
    // Does nothing when a lookahead was taken, as that is a code 0 already. It matters for stray
    // pairs ahead of the first record.
    while (pair.code != 0) {
        if (!m_reader.next(pair))
            return false;
    }
    record.type = trim(pair.value);
    record.pairs.clear();
    record.truncated = false;
    // Returning before the pair loop means that junk after EOF cannot set the reader's failed flag
    // and spoil a good parse.
    if (record.type == "EOF")
        return true; // whatever follows the end is not read
    while (m_reader.next(pair)) {
        if (pair.code == 0) {
            m_lookahead = pair;
            m_haveLookahead = true;
            return true;
        }
        if (record.pairs.size() < maxPairsPerRecord)
            record.pairs.push_back(pair);
        else
            record.truncated = true;
    }
    return true;
}

ParseResult Parser::run() {
    Record record;
    while (readRecord(record)) {
        const std::string_view type = record.type;
        if (type == "EOF")
            break;
        if (type == "SECTION") {
            m_sawSection = true;
            // Has to run while m_block still names the container the open polyline was put in. The
            // same order is kept at ENDSEC, BLOCK and ENDBLK.
            closeSequence();
            const std::string name = upper(trim(record.text(2)));
            m_section = name == "HEADER"     ? Section::Header
                        : name == "TABLES"   ? Section::Tables
                        : name == "BLOCKS"   ? Section::Blocks
                        : name == "ENTITIES" ? Section::Entities
                                             : Section::Other;
            // Header variables are not records of their own: no code 0 stands between them, so
            // they all arrive as pairs of the SECTION record itself and are handled here at once.
            if (m_section == Section::Header)
                header(record);
            continue;
        }
        if (type == "ENDSEC") {
            closeSequence();
            m_section = Section::None;
            m_block = -1;
            continue;
        }
        switch (m_section) {
        case Section::Tables:
            if (type == "LAYER")
                layer(record);
            else if (type == "LTYPE")
                lineType(record);
            break;
        case Section::Blocks:
            if (type == "BLOCK") {
                closeSequence();
                std::string_view name = trim(record.text(2));
                // Code 3 repeats the block name, so it stands in when code 2 is missing or blank.
                if (name.empty())
                    name = trim(record.text(3));
                const std::string key = upper(name);
                // With no block open, the entities up to ENDBLK are skipped by the `m_block >= 0`
                // test below, rather than landing in another block.
                if (!spend(1)) {
                    m_block = -1;
                    break;
                }
                // A second definition of a name replaces the first, as the last one read wins
                // in the file's own block table.
                m_model.blocks.push_back(BlockDef{std::string(name), record.point(10), {}});
                m_block = static_cast<int>(m_model.blocks.size()) - 1;
                m_model.blockIndex[key] = m_block;
            } else if (type == "ENDBLK") {
                closeSequence();
                m_block = -1;
            } else if (m_block >= 0) {
                entity(record);
            }
            break;
        case Section::Entities:
            entity(record);
            break;
        default:
            break;
        }
    }
    // A text that stops in the middle of a face mesh still gets the faces collected so far.
    closeSequence();
    // Both checks come after the whole read, so on Syntax the model may already hold layers,
    // blocks and entities, with their block references not yet resolved.
    if (m_reader.failed())
        return ParseResult::Syntax;
    if (!m_sawSection)
        return ParseResult::Syntax;
    // Layer "0" exists in any successful result, even if neither a table nor an entity named it.
    if (m_model.layerIndex.find("0") == m_model.layerIndex.end())
        layerFor("0");
    // Done last because an insert may name a block that is defined further on, and because a
    // repeated definition changes what the name refers to. A name with no block gives -1.
    auto resolve = [this](std::vector<Entity>& entities) {
        for (Entity& entity : entities) {
            if (entity.kind != EntityKind::Insert && entity.kind != EntityKind::Dimension)
                continue;
            const auto found = m_model.blockIndex.find(upper(entity.name));
            entity.block = found == m_model.blockIndex.end() ? -1 : found->second;
        }
    };
    // Blocks are resolved as well as the top-level entities, since a block may contain inserts of
    // other blocks. Nothing here checks for blocks that contain themselves, so code that follows
    // these indices has to bound its own depth.
    resolve(m_model.entities);
    for (BlockDef& block : m_model.blocks)
        resolve(block.entities);
    return ParseResult::Ok;
}

// A code 9 pair names a variable and the pairs after it hold its values, so the last name is
// remembered. A point variable such as $EXTMIN spreads over codes 10 and 20 under one name.
void Parser::header(const Record& record) {
    std::string_view variable;
    for (const Pair& pair : record.pairs) {
        if (pair.code == 9) {
            variable = trim(pair.value);
            continue;
        }
        if (variable == "$INSUNITS" && pair.code == 70)
            m_model.insertUnits = toInt(pair.value);
        else if (variable == "$LTSCALE" && pair.code == 40)
            m_model.ltScale = toReal(pair.value, 1.0);
        else if (variable == "$ACADVER" && pair.code == 1) {
            const std::string_view version = trim(pair.value);
            // The two leading letters are dropped: "AC1015" gives 1015.
            if (version.size() > 2)
                m_model.version = std::clamp(toInt(version.substr(2)), 0, 99999);
        } else if (variable == "$DWGCODEPAGE" && pair.code == 3)
            m_model.codePage = upper(trim(pair.value)).substr(0, 32);
        else if (variable == "$EXTMIN" && (pair.code == 10 || pair.code == 20))
            (pair.code == 10 ? m_model.extentMin.x : m_model.extentMin.y) = toReal(pair.value);
        else if (variable == "$EXTMAX" && (pair.code == 10 || pair.code == 20))
            (pair.code == 10 ? m_model.extentMax.x : m_model.extentMax.y) = toReal(pair.value);
    }
    // Zero, negative and huge scales are replaced by 1.0, so later code can count on a positive
    // line type scale.
    if (!(m_model.ltScale > 0.0) || m_model.ltScale > 1e6)
        m_model.ltScale = 1.0;
}

// Finds a layer by name regardless of ASCII case, or appends one under the spelling met first.
// Layers are only ever appended, so an index stored in an entity stays valid. A blank name means
// layer "0".
int Parser::layerFor(std::string_view name) {
    const std::string_view trimmed = trim(name).empty() ? std::string_view("0") : trim(name);
    std::string key = upper(trimmed);
    const auto found = m_model.layerIndex.find(key);
    if (found != m_model.layerIndex.end())
        return found->second;
    LayerDef layer;
    layer.name = std::string(trimmed);
    m_model.layers.push_back(std::move(layer));
    const int index = static_cast<int>(m_model.layers.size()) - 1;
    m_model.layerIndex.emplace(std::move(key), index);
    return index;
}

// Returns an index into lineTypeNames, not into lineTypes, which lineType() fills from the table.
// The negative results stand for names that are no line type of their own: -1 for by layer (or
// blank) and -2 for by block.
int Parser::lineTypeFor(std::string_view name) {
    name = trim(name);
    const std::string key = upper(name);
    if (key.empty() || key == "BYLAYER")
        return -1;
    if (key == "BYBLOCK")
        return -2;
    const auto found = m_model.lineTypeNameIndex.find(key);
    if (found != m_model.lineTypeNameIndex.end())
        return found->second;
    m_model.lineTypeNames.emplace_back(name);
    const int index = static_cast<int>(m_model.lineTypeNames.size()) - 1;
    m_model.lineTypeNameIndex.emplace(key, index);
    return index;
}

void Parser::layer(const Record& record) {
    if (!spend(1))
        return;
    const int index = layerFor(record.text(2));
    // This reference holds only because nothing below adds a layer; a call to layerFor() in
    // between could move the vector's storage.
    LayerDef& layer = m_model.layers[static_cast<std::size_t>(index)];
    const int colour = record.integer(62, 7);
    const int flags = record.integer(70, 0);
    // A negative colour number marks a layer that is switched off, and flag bit 1 one that is
    // frozen; both count as not on. With colour -3 and flags 0 the layer is off but keeps colour
    // 3.
    layer.on = colour >= 0 && (flags & 1) == 0;
    // INT32_MIN has no positive counterpart in an int, so negating it would overflow; it is mapped
    // to 7 first.
    const int magnitude = colour < 0 ? (colour == INT32_MIN ? 7 : -colour) : colour;
    layer.colour = magnitude >= 1 && magnitude <= 255 ? magnitude : 7;
    const std::string_view type = trim(record.text(6));
    if (!type.empty())
        layer.lineType = std::string(type.substr(0, 255));
}

void Parser::lineType(const Record& record) {
    if (!spend(1))
        return;
    LineTypeDef type;
    type.name = std::string(trim(record.text(2)).substr(0, 255));
    for (const Pair& pair : record.pairs) {
        if (pair.code == 49) {
            // Leaving the loop, rather than skipping the element, also keeps the code 74 of a
            // dropped element from overwriting the flag of the last one kept.
            if (type.elements.size() >= maxLineTypeElements)
                break;
            type.elements.push_back(toReal(pair.value));
            type.complexFlags.push_back(0);
        } else if (pair.code == 74 && !type.complexFlags.empty()) {
            type.complexFlags.back() = toInt(pair.value);
        }
    }
    if (!type.name.empty())
        m_model.lineTypes.push_back(std::move(type));
}

// The reference is good only until the blocks list or this list grows, so state that outlives a
// record is kept as an index and looked up again.
std::vector<Entity>& Parser::container() {
    if (m_block >= 0)
        return m_model.blocks[static_cast<std::size_t>(m_block)].entities;
    return m_model.entities;
}

// Ends the open polyline, if there is one, and resets all sequence state. It is harmless to call
// when nothing is open, so callers do so at each boundary without checking.
void Parser::closeSequence() {
    // A skipped polyline may have an m_sequence that is no real index, but its mesh flag is false,
    // so nothing is erased for it.
    if (m_sequence >= 0 && m_sequenceIsFaceMesh) {
        // The polyline record itself stands for nothing; its faces were collected apart.
        std::vector<Entity>& list = container();
        if (static_cast<std::size_t>(m_sequence) < list.size())
            list.erase(list.begin() + m_sequence);
        for (Entity& face : m_faces)
            list.push_back(std::move(face));
    }
    m_sequence = -1;
    m_sequenceIsFaceMesh = false;
    m_sequenceSkip = false;
    m_faceVertices.clear();
    m_faces.clear();
}

// Reads the properties shared by all entity types and returns false if the entity is to be left
// out. Codes 210, 220 and 230 give the normal from which the object-to-world transform is built;
// types whose coordinates are already in world space reset that transform afterwards in entity().
bool Parser::common(const Record& record, Entity& entity) {
    Vec2 normalXY;
    double normalZ = 1.0;
    bool haveNormal = false;
    bool paperSpace = false;
    for (const Pair& pair : record.pairs) {
        switch (pair.code) {
        case 8:
            entity.layer = layerFor(pair.value);
            break;
        case 62: {
            const int colour = toInt(pair.value, colourByLayer);
            const int magnitude = colour < 0 ? (colour == INT32_MIN ? 7 : -colour) : colour;
            // Numbers up to 256 are kept by magnitude, so -5 becomes 5; larger ones count as by
            // layer.
            entity.colour = magnitude <= 256 ? magnitude : colourByLayer;
            break;
        }
        case 6:
            entity.lineType = lineTypeFor(pair.value);
            break;
        case 5: {
            const std::string_view handle = trim(pair.value);
            unsigned long long value = 0;
            const auto [end, error] =
                std::from_chars(handle.data(), handle.data() + handle.size(), value, 16);
            // Handles are hexadecimal, so "1F" gives 31. One that does not parse or does not fit
            // 32 bits becomes 0.
            entity.handle = error == std::errc() && value <= UINT32_MAX ? uint32_t(value) : 0;
            break;
        }
        case 60:
            if (toInt(pair.value) == 1)
                return false; // invisible
            break;
        case 67:
            paperSpace = toInt(pair.value) == 1;
            break;
        case 210:
            normalXY.x = toReal(pair.value);
            haveNormal = true;
            break;
        case 220:
            normalXY.y = toReal(pair.value);
            haveNormal = true;
            break;
        case 230:
            normalZ = toReal(pair.value, 1.0);
            haveNormal = true;
            break;
        default:
            break;
        }
    }
    // Decided after the loop because the pairs may come in any order. Inside a block the flag is
    // ignored, so block contents are kept whatever space they are marked for.
    if (paperSpace && m_block < 0)
        return false;
    if (record.find(8) == nullptr)
        entity.layer = layerFor("0");
    if (haveNormal) {
        // The elevation is the z of the first point, unless a code 38 states it outright, as
        // lightweight polylines do.
        double elevation = record.real(30);
        if (record.find(38))
            elevation = record.real(38);
        entity.ocs = objectToWorld(normalXY.x, normalXY.y, normalZ, elevation);
    }
    return true;
}

// Collects knots, weights, control points and fit points in file order. The counts stated in the
// record are not used, and the lists are not checked against each other here, so a user of the
// entity must compare their sizes.
void Parser::spline(const Record& record, Entity& entity) {
    const int flags = record.integer(70);
    entity.closed = (flags & 1) != 0;
    entity.degree = std::clamp(record.integer(71, 3), 1, maxSplineDegree);
    bool haveFitY = false;
    for (const Pair& pair : record.pairs) {
        switch (pair.code) {
        case 40:
            if (spend(1))
                entity.knots.push_back(toReal(pair.value));
            break;
        case 41:
            if (spend(1))
                entity.weights.push_back(toReal(pair.value, 1.0));
            break;
        case 10:
            if (spend(1))
                entity.points.push_back({toReal(pair.value), 0.0});
            break;
        case 20:
            if (!entity.points.empty())
                entity.points.back().y = toReal(pair.value);
            break;
        case 11:
            if (spend(1))
                entity.fitPoints.push_back({toReal(pair.value), 0.0});
            haveFitY = false;
            break;
        case 21:
            // Only the first code 21 after a code 11 sets the y of that fit point; a repeated one
            // is ignored.
            if (!entity.fitPoints.empty() && !haveFitY) {
                entity.fitPoints.back().y = toReal(pair.value);
                haveFitY = true;
            }
            break;
        case 12:
            // The flag depends on the x code alone. A code 22 without a 12 sets y but leaves the
            // tangent marked as absent.
            entity.startTangent.x = toReal(pair.value);
            entity.hasStartTangent = true;
            break;
        case 22:
            entity.startTangent.y = toReal(pair.value);
            break;
        case 13:
            entity.endTangent.x = toReal(pair.value);
            entity.hasEndTangent = true;
            break;
        case 23:
            entity.endTangent.y = toReal(pair.value);
            break;
        default:
            break;
        }
    }
}

// A hatch's boundary loops, flattened: polyline loops by their vertices (bulges ignored),
// edge loops by their line ends and sampled arcs and ellipses. The system never draws hatches,
// so the flattening is coarse.
void Parser::hatch(const Record& record, Entity& entity) {
    enum class State { Before, PolylineLoop, EdgeLoop, After };
    State state = State::Before;
    int edgeType = 0;
    bool inSplineEdge = false;
    std::vector<Vec2>* loop = nullptr;
    Vec2 centre, axis;
    double radius = 0.0, ratio = 1.0, startAngle = 0.0;
    bool ccw = true;
    bool pendingArc = false;
    double pendingEnd = 0.0;
    auto sampleArc = [&](double endAngle, bool elliptic) {
        double begin = startAngle, finish = endAngle;
        if (!ccw) {
            begin = -begin;
            finish = -finish;
        }
        // Brings the sweep into the range above 0 up to one full turn. From 350 to 10 degrees, the
        // difference of -340 becomes 20, and from 0 to 360 the remainder 0 becomes a whole turn
        // rather than an empty arc.
        double span = std::fmod(finish - begin, fullTurn);
        if (span <= 0.0)
            span += fullTurn;
        // The major axis turned by a quarter turn and scaled by the ratio; it is used only for
        // ellipses.
        const Vec2 minor = Vec2{-axis.y, axis.x} * ratio;
        constexpr int sampleSteps = 16;
        // Both ends are included, so an arc gives 17 points, each paid for on its own.
        for (int i = 0; i <= sampleSteps && loop; ++i) {
            double t = begin + span * i / sampleSteps;
            if (!ccw)
                t = -t;
            Vec2 p = elliptic ? centre + axis * std::cos(t) + minor * std::sin(t)
                              : centre + Vec2{std::cos(t), std::sin(t)} * radius;
            if (spend(1))
                loop->push_back(p);
        }
    };
    // An arc or ellipse edge is complete once its direction flag has been read, or when the
    // next edge or loop begins without one.
    auto flush = [&]() {
        if (pendingArc)
            sampleArc(pendingEnd, edgeType == 3);
        pendingArc = false;
    };
    for (const Pair& pair : record.pairs) {
        const int code = pair.code;
        // The flush has to come before edgeType changes, because it tells an ellipse from an arc
        // by that value. In a polyline loop code 72 is the bulge flag and starts no edge, hence
        // the test on the state.
        if (code == 92 || code == 97 || code == 75 || code == 98 ||
            (code == 72 && state == State::EdgeLoop))
            flush();
        if (code == 92) {
            if (!spend(1))
                return;
            entity.loops.emplace_back();
            // Adding a loop may move the others in memory, so the pointer is taken afresh for each
            // one and never kept across an emplace_back.
            loop = &entity.loops.back();
            // Bit 2 of the boundary flags marks a polyline loop; without it the loop is a list of
            // separate edges.
            state = (toInt(pair.value) & 2) ? State::PolylineLoop : State::EdgeLoop;
            inSplineEdge = false;
            continue;
        }
        if (code == 97 || code == 75 || code == 98) {
            // Not final: code 97 closes each boundary path in turn, and the next code 92 opens
            // another loop.
            state = State::After; // source handles, style and seed points follow the boundary
            continue;
        }
        if (!loop)
            continue;
        if (state == State::PolylineLoop) {
            if (code == 10 && spend(1))
                loop->push_back({toReal(pair.value), 0.0});
            else if (code == 20 && !loop->empty())
                loop->back().y = toReal(pair.value);
        } else if (state == State::EdgeLoop) {
            switch (code) {
            case 72:
                edgeType = toInt(pair.value);
                inSplineEdge = edgeType == 4;
                break;
            case 10:
                // Line starts and spline control points become vertices directly, while for arcs
                // and ellipses the same code is the centre. As lines store both ends, a square of
                // four joined edges gives eight vertices, with each corner twice.
                if (edgeType == 1 || inSplineEdge) {
                    if (spend(1))
                        loop->push_back({toReal(pair.value), 0.0});
                } else {
                    centre.x = toReal(pair.value);
                }
                break;
            case 20:
                if (edgeType == 1 || inSplineEdge) {
                    if (!loop->empty())
                        loop->back().y = toReal(pair.value);
                } else {
                    centre.y = toReal(pair.value);
                }
                break;
            case 11:
                if (edgeType == 1) {
                    if (spend(1))
                        loop->push_back({toReal(pair.value), 0.0});
                } else if (edgeType == 3) {
                    // For an ellipse, codes 11 and 21 are the end of the major axis relative to
                    // the centre, not a point on the boundary.
                    axis.x = toReal(pair.value);
                }
                break;
            case 21:
                if (edgeType == 1) {
                    if (!loop->empty())
                        loop->back().y = toReal(pair.value);
                } else if (edgeType == 3) {
                    axis.y = toReal(pair.value);
                }
                break;
            case 40:
                // Other edge types use code 40 too, such as spline knots, and those values are
                // ignored.
                if (edgeType == 2)
                    radius = toReal(pair.value);
                else if (edgeType == 3)
                    ratio = toReal(pair.value, 1.0);
                break;
            case 50:
                startAngle = degrees(toReal(pair.value));
                break;
            case 51:
                if (edgeType == 2 || edgeType == 3) {
                    radius = std::fabs(radius);
                    // The direction flag comes after the end angle, so the arc is only noted here,
                    // as counter-clockwise until code 73 says otherwise.
                    ccw = true;
                    pendingEnd = degrees(toReal(pair.value));
                    pendingArc = true;
                }
                break;
            case 73:
                // Without a pending arc, code 73 means something else, such as the closed flag of
                // a polyline or the rational flag of a spline edge, and must not draw anything.
                if (pendingArc) {
                    ccw = toInt(pair.value) != 0;
                    flush();
                }
                break;
            default:
                break;
            }
        }
    }
    // The last edge has no following code to complete it if its direction flag is missing.
    flush();
}

// Builds one entity from a record and appends it to container(). VERTEX and SEQEND act on the
// polyline opened earlier. An early return drops the entity, though its budget stays spent and
// layers it named stay in the model.
void Parser::entity(const Record& record) {
    const std::string type = upper(record.type);
    if (type == "VERTEX") {
        // Vertices with no polyline open are dropped, which includes those of a polyline that the
        // budget refused.
        if (m_sequence < 0 || m_sequenceSkip)
            return;
        const int flags = record.integer(70);
        if (flags & 16)
            return; // spline frame control point, not on the curve
        const Vec2 point = record.point(10);
        if (m_sequenceIsFaceMesh) {
            // In a face mesh, bit 128 alone marks a face record, while 128 and 64 together (192)
            // mark a vertex position. Both arrive as VERTEX records.
            if ((flags & 128) && !(flags & 64)) {
                Entity face;
                Entity& mesh = container()[static_cast<std::size_t>(m_sequence)];
                face.kind = EntityKind::Face;
                face.layer = mesh.layer;
                face.colour = mesh.colour;
                face.lineType = mesh.lineType;
                face.handle = mesh.handle;
                // Codes 71 to 74 hold up to four 1-based vertex numbers; zero ends the list and a
                // minus sign hides the edge that starts there. With 1, -2, 3 the face gets three
                // points and faceHidden is 2, that is bit 1.
                for (int i = 0; i < 4; ++i) {
                    const int index = record.integer(71 + i, 0);
                    if (index == 0)
                        break;
                    // Widened before negating so that the smallest int does not overflow.
                    const long long magnitude = index < 0 ? -static_cast<long long>(index) : index;
                    if (magnitude > static_cast<long long>(m_faceVertices.size()))
                        return; // an index beyond the vertices read: the face is left out
                    if (index < 0)
                        face.faceHidden |= static_cast<uint8_t>(1u << i);
                    face.points.push_back(m_faceVertices[static_cast<std::size_t>(magnitude - 1)]);
                }
                if (face.points.size() >= 2 && spend(face.points.size()))
                    m_faces.push_back(std::move(face));
            } else if (spend(1)) {
                m_faceVertices.push_back(point);
            }
            return;
        }
        Entity& polyline = container()[static_cast<std::size_t>(m_sequence)];
        if (!spend(1))
            return;
        polyline.points.push_back(point);
        // One bulge per point, 0 when the code is absent, so the two lists stay parallel.
        polyline.bulges.push_back(record.real(42));
        return;
    }
    if (type == "SEQEND") {
        closeSequence();
        return;
    }
    // Any record other than VERTEX or SEQEND ends an open polyline, so a missing SEQEND does no
    // harm. It must come before the new entity is appended, or the collected faces would land
    // after it.
    closeSequence();
    if (type == "ATTDEF")
        return; // attribute templates of a block are not drawn

    Entity entity;
    if (!spend(8)) // an entity record takes about eight units of memory
        return;
    if (!common(record, entity)) {
        if (type == "POLYLINE") {
            // Its vertices follow as records of their own and must not land elsewhere.
            m_sequence = 0;
            m_sequenceSkip = true;
        }
        return;
    }
    if (type == "POINT") {
        entity.kind = EntityKind::Point;
        entity.centre = record.point(10);
    } else if (type == "LINE") {
        entity.kind = EntityKind::Line;
        entity.points = {record.point(10), record.point(11)};
    } else if (type == "CIRCLE" || type == "ARC") {
        entity.kind = type == "ARC" ? EntityKind::Arc : EntityKind::Circle;
        entity.centre = record.point(10);
        entity.radius = record.real(40);
        entity.start = degrees(record.real(50));
        entity.end = degrees(record.real(51));
        // Written as a negated comparison so that it would turn away a NaN along with zero and
        // negative radii.
        if (!(entity.radius > 0.0))
            return;
    } else if (type == "ELLIPSE") {
        entity.kind = EntityKind::Ellipse;
        entity.centre = record.point(10);
        // The z of the major axis is needed although the result is flat, as it enters the cross
        // product below when the ellipse is tilted.
        const double mx = record.real(11), my = record.real(21), mz = record.real(31);
        double nx = record.real(210), ny = record.real(220), nz = record.real(230, 1.0);
        const double n = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (!(n > 0.0) || !std::isfinite(n)) {
            nx = ny = 0.0;
            nz = 1.0;
        } else {
            nx /= n;
            ny /= n;
            nz /= n;
        }
        // The ratio is minor to major, but files also hold ratios above 1, whose "minor" axis
        // is the longer one: the curve is the same c + major cos t + minor sin t either way.
        entity.ratio = record.real(40, 1.0);
        // The minor axis is the normal crossed with the major axis, scaled by the ratio.
        entity.axis = {mx, my};
        // With normal (0,0,1), major axis (4,0) and ratio 0.5, this gives (0,4) times 0.5, so a
        // minor axis of (0,2). A normal of (0,0,-1) gives (0,-2), which reverses the direction of
        // travel.
        entity.minor = Vec2{ny * mz - nz * my, nz * mx - nx * mz} * entity.ratio;
        // These are curve parameters already in radians, unlike the angles of ARC, so they are not
        // converted. Without them the ellipse is complete.
        entity.start = record.real(41, 0.0);
        entity.end = record.real(42, fullTurn);
        // Ellipse coordinates are in world space, and the normal has already been used for the
        // minor axis; keeping the transform from common() would apply it twice.
        entity.ocs = Affine();
        if (!(length(entity.axis) > 0.0))
            return;
    } else if (type == "LWPOLYLINE") {
        entity.kind = EntityKind::Polyline;
        entity.closed = (record.integer(70) & 1) != 0;
        for (const Pair& pair : record.pairs) {
            if (pair.code == 10) {
                // Once the budget is spent, the polyline is kept with the vertices read so far.
                if (!spend(1))
                    break;
                entity.points.push_back({toReal(pair.value), 0.0});
                // Each vertex starts with a bulge of 0, and a following code 42 replaces it, which
                // keeps points and bulges the same length.
                entity.bulges.push_back(0.0);
            } else if (pair.code == 20 && !entity.points.empty()) {
                entity.points.back().y = toReal(pair.value);
            } else if (pair.code == 42 && !entity.bulges.empty()) {
                entity.bulges.back() = toReal(pair.value);
            }
        }
    } else if (type == "POLYLINE") {
        const int flags = record.integer(70);
        entity.closed = (flags & 1) != 0;
        entity.kind = (flags & 8) ? EntityKind::Polyline3d : EntityKind::Polyline;
        if (entity.kind == EntityKind::Polyline3d)
            entity.ocs = Affine();
        std::vector<Entity>& list = container();
        // Appended before its vertices are known; the VERTEX records that follow fill it in
        // through m_sequence.
        list.push_back(std::move(entity));
        m_sequence = static_cast<long>(list.size()) - 1;
        m_sequenceIsFaceMesh = (flags & 64) != 0;
        m_sequenceSkip = (flags & 16) != 0 && !m_sequenceIsFaceMesh; // polygon meshes
        return;
    } else if (type == "SPLINE") {
        entity.kind = EntityKind::Spline;
        entity.ocs = Affine();
        spline(record, entity);
    } else if (type == "INSERT" || type == "ACAD_TABLE") {
        entity.kind = EntityKind::Insert;
        // Only the name is stored here; run() turns it into a block index at the end.
        entity.name = std::string(trim(record.text(2)));
        entity.centre = record.point(10);
        if (type == "INSERT") {
            entity.scale = {record.real(41, 1.0), record.real(42, 1.0)};
            entity.rotation = degrees(record.real(50));
            // Counts of zero or below are raised to 1, so an insert is placed at least once.
            entity.columns = std::max(1, record.integer(70, 1));
            entity.rows = std::max(1, record.integer(71, 1));
            entity.columnSpacing = record.real(44);
            entity.rowSpacing = record.real(45);
        } else {
            entity.ocs = Affine();
        }
    } else if (type == "TEXT" || type == "ATTRIB") {
        if (type == "ATTRIB" && (record.integer(70) & 1))
            return; // invisible attribute
        entity.kind = EntityKind::Text;
        entity.centre = record.point(10);
        entity.hasAlignPoint = record.find(11) != nullptr;
        // A missing coordinate is taken from the insertion point, so the align point has a value
        // even when hasAlignPoint is false.
        entity.alignPoint = record.point(11, entity.centre);
        entity.height = record.real(40, 1.0);
        entity.text = std::string(record.text(1));
        entity.rotation = degrees(record.real(50));
        entity.widthFactor = record.real(41, 1.0);
        entity.oblique = degrees(record.real(51));
        entity.horizontal = record.integer(72);
        // ATTRIB keeps the vertical alignment in code 74, as its code 73 is a field length; TEXT
        // keeps it in 73.
        entity.vertical = record.integer(type == "ATTRIB" ? 74 : 73);
    } else if (type == "MTEXT") {
        entity.kind = EntityKind::MText;
        entity.ocs = Affine();
        entity.centre = record.point(10);
        entity.height = record.real(40, 1.0);
        entity.attachment = std::clamp(record.integer(71, 1), 1, 9);
        entity.lineSpacing = record.real(44, 1.0);
        entity.rotation = degrees(record.real(50));
        if (record.find(11))
            entity.axis = record.point(11);
        // Long text is split into code 3 pieces, with the remainder in code 1. The pieces are
        // joined in file order and the code 1 part goes last.
        for (const Pair& pair : record.pairs) {
            if (pair.code == 3)
                entity.text.append(pair.value);
        }
        entity.text.append(record.text(1));
    } else if (type == "3DFACE") {
        entity.kind = EntityKind::Face;
        entity.ocs = Affine();
        entity.points = {record.point(10), record.point(11), record.point(12), record.point(13)};
        entity.faceHidden = static_cast<uint8_t>(record.integer(70) & 15);
    } else if (type == "SOLID" || type == "TRACE") {
        entity.kind = EntityKind::Solid;
        // The file stores the third and fourth corners crosswise, so 13 is taken before 12. With
        // (0,0), (1,0), (0,1), (1,1) in codes 10 to 13, the outline runs (0,0), (1,0), (1,1),
        // (0,1) rather than crossing itself.
        entity.points = {record.point(10), record.point(11), record.point(13), record.point(12)};
        entity.closed = true;
    } else if (type == "HATCH") {
        entity.kind = EntityKind::Hatch;
        hatch(record, entity);
    } else if (type == "DIMENSION") {
        entity.kind = EntityKind::Dimension;
        entity.ocs = Affine();
        // The name of the block that holds the dimension's drawn picture, resolved in run() just
        // as for an insert.
        entity.name = std::string(trim(record.text(2)));
    } else if (type == "LEADER") {
        entity.kind = EntityKind::Leader;
        entity.ocs = Affine();
        for (const Pair& pair : record.pairs) {
            if (pair.code == 10 && spend(1))
                entity.points.push_back({toReal(pair.value), 0.0});
            else if (pair.code == 20 && !entity.points.empty())
                entity.points.back().y = toReal(pair.value);
        }
    } else {
        return; // entities the system has no use for (rays, images, viewports, ...)
    }
    if (record.truncated)
        m_model.notes |= 2u;
    container().push_back(std::move(entity));
}

} // namespace

// Builds the plane transform for an entity's own coordinate system and drops the world z. For the
// normal (0,0,-1) the x axis is (-1,0) and the y axis (0,1), so the entity is mirrored in x. A
// zero or non-finite normal, or a non-finite elevation, gives a default Affine.
Affine objectToWorld(double nx, double ny, double nz, double elevation) {
    double n = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (!(n > 0.0) || !std::isfinite(n) || !std::isfinite(elevation))
        return Affine();
    nx /= n;
    ny /= n;
    nz /= n;
    // Arbitrary axis: the x axis is world y or world z crossed with the normal.
    double ax, ay, az;
    // Near the world z axis, the cross product of z with the normal would be almost zero, so world
    // y is used there. The limit of 1/64 is part of the DXF format: another value would turn
    // entities with slightly tilted normals.
    if (std::fabs(nx) < 1.0 / 64.0 && std::fabs(ny) < 1.0 / 64.0) {
        ax = nz; // (0,1,0) x N
        ay = 0.0;
        az = -nx;
    } else {
        ax = -ny; // (0,0,1) x N
        ay = nx;
        az = 0.0;
    }
    // Cannot be zero: in the first case nz is close to 1 or -1, and in the second nx or ny is at
    // least 1/64 in size.
    const double an = std::sqrt(ax * ax + ay * ay + az * az);
    ax /= an;
    ay /= an;
    az /= an;
    // y axis = N x X
    const double bx = ny * az - nz * ay;
    const double by = nz * ax - nx * az;
    Affine m;
    m.a = ax;
    m.b = ay;
    m.c = bx;
    m.d = by;
    // The elevation runs along the normal, so it shifts the flat result only when the normal is
    // tilted; for a normal along z both terms are zero.
    m.tx = elevation * nx;
    m.ty = elevation * ny;
    return m;
}

// Multiply a drawing length by the result to get millimetres: 2.5 with code 6 (metres) is 2500.
double millimetresPerUnit(int insertUnits) {
    switch (insertUnits) {
    case 1:
        return 25.4; // inches
    case 2:
        return 304.8; // feet
    case 3:
        return 1609344.0; // miles
    case 5:
        return 10.0; // centimetres
    case 6:
        return 1000.0; // metres
    case 7:
        return 1e6; // kilometres
    case 8:
        return 25.4e-6; // microinches
    case 9:
        return 0.0254; // mils
    case 10:
        return 914.4; // yards
    case 11:
        return 1e-7; // angstroms
    case 12:
        return 1e-6; // nanometres
    case 13:
        return 1e-3; // micrometres
    case 14:
        return 100.0; // decimetres
    default:
        return 1.0; // unitless, millimetres, and codes this library does not know
    }
}

// The text must outlive the call's parsing, as records hold views into it. The model is not
// cleared first, and elements already counted in its parsedElements use up part of the budget.
ParseResult parseDxf(std::string_view bytes, DxfModel& model, std::size_t elementBudget) {
    // The fixed first bytes of the binary form of DXF, which this reader does not read.
    static constexpr std::string_view binarySentinel = "AutoCAD Binary DXF";
    if (bytes.substr(0, binarySentinel.size()) == binarySentinel)
        return ParseResult::NotAscii;
    // A zero byte does not occur in ASCII DXF, so its presence marks other binary data, or text in
    // a two-byte encoding.
    if (bytes.find('\0') != std::string_view::npos)
        return ParseResult::NotAscii;
    Parser parser(bytes, model, elementBudget);
    return parser.run();
}

} // namespace plodrex
