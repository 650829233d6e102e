// What the DXF parser keeps of a file: tables, blocks and entities, before any expansion.
#pragma once

#include "Geometry.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace plodrex {

// Colour indices as the file writes them: 0 is BYBLOCK, 256 BYLAYER, 1 to 255 real colours.
constexpr int colourByBlock = 0;
constexpr int colourByLayer = 256;

struct LayerDef {
    std::string name;
    int colour = 7; // 1 to 255
    bool on = true; // false when switched off (negative colour) or frozen
    std::string lineType = "CONTINUOUS";
};

struct LineTypeDef {
    std::string name;
    std::vector<double> elements;  // file units, signed as the file gives them
    std::vector<int> complexFlags; // code 74 of each element, 0 when absent
};

enum class EntityKind {
    Point,
    Line,
    Polyline,   // LWPOLYLINE or 2D POLYLINE: vertices with bulges, in OCS
    Polyline3d, // 3D POLYLINE: world vertices, no bulges
    Arc,
    Circle,
    Ellipse,
    Spline,
    Insert, // INSERT and the block of ACAD_TABLE
    Text,   // TEXT and ATTRIB
    MText,
    Face,      // 3DFACE
    Solid,     // SOLID and TRACE, four corners in OCS
    Hatch,     // boundary loops already flattened, in OCS
    Dimension, // its block name in `name`
    Leader,
};

// One entity. Which fields are used depends on the kind; all coordinates in file units.
struct Entity {
    EntityKind kind = EntityKind::Point;
    int layer = 0; // index into the parsed layers
    int colour = colourByLayer;
    int lineType = -1; // index into the interned line-type names; -1 BYLAYER
    uint32_t handle = 0;
    Affine ocs; // OCS to world (projected onto the xy plane)

    std::vector<Vec2> points; // vertices, corners, control points
    std::vector<double> bulges;
    std::vector<std::vector<Vec2>> loops; // hatch boundaries
    bool closed = false;
    uint8_t faceHidden = 0; // 3DFACE invisible-edge bits

    Vec2 centre;
    Vec2 axis;  // ellipse: major axis; mtext: x direction (zero when absent)
    Vec2 minor; // ellipse: minor axis, a quarter turn from the major one either way
    double radius = 0.0;
    double ratio = 1.0;
    double start = 0.0; // radians
    double end = 0.0;

    // Insert and dimension: the block's name and its index in the model (-1 when missing)
    std::string name;
    int block = -1;
    Vec2 scale{1.0, 1.0};
    double rotation = 0.0; // radians
    int columns = 1;
    int rows = 1;
    double columnSpacing = 0.0;
    double rowSpacing = 0.0;

    // Text
    std::string text;
    Vec2 alignPoint;
    bool hasAlignPoint = false;
    double height = 0.0;
    double widthFactor = 1.0;
    double oblique = 0.0; // radians
    int horizontal = 0;   // TEXT 72, MTEXT attachment 1..9 in `attachment`
    int vertical = 0;
    int attachment = 1;
    double lineSpacing = 1.0;

    // Spline
    int degree = 3;
    std::vector<double> knots;
    std::vector<double> weights;
    std::vector<Vec2> fitPoints;
    bool hasStartTangent = false; // codes 12 and 22, the curve's direction at its start
    bool hasEndTangent = false;   // codes 13 and 23, at its end
    Vec2 startTangent;
    Vec2 endTangent;
};

struct BlockDef {
    std::string name;
    Vec2 base;
    std::vector<Entity> entities;
};

// The parsed file. Entities refer to layers and line-type names by index.
struct DxfModel {
    int insertUnits = 0;
    double ltScale = 1.0;
    int version = 0;
    Vec2 extentMin;
    Vec2 extentMax;
    std::string codePage; // $DWGCODEPAGE, e.g. "ANSI_1252"

    std::vector<LayerDef> layers;
    std::unordered_map<std::string, int> layerIndex; // upper-case name to index
    std::vector<LineTypeDef> lineTypes;
    std::vector<std::string> lineTypeNames; // interned entity line-type names
    std::unordered_map<std::string, int> lineTypeNameIndex;
    std::vector<BlockDef> blocks;
    std::unordered_map<std::string, int> blockIndex; // upper-case name to index
    std::vector<Entity> entities;                    // model space
    uint32_t notes = 0;
    std::size_t parsedElements = 0;
};

// Result of parsing, as the status word reports it.
enum class ParseResult { Ok, NotAscii, Syntax };

// Parses ASCII DXF text. Every count and index from the file is checked against what the file
// really holds; the number of entities and vertices kept is bounded by `elementBudget`.
ParseResult parseDxf(std::string_view bytes, DxfModel& model, std::size_t elementBudget);

// The millimetres per drawing unit of an $INSUNITS value (unitless and unknown count as mm).
double millimetresPerUnit(int insertUnits);

} // namespace plodrex
