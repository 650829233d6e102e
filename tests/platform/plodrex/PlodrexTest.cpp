// The DXF reader library's C interface: tables, limits on hostile input, polygon offsets.
#include "Plodrex.h"

#include "support/DxfText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using brenvox::test::dxfBlock;
using brenvox::test::dxfEntities;
using brenvox::test::dxfFile;
using brenvox::test::dxfLine;
using brenvox::test::dxfRecord;
using brenvox::test::DxfSections;

// Reads DXF text into the library and releases it at the end of the scope.
class Held {
public:
    // The library takes no handle: the reading functions and plodrexRelease() all work on one
    // drawing it keeps itself. Keep one Held alive at a time, and use pointers into the tables
    // inside its scope.
    explicit Held(const std::string& text) {
        m_ok = plodrexReadBuffer(text.data(), text.size(), 0.0005, 0.0005, 0.0, &m_status) != 0;
    }
    // Runs after a failed read too, so the library must accept a release when no drawing was read.
    ~Held() { plodrexRelease(); }
    bool ok() const { return m_ok; }
    uint16_t status() const { return m_status; }

private:
    bool m_ok = false;
    // Stays at 0xFFFF if the read never writes a status, which makes that omission visible to the
    // tests.
    uint16_t m_status = 0xFFFF;
};

// Index -1 asks for the whole table. The name must match exactly, including case, and the first
// match wins. After a failed read the count is 0, so the loop is skipped and the result is null.
// The pointer leads into the library's own array, which lets a caller subtract the array's start
// to get the layer's index.
const PlodrexLayer* layerNamed(const char* name) {
    int32_t count = 0;
    const PlodrexLayer* layers = plodrexLayers(-1, &count);
    for (int32_t i = 0; i < count; ++i) {
        if (std::strcmp(layers[i].name, name) == 0)
            return &layers[i];
    }
    return nullptr;
}

// Entries of one kind below a group, following every block reference.
struct Totals {
    // A group reached through several references is counted once per reference, so this is the
    // number of lines as drawn, not as stored.
    long lines = 0;
    long references = 0;
    int depth = 0;
};

// Walks depth first and adds into the same totals at each level. The group passed in by the tests
// is depth 0 and the block it refers to is depth 1. The recursion has no limit of its own, so it
// relies on the library to bound nesting and counts.
void tally(const PlodrexFigureGroup* group, Totals& totals, int depth) {
    totals.depth = std::max(totals.depth, depth);
    totals.lines += group->lineCount;
    totals.references += group->blockReferenceCount;
    // A count that wrapped to a negative number would quietly lower the total, so it is caught
    // here.
    EXPECT_GE(group->lineCount, 0);
    for (int i = 0; i < group->blockReferenceCount; ++i)
        tally(group->blockReferences[i].group, totals, depth + 1);
}

TEST(Plodrex, ReadStatusAndTables) {
    {
        Held held("AutoCAD Binary DXF\r\n\x1a");
        EXPECT_FALSE(held.ok());
        EXPECT_EQ(held.status(), PLODREX_READ_NOT_ASCII);
        EXPECT_EQ(plodrexHeader(), nullptr);
        // Starts at -1 to prove that the call itself writes 0 when there is no drawing.
        int32_t count = -1;
        EXPECT_EQ(plodrexLayers(-1, &count), nullptr);
        EXPECT_EQ(count, 0);
    }
    {
        // Group 999 is a DXF comment, so this is well-formed text with no section in it and must
        // fail as syntax, not as a wrong format.
        Held held("999\nno sections at all\n");
        EXPECT_FALSE(held.ok());
        EXPECT_EQ(held.status(), PLODREX_READ_SYNTAX);
    }
    uint16_t status = 0;
    EXPECT_EQ(plodrexReadFile("/nonexistent/drawing.dxf", 0.0005, 0.0005, 0.0, &status), 0);
    EXPECT_EQ(status, PLODREX_READ_CANNOT_OPEN);

    DxfSections s;
    // $INSUNITS 1 means inches, hence 25.4 mm per unit below. The version is the number after
    // "AC". No arc direction is given, so the header must report 0.
    s.header = "9\n$INSUNITS\n70\n1\n9\n$ACADVER\n1\nAC1015\n9\n$LTSCALE\n40\n2\n";
    s.lineTypes = "0\nLTYPE\n2\nDASHED\n70\n0\n73\n2\n40\n0.75\n49\n0.5\n74\n0\n49\n-0.25\n74\n0\n";
    // A negative colour in group 62 switches the layer off. -4 therefore has to come back as
    // colour 4 with on equal to 0.
    s.layers = dxfRecord("LAYER", {{2, "WALLS"}, {70, "0"}, {62, "-4"}, {6, "DASHED"}});
    // Colour 256 is BYLAYER and no line type is given, so both must be taken from WALLS. The end
    // at x = 1 inch becomes 25.4 mm.
    s.entities = dxfLine(0, 0, 1, 0, 256, "WALLS");
    Held held(dxfFile(s));
    ASSERT_TRUE(held.ok());
    const PlodrexHeader* header = plodrexHeader();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->insertUnits, 1);
    EXPECT_DOUBLE_EQ(header->millimetresPerUnit, 25.4);
    EXPECT_EQ(header->version, 1015);
    EXPECT_EQ(header->arcDirection, 0);
    EXPECT_EQ(header->notes, 0u);
    int32_t count = 0;
    const PlodrexLineType* types = plodrexLineTypes(&count);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(types[0].name, "DASHED");
    EXPECT_EQ(types[0].elementCount, 2);
    // Inches and $LTSCALE 2: 0.5 in = 25.4 mm.
    EXPECT_STREQ(types[0].pattern, "49,25.399999999999999,74,0,49,-12.699999999999999,74,0");
    // 0.75 in x 2 x 25.4 = 38.1 mm, which is also the dash of 25.4 plus the gap of 12.7 without
    // its sign.
    EXPECT_NEAR(types[0].totalLength, 38.1, 1e-9);
    const PlodrexLayer* walls = layerNamed("WALLS");
    ASSERT_NE(walls, nullptr);
    EXPECT_EQ(walls->on, 0);
    EXPECT_EQ(walls->colour, 4);
    ASSERT_EQ(walls->entityCount, 1);
    const PlodrexLine& line = walls->entities[0].group->lines[0];
    EXPECT_EQ(walls->entities[0].code, PLODREX_ENTITY_LINE);
    EXPECT_EQ(line.colour, 4);             // BYLAYER resolved
    EXPECT_STREQ(line.lineType, "DASHED"); // the layer's line type
    EXPECT_DOUBLE_EQ(line.x2, 25.4);
    int32_t one = 0;
    // The pointer difference is the index of WALLS. Asking for that index must return the same
    // array entry and a count of 1, not a copy.
    EXPECT_EQ(plodrexLayers(static_cast<int32_t>(walls - plodrexLayers(-1, &count)), &one), walls);
    EXPECT_EQ(one, 1);
    EXPECT_EQ(plodrexLayers(1000, &one), nullptr);
    EXPECT_EQ(one, 0);
}

TEST(Plodrex, LargeBlocksContinueInReferencesOfTheSameName) {
    std::string lines;
    for (int i = 0; i < 40000; ++i)
        lines += dxfLine(i, 0, i, 1, 1);
    DxfSections s;
    s.blocks = dxfBlock("MANY", lines);
    s.entities = dxfRecord("INSERT", {{8, "0"}, {2, "MANY"}, {10, "0"}, {20, "0"}});
    Held held(dxfFile(s));
    ASSERT_TRUE(held.ok());
    const PlodrexLayer* zero = layerNamed("0");
    ASSERT_NE(zero, nullptr);
    ASSERT_EQ(zero->entityCount, 1);
    const PlodrexFigureGroup* entity = zero->entities[0].group;
    ASSERT_EQ(entity->blockReferenceCount, 1);
    const PlodrexBlockReference& reference = entity->blockReferences[0];
    EXPECT_STREQ(reference.name, "MANY");
    // 32767 is the largest signed 16-bit value. The other 7233 of the 40000 lines must then lie
    // below the nested reference, which the tally confirms.
    EXPECT_EQ(reference.group->lineCount, 32767);
    ASSERT_EQ(reference.group->blockReferenceCount, 1);
    EXPECT_STREQ(reference.group->blockReferences[0].name, "MANY");
    Totals totals;
    tally(entity, totals, 0);
    EXPECT_EQ(totals.lines, 40000);
}

TEST(Plodrex, HostileCountsAndNestingStayBounded) {
    struct Case {
        const char* name;
        std::string text;
        // Bits that must be set in the header's notes. With 0 the comparison always holds, so such
        // a case checks just that the read succeeds and stays within the bounds.
        uint32_t note;
    };
    DxfSections bomb;
    // Each level inserts the next one ten times: 10^20 copies unless something stops it.
    for (int level = 0; level < 20; ++level) {
        // One line per level gives the tally something to count at every depth. The last block,
        // L19, inserts L20, which is not defined.
        std::string inserts = dxfLine(0, 0, 1, 1, 1);
        for (int copy = 0; copy < 10; ++copy)
            inserts += dxfRecord(
                "INSERT",
                {{2, "L" + std::to_string(level + 1)}, {10, std::to_string(copy)}, {20, "0"}});
        bomb.blocks += dxfBlock("L" + std::to_string(level), inserts);
    }
    bomb.entities = dxfRecord("INSERT", {{2, "L0"}, {10, "0"}, {20, "0"}});
    DxfSections array;
    array.blocks = dxfBlock("B", dxfLine(0, 0, 1, 1, 1));
    // 100000 columns by 100000 rows would make 10^10 copies of a single line.
    array.entities = dxfRecord(
        "INSERT",
        {{2, "B"}, {10, "0"}, {20, "0"}, {70, "100000"}, {71, "100000"}, {44, "1"}, {45, "1"}});
    // The later cases declare far more than they contain: two billion vertices or knots with none
    // following, and face indices 99999 and -7 where there is one vertex.
    const Case cases[] = {
        {"nested inserts", dxfFile(bomb), PLODREX_NOTE_ELEMENT_LIMIT},
        {"array insert", dxfFile(array), PLODREX_NOTE_ARRAY_LIMIT},
        {"vertex count without vertices",
         dxfEntities(dxfRecord("LWPOLYLINE", {{90, "2000000000"}, {70, "1"}})), 0},
        {"spline counts without points",
         dxfEntities(dxfRecord(
             "SPLINE", {{70, "8"}, {71, "3"}, {72, "2000000000"}, {73, "2000000000"}, {74, "0"}})),
         0},
        {"face indices beyond the vertices",
         dxfEntities(
             dxfRecord("POLYLINE", {{66, "1"}, {70, "64"}}) +
             dxfRecord("VERTEX", {{10, "0"}, {20, "0"}, {70, "192"}}) +
             dxfRecord("VERTEX",
                       {{10, "0"}, {20, "0"}, {70, "128"}, {71, "1"}, {72, "99999"}, {73, "-7"}}) +
             dxfRecord("SEQEND")),
         0},
        {"text longer than the limit",
         dxfEntities(
             dxfRecord("TEXT", {{10, "0"}, {20, "0"}, {40, "1"}, {1, std::string(5000, 'x')}})),
         PLODREX_NOTE_TEXT_LIMIT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one pass of the loop, so a drawing is released before the next is read.
        Held held(c.text);
        ASSERT_TRUE(held.ok());
        const PlodrexHeader* header = plodrexHeader();
        // Masked, so that further notes on the same drawing do not fail the case.
        EXPECT_EQ(header->notes & c.note, c.note);
        int32_t count = 0;
        const PlodrexLayer* layers = plodrexLayers(-1, &count);
        Totals totals;
        for (int32_t i = 0; i < count; ++i) {
            for (int32_t e = 0; e < layers[i].entityCount; ++e)
                tally(layers[i].entities[e].group, totals, 0);
        }
        EXPECT_LE(totals.depth, PLODREX_MAX_INSERT_DEPTH + 1);
        EXPECT_LE(totals.lines, 6'000'000);
    }
}

// Polygon offsets: the corners as (x, y), malloc'd as the interface wants them.
struct Polygon {
    int32_t count = 0;
    // The offset call receives the address of this pointer and may replace the array, so the
    // destructor frees whatever is here at the end.
    PlodrexPolygonPoint* points = nullptr;

    explicit Polygon(const std::vector<std::pair<double, double>>& corners) {
        count = static_cast<int32_t>(corners.size());
        points = static_cast<PlodrexPolygonPoint*>(std::calloc(corners.size(), sizeof *points));
        for (std::size_t i = 0; i < corners.size(); ++i) {
            points[i].x = corners[i].first;
            points[i].y = corners[i].second;
        }
    }
    ~Polygon() { std::free(points); }
    // Shoelace formula, positive for counter-clockwise corners. The 10 x 10 square from the origin
    // sums to 0 + 100 + 100 + 0 = 200, giving 100. The modulo joins the last corner to the first,
    // and an empty polygon never reaches it.
    double signedArea() const {
        double area = 0.0;
        for (int32_t i = 0; i < count; ++i) {
            const PlodrexPolygonPoint& a = points[i];
            const PlodrexPolygonPoint& b = points[(i + 1) % count];
            area += a.x * b.y - b.x * a.y;
        }
        return area / 2.0;
    }
};

TEST(PolygonOffset, SquaresGrowAndShrinkByTheDistanceWhateverTheirOrientation) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> corners;
        double distance;
        double area; // expected absolute area
        int32_t count;
    };
    const std::vector<std::pair<double, double>> ccw = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const std::vector<std::pair<double, double>> cw = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    const std::vector<std::pair<double, double>> ell = {{0, 0},   {20, 0},  {20, 10},
                                                        {10, 10}, {10, 20}, {0, 20}};
    // Each side moves by the distance, so a width changes by twice that: 10 + 2 = 12 gives 144, 10
    // - 5 = 5 gives 25. The sign alone decides between growing and shrinking. In the last case
    // five corners go in and four come out, because the repeated one is dropped.
    const Case cases[] = {
        {"grow counter-clockwise", ccw, 1.0, 144.0, 4},
        {"grow clockwise", cw, 1.0, 144.0, 4},
        {"shrink", ccw, -1.0, 64.0, 4},
        {"shrink clockwise", cw, -2.5, 25.0, 4},
        {"grow in drawing units",
         {{1000, 2000}, {1500, 2000}, {1500, 2300}, {1000, 2300}},
         25.4,
         550.8 * 350.8,
         4},
        // An L of area 300 grown by 1 stays orthogonal: 22 x 22 minus the 10 x 10 notch
        // shifted: 22*12 + 12*10 = 384.
        {"grow an L", ell, 1.0, 384.0, 6},
        {"repeated first corner", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 1.0, 144.0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Polygon polygon(c.corners);
        // Taken before the call, which overwrites both the count and the points.
        const double before = polygon.signedArea();
        ASSERT_EQ(plodrexOffsetPolygon(&polygon.count, &polygon.points, c.distance), 1);
        EXPECT_EQ(polygon.count, c.count);
        const double after = polygon.signedArea();
        // The tolerance scales with the area, so small and large polygons are held to the same
        // relative precision.
        EXPECT_NEAR(std::fabs(after), c.area, 1e-6 * c.area);
        EXPECT_EQ(after > 0, before > 0); // orientation kept
    }
}

TEST(PolygonOffset, SharpCornersAreSquaredAndVanishingPolygonsEmpty) {
    // A needle of a triangle: its sharp corner is cut off square, adding a corner.
    Polygon needle({{0, 0}, {100, 5}, {0, 10}});
    ASSERT_EQ(plodrexOffsetPolygon(&needle.count, &needle.points, 1.0), 1);
    EXPECT_EQ(needle.count, 4);
    // Extending the two long sides to a point would put the tip about 20 units out, near x = 120.
    // The limit of 104 shows it was cut.
    for (int32_t i = 0; i < needle.count; ++i)
        EXPECT_LE(needle.points[i].x, 100.0 + 4.0 + 1e-6);

    Polygon small({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // Moving the sides of a 10-wide square in by 6 passes its middle at 5, so nothing is left.
    // That counts as success with no corners, unlike the refusals below, which return 0.
    ASSERT_EQ(plodrexOffsetPolygon(&small.count, &small.points, -6.0), 1);
    EXPECT_EQ(small.count, 0);

    struct Bad {
        const char* name;
        std::vector<std::pair<double, double>> corners;
        double distance;
    };
    const Bad bad[] = {
        {"two corners", {{0, 0}, {1, 1}}, 1.0},
        {"not finite", {{0, 0}, {NAN, 0}, {1, 1}}, 1.0},
        {"distance not finite", {{0, 0}, {1, 0}, {1, 1}}, INFINITY},
        {"beyond range", {{0, 0}, {1e300, 0}, {1, 1}}, 1.0},
        {"all in one place", {{2, 2}, {2, 2}, {2, 2}}, 1.0},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        Polygon polygon(b.corners);
        // Comparing the address shows that a refused call neither freed nor replaced the caller's
        // array.
        const PlodrexPolygonPoint* before = polygon.points;
        EXPECT_EQ(plodrexOffsetPolygon(&polygon.count, &polygon.points, b.distance), 0);
        EXPECT_EQ(polygon.points, before);
        EXPECT_EQ(polygon.count, static_cast<int32_t>(b.corners.size()));
    }
    // A count of 3 promises corners that the null array does not have, so the call must refuse
    // before reading any.
    int32_t count = 3;
    PlodrexPolygonPoint* none = nullptr;
    EXPECT_EQ(plodrexOffsetPolygon(&count, &none, 1.0), 0);
    EXPECT_EQ(plodrexOffsetPolygon(nullptr, nullptr, 1.0), 0);
}

} // namespace
