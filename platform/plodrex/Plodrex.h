/* Plodrex, the DXF reader library: the C interface that the library and its callers share. */
#ifndef PLODREX_H
#define PLODREX_H

/*
 * A drawing is read by plodrexReadFile (or plodrexReadBuffer) and stays in the library until
 * plodrexRelease; every record below is owned by the library and valid until then. One drawing
 * is held at a time: reading another releases the previous one. The reading functions are not
 * meant to be called from several threads at once; plodrexOffsetPolygon keeps no state and may
 * be called from any thread at any time.
 *
 * Units and conventions of a read drawing:
 * - Lengths are millimetres (converted from the file's $INSUNITS; unitless files count as
 *   millimetres), coordinates are world coordinates with y up, as in the file.
 * - Arc angles (PlodrexArc) are radians measured clockwise from the +x axis, and an arc runs
 *   from its start angle to its end angle in that sense: the point at angle a is
 *   (cx + r cos a, cy - r sin a). The header's arcDirection is 0 for this convention.
 * - Ellipse parameters (PlodrexEllipse) are radians of the usual parametric form
 *   centre + major cos t + minor sin t, the minor axis a quarter turn counter-clockwise from the
 *   major axis when extrusionSign > 0 and clockwise when it is negative.
 * - Colours are DXF colour indices 0 to 255: BYLAYER is resolved to the layer's colour,
 *   BYBLOCK to the colour of the inserting block reference (0 outside any block).
 * - Line-type names are resolved likewise (BYLAYER to the layer's line type, BYBLOCK to the
 *   reference's); a name that is in no table, such as "CONTINUOUS", draws continuous.
 * - Counts of a figure group's arrays are 16-bit. A group with more entries of one kind than
 *   that holds continues in a block reference of the same name at the end of its references.
 *
 * Pointers take 8 bytes; every record's size and field offsets are fixed by the asserts at the
 * end of this header.
 */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define PLODREX_EXPORT __attribute__((visibility("default")))
#else
#define PLODREX_EXPORT
#endif

/* One vertex of a polyline: x and y, then values carried along unread (z, and for vertices of
 * bulged polylines nothing else). */
typedef struct PlodrexVertex {
    double x;
    double y;
    double z;
    double reserved[3];
} PlodrexVertex;

/* A point entity. */
typedef struct PlodrexPoint {
    double x;
    double y;
    double z;
    int32_t colour;
    int32_t reserved0;
    double reserved[2];
} PlodrexPoint;

/* A line given by its end coordinates (LINE entities). */
typedef struct PlodrexLine {
    double x1;
    double y1;
    double z1;
    double reserved1[3];
    double x2;
    double y2;
    double z2;
    double reserved2[3];
    const char* lineType;
    int32_t colour;
    int32_t reserved3[5];
} PlodrexLine;

/* A line given by two vertex records (the visible edges of 3DFACE entities). */
typedef struct PlodrexVertexLine {
    PlodrexVertex first;
    PlodrexVertex second;
    const char* lineType;
    int32_t colour;
    int32_t reserved[5];
} PlodrexVertexLine;

/* Bit 0 of PlodrexBulgedPolyline.flags: the polyline returns to its first vertex. */
#define PLODREX_POLYLINE_CLOSED 1

/* A polyline whose segments may be arcs (LWPOLYLINE, 2D POLYLINE): bulges[i] is the bulge of
 * the segment from vertex i to vertex i + 1 (tan of a quarter of its included angle, positive
 * counter-clockwise); for a closed polyline the last bulge belongs to the closing segment. */
typedef struct PlodrexBulgedPolyline {
    const PlodrexVertex* vertices;
    const double* bulges;
    int32_t vertexCount;
    uint8_t flags;
    uint8_t reserved0[3];
    int32_t colour;
    int32_t reserved1;
    const char* lineType;
} PlodrexBulgedPolyline;

/* A polyline that needs no further treatment (splines, 3D polylines, leaders, fills). */
typedef struct PlodrexReadyPolyline {
    const PlodrexVertex* vertices;
    int32_t vertexCount;
    uint8_t closed;
    uint8_t reserved0[3];
    int32_t colour;
    int32_t reserved1;
    const char* lineType;
    double lineTypeScale;
    const char* secondText; /* always "" */
} PlodrexReadyPolyline;

/* A circular arc; angles as described at the top. */
typedef struct PlodrexArc {
    double cx;
    double cy;
    double cz;
    double reserved0[3];
    double radius;
    double startAngle;
    double endAngle;
    const char* lineType;
    int32_t colour;
    int32_t reserved1[5];
} PlodrexArc;

typedef struct PlodrexCircle {
    double cx;
    double cy;
    double cz;
    double reserved0[3];
    double radius;
    const char* lineType;
    int32_t colour;
    int32_t reserved1[5];
} PlodrexCircle;

/* An elliptical arc from startParameter to endParameter (a full ellipse runs from 0 to 2 pi). */
typedef struct PlodrexEllipse {
    double cx;
    double cy;
    double cz;
    double reserved0[3];
    double majorX; /* major-axis end, relative to the centre */
    double majorY;
    double majorZ;
    double reserved1[3];
    double axisRatio; /* minor / major, in (0, 1] */
    double startParameter;
    double endParameter;
    const char* lineType;
    int32_t colour;
    int32_t reserved2[5];
    int32_t extrusionSign; /* +1 or -1, see the top */
    int32_t reserved3;
} PlodrexEllipse;

/* One closed contour of a glyph or an open stroke of a text. */
typedef struct PlodrexOutline {
    const PlodrexVertex* vertices;
    int32_t vertexCount;
    uint8_t closed;
    uint8_t reserved0[3];
    int32_t colour;
    int32_t reserved1[7];
} PlodrexOutline;

/* The outlines of one TEXT, MTEXT or ATTRIB entity, drawn with the library's font. */
typedef struct PlodrexTextOutlines {
    int32_t outlineCount;
    int32_t reserved0;
    const PlodrexOutline* outlines;
    int64_t reserved1;
} PlodrexTextOutlines;

struct PlodrexFigureGroup;

/* Geometry of a block in world coordinates. "HATCH" names hatch and fill geometry,
 * "DIMENSION" the geometry of a dimension; other names are those of the file's blocks. */
typedef struct PlodrexBlockReference {
    const char* name;
    const struct PlodrexFigureGroup* group;
} PlodrexBlockReference;

/* The geometry of one entity (or of one block reference), kind by kind. Slots the library
 * never fills stay zero. */
typedef struct PlodrexFigureGroup {
    int16_t pointCount;
    int16_t reserved0[3];
    const PlodrexPoint* points;
    int16_t lineCount;
    int16_t reserved1[3];
    const PlodrexLine* lines;
    int16_t vertexLineCount;
    int16_t reserved2[3];
    const PlodrexVertexLine* vertexLines;
    int16_t reserved3[4];
    const void* reserved4;
    int16_t readyPolylineCount;
    int16_t reserved5[3];
    const PlodrexReadyPolyline* readyPolylines;
    int16_t bulgedPolylineCount;
    int16_t reserved6[3];
    const PlodrexBulgedPolyline* bulgedPolylines;
    int16_t reserved7[4];
    const void* reserved8;
    int16_t arcCount;
    int16_t reserved9[3];
    const PlodrexArc* arcs;
    int16_t circleCount;
    int16_t reserved10[3];
    const PlodrexCircle* circles;
    int16_t ellipseCount;
    int16_t reserved11[3];
    const PlodrexEllipse* ellipses;
    int16_t reserved12[4 * 6];
    const void* reserved13[6];
    int16_t textCount;
    int16_t reserved14[3];
    const PlodrexTextOutlines* texts;
    int16_t blockReferenceCount;
    int16_t reserved15[3];
    const PlodrexBlockReference* blockReferences;
} PlodrexFigureGroup;

/* Entity codes of PlodrexEntity.code. */
enum PlodrexEntityCode {
    PLODREX_ENTITY_POINT = 1,
    PLODREX_ENTITY_LINE = 2,
    PLODREX_ENTITY_POLYLINE = 3, /* LWPOLYLINE, POLYLINE */
    PLODREX_ENTITY_ARC = 4,
    PLODREX_ENTITY_CIRCLE = 5,
    PLODREX_ENTITY_ELLIPSE = 6,
    PLODREX_ENTITY_SPLINE = 7,
    PLODREX_ENTITY_INSERT = 8,     /* INSERT, and the graphics block of ACAD_TABLE */
    PLODREX_ENTITY_TEXT = 9,       /* TEXT, MTEXT, ATTRIB */
    PLODREX_ENTITY_FACE = 10,      /* 3DFACE */
    PLODREX_ENTITY_FILL = 14,      /* HATCH, SOLID, TRACE: never drawn by the system */
    PLODREX_ENTITY_ANNOTATION = 15 /* DIMENSION, LEADER: drawn only with annotations */
};

typedef struct PlodrexEntity {
    uint32_t handle; /* the entity's handle (code 5) as far as it fits, else 0 */
    int16_t code;    /* PlodrexEntityCode */
    int16_t reserved0;
    int32_t reserved1[2];
    const PlodrexFigureGroup* group;
} PlodrexEntity;

typedef struct PlodrexLayer {
    const char* name;
    uint8_t on; /* 0 when the layer is switched off or frozen */
    uint8_t reserved0[3];
    int32_t colour; /* 1 to 255 */
    int32_t entityCount;
    int32_t reserved1;
    const PlodrexEntity* entities;
} PlodrexLayer;

/* A line type. The pattern text lists its elements as comma-separated pairs of group code and
 * value: "49,<length>" for each element (positive drawn, negative gap, 0 a dot) followed by
 * "74,<flags>" (greater than 0 for a complex element with a shape or text). The total length is
 * the sum of the elements' absolute lengths. Lengths in millimetres, scaled by $LTSCALE. */
typedef struct PlodrexLineType {
    const char* name;
    int32_t elementCount;
    int32_t reserved0;
    const char* pattern;
    double totalLength;
} PlodrexLineType;

/* Bits of PlodrexHeader.notes: what the library left out to stay within its limits. */
#define PLODREX_NOTE_INSERT_DEPTH 1u  /* block references nested deeper than the limit */
#define PLODREX_NOTE_ELEMENT_LIMIT 2u /* the drawing's element budget was used up */
#define PLODREX_NOTE_ARRAY_LIMIT 4u   /* an array insert was cut to the copy limit */
#define PLODREX_NOTE_TEXT_LIMIT 8u    /* a text was cut to the character limit */
#define PLODREX_NOTE_NO_FONT 16u      /* texts were left out: no font file was found */
#define PLODREX_NOTE_SPLINE_LIMIT 32u /* a spline was cut to the point limit */

/* Nesting depth of block references that the library expands; deeper ones are left out. */
#define PLODREX_MAX_INSERT_DEPTH 16

typedef struct PlodrexHeader {
    double extentMin[2]; /* $EXTMIN, $EXTMAX in millimetres (0 when absent) */
    double extentMax[2];
    double millimetresPerUnit; /* the factor applied to the file's coordinates */
    int32_t insertUnits;       /* $INSUNITS as read (0 when absent) */
    int32_t version;           /* digits of $ACADVER ("AC1015" gives 1015), 0 when absent */
    uint32_t notes;            /* PLODREX_NOTE_* */
    int32_t reserved0;
    int32_t arcDirection; /* 0: arcs as described at the top */
    int32_t entityCount;  /* entities delivered over all layers */
} PlodrexHeader;

/* Results written to the status word of the reading functions. */
enum PlodrexReadStatus {
    PLODREX_READ_OK = 0,
    PLODREX_READ_CANNOT_OPEN = 1, /* the file could not be opened or read */
    PLODREX_READ_NOT_ASCII = 2,   /* a binary DXF file or bytes that are no DXF text */
    PLODREX_READ_SYNTAX = 3,      /* a group code line that is no number, or no section */
    PLODREX_READ_TOO_LARGE = 4    /* the file is larger than PLODREX_MAX_FILE_BYTES */
};

#define PLODREX_MAX_FILE_BYTES (512u * 1024u * 1024u)

/* Reads an ASCII DXF file (ordinal 1). The two tolerances are chord tolerances relative to the
 * size of each curve: a spline is tessellated to within the first times the extent of its
 * control points, glyph outlines are flattened to within the second times the text's height
 * (both limited to 0.00001 .. 0.1). `reserved` is not used. The status word receives a
 * PlodrexReadStatus; it may be null. Returns non-zero when the file was read. A file that fails
 * leaves no drawing held. */
PLODREX_EXPORT int32_t plodrexReadFile(const char* path, double splineTolerance,
                                       double textTolerance, double reserved, uint16_t* status);

/* The same for DXF text already in memory. */
PLODREX_EXPORT int32_t plodrexReadBuffer(const char* bytes, size_t size, double splineTolerance,
                                         double textTolerance, double reserved, uint16_t* status);

/* The drawing's header record (ordinal 23), or null when no drawing is held. */
PLODREX_EXPORT const PlodrexHeader* plodrexHeader(void);

/* The line-type table (ordinal 24); *count receives its number of entries (0 without a
 * drawing, when the result is null). */
PLODREX_EXPORT const PlodrexLineType* plodrexLineTypes(int32_t* count);

/* The layer table (ordinal 20): `which` -1 gives all layers; a layer index gives that layer
 * alone (count 1), an index out of range nothing (count 0, null). */
PLODREX_EXPORT const PlodrexLayer* plodrexLayers(int32_t which, int32_t* count);

/* Releases the drawing (ordinal 2); harmless without one. */
PLODREX_EXPORT void plodrexRelease(void);

/* A corner of a polygon for plodrexOffsetPolygon; `reserved` is neither read nor written. */
typedef struct PlodrexPolygonPoint {
    double x;
    double y;
    int64_t reserved;
} PlodrexPolygonPoint;

/* Offsets a closed polygon (ordinal 21). `*points` is an array of `*count` corners allocated
 * with malloc; the last corner is not repeated (a repeated first corner is accepted and
 * dropped). A positive distance moves every edge outwards (the polygon grows), a negative one
 * inwards, whatever the polygon's orientation, which the result keeps. Corners are mitred
 * (sharp), so a convex polygon keeps its corner count; corners sharper than about 29 degrees
 * are cut off square at four times the distance, which adds a corner. When shrinking splits the
 * polygon, the largest part is kept; when it vanishes, *count becomes 0. On success the
 * function may have freed the array and put a new malloc'd one in its place: the caller frees
 * `*points` with free() in every case. Returns non-zero on success; 0 (nothing changed) for
 * fewer than three corners, a coordinate or distance that is not finite, or coordinates beyond
 * 1e15. */
PLODREX_EXPORT int32_t plodrexOffsetPolygon(int32_t* count, PlodrexPolygonPoint** points,
                                            double distance);

#ifdef __cplusplus
} /* extern "C" */
#define PLODREX_ASSERT(condition) static_assert(condition, #condition)
#else
#define PLODREX_ASSERT(condition) _Static_assert(condition, #condition)
#endif

PLODREX_ASSERT(sizeof(void*) == 8);
PLODREX_ASSERT(sizeof(PlodrexVertex) == 48);
PLODREX_ASSERT(sizeof(PlodrexPoint) == 48 && offsetof(PlodrexPoint, colour) == 24);
PLODREX_ASSERT(sizeof(PlodrexLine) == 128 && offsetof(PlodrexLine, x2) == 48 &&
               offsetof(PlodrexLine, y2) == 56 && offsetof(PlodrexLine, lineType) == 96 &&
               offsetof(PlodrexLine, colour) == 104);
PLODREX_ASSERT(sizeof(PlodrexVertexLine) == 128 && offsetof(PlodrexVertexLine, second) == 48 &&
               offsetof(PlodrexVertexLine, lineType) == 96 &&
               offsetof(PlodrexVertexLine, colour) == 104);
PLODREX_ASSERT(sizeof(PlodrexBulgedPolyline) == 40 &&
               offsetof(PlodrexBulgedPolyline, bulges) == 8 &&
               offsetof(PlodrexBulgedPolyline, vertexCount) == 16 &&
               offsetof(PlodrexBulgedPolyline, flags) == 20 &&
               offsetof(PlodrexBulgedPolyline, colour) == 24 &&
               offsetof(PlodrexBulgedPolyline, lineType) == 32);
PLODREX_ASSERT(sizeof(PlodrexReadyPolyline) == 48 &&
               offsetof(PlodrexReadyPolyline, vertexCount) == 8 &&
               offsetof(PlodrexReadyPolyline, closed) == 12 &&
               offsetof(PlodrexReadyPolyline, colour) == 16 &&
               offsetof(PlodrexReadyPolyline, lineType) == 24 &&
               offsetof(PlodrexReadyPolyline, lineTypeScale) == 32 &&
               offsetof(PlodrexReadyPolyline, secondText) == 40);
PLODREX_ASSERT(sizeof(PlodrexArc) == 104 && offsetof(PlodrexArc, radius) == 48 &&
               offsetof(PlodrexArc, startAngle) == 56 && offsetof(PlodrexArc, endAngle) == 64 &&
               offsetof(PlodrexArc, lineType) == 72 && offsetof(PlodrexArc, colour) == 80);
PLODREX_ASSERT(sizeof(PlodrexCircle) == 88 && offsetof(PlodrexCircle, radius) == 48 &&
               offsetof(PlodrexCircle, lineType) == 56 && offsetof(PlodrexCircle, colour) == 64);
PLODREX_ASSERT(sizeof(PlodrexEllipse) == 160 && offsetof(PlodrexEllipse, majorX) == 48 &&
               offsetof(PlodrexEllipse, majorY) == 56 &&
               offsetof(PlodrexEllipse, axisRatio) == 96 &&
               offsetof(PlodrexEllipse, startParameter) == 104 &&
               offsetof(PlodrexEllipse, endParameter) == 112 &&
               offsetof(PlodrexEllipse, lineType) == 120 &&
               offsetof(PlodrexEllipse, colour) == 128 &&
               offsetof(PlodrexEllipse, extrusionSign) == 152);
PLODREX_ASSERT(sizeof(PlodrexOutline) == 48 && offsetof(PlodrexOutline, vertexCount) == 8 &&
               offsetof(PlodrexOutline, closed) == 12 && offsetof(PlodrexOutline, colour) == 16);
PLODREX_ASSERT(sizeof(PlodrexTextOutlines) == 24 && offsetof(PlodrexTextOutlines, outlines) == 8);
PLODREX_ASSERT(sizeof(PlodrexBlockReference) == 16);
PLODREX_ASSERT(offsetof(PlodrexFigureGroup, points) == 8 &&
               offsetof(PlodrexFigureGroup, lineCount) == 16 &&
               offsetof(PlodrexFigureGroup, vertexLineCount) == 32 &&
               offsetof(PlodrexFigureGroup, readyPolylineCount) == 64 &&
               offsetof(PlodrexFigureGroup, bulgedPolylineCount) == 80 &&
               offsetof(PlodrexFigureGroup, arcCount) == 112 &&
               offsetof(PlodrexFigureGroup, circleCount) == 128 &&
               offsetof(PlodrexFigureGroup, ellipseCount) == 144 &&
               offsetof(PlodrexFigureGroup, textCount) == 256 &&
               offsetof(PlodrexFigureGroup, texts) == 264 &&
               offsetof(PlodrexFigureGroup, blockReferenceCount) == 272 &&
               offsetof(PlodrexFigureGroup, blockReferences) == 280 &&
               sizeof(PlodrexFigureGroup) == 288);
PLODREX_ASSERT(sizeof(PlodrexEntity) == 24 && offsetof(PlodrexEntity, code) == 4 &&
               offsetof(PlodrexEntity, group) == 16);
PLODREX_ASSERT(sizeof(PlodrexLayer) == 32 && offsetof(PlodrexLayer, on) == 8 &&
               offsetof(PlodrexLayer, entityCount) == 16 && offsetof(PlodrexLayer, entities) == 24);
PLODREX_ASSERT(sizeof(PlodrexLineType) == 32 && offsetof(PlodrexLineType, elementCount) == 8 &&
               offsetof(PlodrexLineType, pattern) == 16 &&
               offsetof(PlodrexLineType, totalLength) == 24);
PLODREX_ASSERT(offsetof(PlodrexHeader, arcDirection) == 56 && sizeof(PlodrexHeader) == 64);
PLODREX_ASSERT(sizeof(PlodrexPolygonPoint) == 24);

#undef PLODREX_ASSERT

#endif /* PLODREX_H */
