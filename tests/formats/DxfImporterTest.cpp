// DXF import through the reader library: entities, tessellation, line types, pens, options.
#include "formats/DxfImporter.h"

#include "model/RingOps.h"
#include "support/Drawing.h"
#include "support/DxfText.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace brenvox {
namespace {

using test::Corners;
using test::dxfBlock;
using test::dxfEntities;
using test::dxfFile;
using test::dxfLine;
using test::dxfRecord;
using test::DxfSections;

// Exercises DXF import from text to finished paths. Tests compose DXF records, importText writes
// them to a temporary file, opens and converts it, and pathsOf flattens the resulting ring of pen
// layers for checking. Import normalises the drawing: the smallest x and the largest y of the
// content become 0 and y then runs downwards, so tests either add two corner points that fix the
// shift or work it out from known extents. Ellipses and splines are turned back into file
// coordinates and compared with reference curves. A ring has to outlive the path pointers taken
// from it.
struct Imported {
    bool opened = false;
    LayerRing ring;
};

// The importer is local and gone on return, so the ring handed back has to stand without it. The
// outcome of opening is only recorded, not asserted: a test for which it matters checks the flag
// itself, the others notice a failed open through missing paths.
Imported importText(const std::string& text, DxfOptions options = {}) {
    const auto path = test::makeTempDir("dxf") / "drawing.dxf";
    test::writeFile(path, text);
    Imported result;
    DxfImporter importer;
    result.opened = importer.open(path.string());
    // Conversion runs even after a failed open. That relies on the importer giving an empty ring
    // in that state, which the test of unreadable files checks directly.
    result.ring = importer.convert(options);
    return result;
}

// Both kinds of optional content switched on, so that a result that is empty with these options
// cannot be put down to an option that left something out.
constexpr DxfOptions allContent{DxfAnnotations::Take, DxfTexts::Take};

// Pairs a path with the pen of the layer it was found in. The pointer is borrowed from the ring,
// so it dangles once the Imported that holds the ring is destroyed; callers keep that object in a
// named variable while they read paths.
struct PenPath {
    uint16_t pen;
    const Path* path;
};

// Walks the layers and then the paths inside each, so paths of one pen come out together and not
// in the order of the file. Tests that need a certain order sort the result by position.
std::vector<PenPath> pathsOf(const LayerRing& ring) {
    std::vector<PenPath> result;
    for (PenLayer& layer : ring.nodes()) {
        for (Path& path : ringOf(layer.paths))
            result.push_back({layer.pen, &path});
    }
    return result;
}

// Counts stretches, not corners, because a path point carries both a start and an end. A single
// line gives 1, an open polyline with three corners gives 2, and a dot gives 1.
std::size_t stretchCount(const Path& path) {
    return ringSize(path.points);
}

// Uses EXPECT for both checks, so a broken link does not hide a wrong box and the calling test
// goes on to its own checks.
void expectSound(const LayerRing& ring) {
    EXPECT_TRUE(checkLinks(ring.head()));
    EXPECT_TRUE(test::boxesEnclosePoints(ring.head()));
}

TEST(DxfImport, ColoursLandOnPens) {
    // Five lines at file heights 0 to 4, one colour case each, so the height tells which case a
    // path came from. Colour 256 defers to the layer, here GREEN with colour 3.
    DxfSections s;
    s.layers = dxfRecord("LAYER", {{2, "GREEN"}, {70, "0"}, {62, "3"}, {6, "CONTINUOUS"}});
    s.entities = dxfLine(0, 0, 1, 0, 0) + dxfLine(0, 1, 1, 1, 7) + dxfLine(0, 2, 1, 2, 1) +
                 dxfLine(0, 3, 1, 3, 256, "GREEN") + dxfLine(0, 4, 1, 4, 255);
    const Imported imported = importText(dxfFile(s));
    ASSERT_TRUE(imported.opened);
    expectSound(imported.ring);
    std::vector<std::pair<double, uint16_t>> pens; // file y (before turning over), pen
    for (const PenPath& p : pathsOf(imported.ring))
        pens.emplace_back(4.0 - p.path->points->start.y, p.pen);
    // Sorting by height takes the order of the pen layers out of the comparison. The exact
    // comparison of doubles below is sound because the heights are small whole numbers.
    std::sort(pens.begin(), pens.end());
    // A colour c from 1 to 255 goes to pen c + 1: 1 to 2, the layer's 3 to 4, 255 to 256. Colour 0
    // outside a block is treated like 7 and gives pen 8.
    const std::vector<std::pair<double, uint16_t>> expected = {
        {0.0, 8}, {1.0, 8}, {2.0, 2}, {3.0, 4}, {4.0, 256}};
    EXPECT_EQ(pens, expected);
    // Numbers outside the colour range, below as well as above, fall back to the same pen 8 as
    // colour 7.
    EXPECT_EQ(penForDxfColour(-3), 8);
    EXPECT_EQ(penForDxfColour(300), 8);
}

std::string exact(double value) {
    // Seventeen significant digits bring back the same double when the text is read again, so the
    // file adds no rounding of its own to the tight tolerances. The longest such text, with sign,
    // point and exponent, has 24 characters and fits.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

// Angle of a point about a centre, with y turned back up.
double angleAbout(const PointRecord& p, double cx, double cy) {
    return std::atan2(cy - p.y, p.x - cx);
}

// The angular step depends on the circumference. For radius 5 that is about 31.4, so the step is
// (2.2 - 0.628) * 0.35, about 0.55 radians; at circumference 60 the same formula gives (2.2 - 1.2)
// * 0.35 = 0.35.
TEST(DxfImport, CirclesFollowTheStepRule) {
    struct Case {
        double radius;
        double step;
    };
    const Case cases[] = {
        {5.0, (2.2 - 0.02 * 2 * std::numbers::pi * 5.0) * 0.35}, // about 0.55
        {3000.0, 0.009},                                         // the minimum
        {60.0 / (2 * std::numbers::pi), 0.35},                   // circumference 60
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        const std::string r = exact(c.radius);
        // Two points pin the normalisation: file (x, y) is drawing (x - a, a - y).
        const double a = c.radius + 1.0;
        const std::string corner = exact(a);
        const Imported imported =
            importText(dxfEntities(dxfRecord("CIRCLE", {{8, "0"}, {10, "0"}, {20, "0"}, {40, r}}) +
                                   dxfRecord("POINT", {{10, "-" + corner}, {20, "-" + corner}}) +
                                   dxfRecord("POINT", {{10, corner}, {20, corner}})));
        // Leaves out the two corner points, which arrive as dots, so that only the circle remains
        // to be counted.
        std::vector<const Path*> curves;
        for (const PenPath& p : pathsOf(imported.ring)) {
            if (!p.path->dot)
                curves.push_back(p.path);
        }
        ASSERT_EQ(curves.size(), 1u);
        const Path& path = *curves[0];
        EXPECT_EQ(path.closed, 1);
        // Points at 0, s, 2s, ... below a full turn, then the end at a full turn.
        const std::size_t expectedPoints =
            static_cast<std::size_t>(std::ceil(6.283185307 / c.step - 1e-9)) + 1;
        // The number compared is that of stretches: a circle of n points, the end at the full turn
        // included, is expected to have n of them, one more than the chords between neighbouring
        // points.
        EXPECT_EQ(stretchCount(path), expectedPoints);
        const PathPoint& first = *path.points;
        EXPECT_NEAR(first.start.x - a, c.radius, 1e-9); // starts at angle 0
        // The curve starts at angle 0 and no step here exceeds 0.56, so the difference cannot jump
        // across the cut of atan2 at half a turn. The absolute value below leaves the sense of
        // rotation open.
        const double delta = angleAbout(first.end, a, a) - angleAbout(first.start, a, a);
        EXPECT_NEAR(std::fabs(delta), c.step, 1e-6);
        // Each corner must lie on the circle itself, not merely near it. The tolerance grows with
        // the radius because rounding errors in the coordinates do too.
        for (const PathPoint& point : ringOf(path.points))
            EXPECT_NEAR(std::hypot(point.start.x - a, point.start.y - a), c.radius,
                        1e-9 * c.radius);
    }
}

TEST(DxfImport, ArcsAndEllipsesKeepTheirWorldPosition) {
    // A quarter arc from 0 to 90 degrees lies in the first quadrant; mirrored by its extrusion
    // it lies in the second. An ellipse rotated by 30 degrees and one drawn with a flipped
    // normal both keep the points the file describes.
    struct Case {
        std::string entity;
        double xMin, xMax, yMin, yMax; // expected extent in file coordinates
        double tolerance = 1e-6;       // bulge arcs need not pass their extreme points
    };
    // A flipped normal acts differently by entity. For the arc it mirrors x, so 0 to 10 becomes
    // -10 to 0. The ellipse keeps its centre and major axis, and only the minor axis, normal cross
    // major, turns over, so y runs from 0 to -5. Bulge 1 is a half circle run anticlockwise, so
    // from (0, 0) to (10, 0) it dips to y = -5, and bulge -1 rises to 5.
    const Case cases[] = {
        {dxfRecord("ARC", {{10, "0"}, {20, "0"}, {40, "10"}, {50, "0"}, {51, "90"}}), 0, 10, 0, 10},
        {dxfRecord("ARC", {{10, "0"}, {20, "0"}, {40, "10"}, {50, "0"}, {51, "90"}, {230, "-1"}}),
         -10, 0, 0, 10},
        {dxfRecord("ELLIPSE", {{10, "0"},
                               {20, "0"},
                               {11, "10"},
                               {21, "0"},
                               {40, "0.5"},
                               {41, "0"},
                               {42, "1.5707963267948966"}}),
         0, 10, 0, 5},
        {dxfRecord("ELLIPSE", {{10, "0"},
                               {20, "0"},
                               {11, "10"},
                               {21, "0"},
                               {40, "0.5"},
                               {41, "0"},
                               {42, "1.5707963267948966"},
                               {230, "-1"}}),
         0, 10, -5, 0},
        {dxfRecord("LWPOLYLINE",
                   {{90, "2"}, {70, "0"}, {10, "0"}, {20, "0"}, {42, "1"}, {10, "10"}, {20, "0"}}),
         0, 10, -5, 0, 0.02},
        {dxfRecord("LWPOLYLINE",
                   {{90, "2"}, {70, "0"}, {10, "0"}, {20, "0"}, {42, "-1"}, {10, "10"}, {20, "0"}}),
         0, 10, 0, 5, 0.02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entity);
        // A reference point at the origin keeps the normalisation's shift known.
        const Imported imported =
            importText(dxfEntities(c.entity + dxfRecord("POINT", {{10, "-20"}, {20, "-20"}}) +
                                   dxfRecord("POINT", {{10, "20"}, {20, "20"}})));
        // The bounds start inside out, so the first corner replaces all four. If no curve arrives
        // they stay absurd and the extent checks fail along with the count.
        double xMin = 1e9, xMax = -1e9, yMin = 1e9, yMax = -1e9;
        std::size_t curves = 0;
        for (const PenPath& p : pathsOf(imported.ring)) {
            if (p.path->dot)
                continue;
            ++curves;
            for (const PathPoint& point : ringOf(p.path->points)) {
                // Both ends are taken because the last end of an open path is not the start of
                // another stretch; with starts alone the quarter arcs would lose an extreme.
                for (const PointRecord& q : {point.start, point.end}) {
                    const double x = q.x - 20.0, y = 20.0 - q.y; // back to file coordinates
                    xMin = std::min(xMin, x);
                    xMax = std::max(xMax, x);
                    yMin = std::min(yMin, y);
                    yMax = std::max(yMax, y);
                }
            }
        }
        EXPECT_EQ(curves, 1u);
        EXPECT_NEAR(xMin, c.xMin, c.tolerance);
        EXPECT_NEAR(xMax, c.xMax, c.tolerance);
        EXPECT_NEAR(yMin, c.yMin, c.tolerance);
        EXPECT_NEAR(yMax, c.yMax, c.tolerance);
    }
}

// A position in file coordinates, y upwards, kept apart from PointRecord, which holds drawing
// coordinates with y downwards.
struct Point2 {
    double x, y;
};

// Takes the nearest point on every segment and keeps the smallest distance. For the segment (0, 0)
// to (10, 0), the point (3, 4) projects to f = 0.3 and is 4 away; (13, 4) projects to 1.3, is
// clamped to the end and is 5 away. A line of fewer than two points gives infinity, which fails a
// less-than check.
double distanceToPolyline(Point2 p, const std::vector<Point2>& line) {
    double best = INFINITY;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const Point2 a = line[i], b = line[i + 1];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double squared = dx * dx + dy * dy;
        // A segment of zero length, as where two corners coincide, would divide by zero. It counts
        // as its start point instead.
        double f = squared > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / squared : 0.0;
        f = std::clamp(f, 0.0, 1.0);
        best = std::min(best, std::hypot(p.x - a.x - f * dx, p.y - a.y - f * dy));
    }
    return best;
}

// The one curve of a drawing whose two corner points at (-frame, -frame) and (frame, frame)
// pin the normalisation, as corner points in file coordinates.
std::vector<Point2> curveInFileCoordinates(const std::string& entity, double frame) {
    // The frame has to be larger than the entity's reach in every direction. If the curve stuck
    // out, it would set the extents itself and the conversion back by frame would be off.
    const std::string corner = exact(frame);
    const Imported imported = importText(
        dxfEntities(entity + dxfRecord("POINT", {{10, "-" + corner}, {20, "-" + corner}}) +
                    dxfRecord("POINT", {{10, corner}, {20, corner}})));
    // Corners are copied out as values, because the ring and its paths are destroyed when this
    // function returns.
    std::vector<Point2> points;
    for (const PenPath& p : pathsOf(imported.ring)) {
        if (p.path->dot)
            continue;
        // Checked before the first corner is added, so it fails only on a second curve, whose
        // corners would otherwise be appended to the first and joined to it by a false segment.
        EXPECT_TRUE(points.empty()) << "more than one curve";
        // The first start plus the end of every stretch gives n + 1 corners for n stretches,
        // without listing shared corners twice.
        points.push_back({p.path->points->start.x - frame, frame - p.path->points->start.y});
        for (const PathPoint& point : ringOf(p.path->points))
            points.push_back({point.end.x - frame, frame - point.end.y});
    }
    return points;
}

TEST(DxfImport, EllipsesWithTheMinorAxisLongerThanTheMajor) {
    // A ratio above 1 makes the "minor" axis the longer one. The expected centre, axes and
    // points are the library ezdxf's (0.18, Debian's python3-ezdxf) for the same file, made
    // once with
    //   e = ezdxf.read(io.StringIO(file)).modelspace()[0]; ce = e.construction_tool()
    //   ce.center, ce.major_axis, ce.minor_axis
    //   ce.vertices([start + (end - start) * i / 12 for i in range(13)])
    // (the points rounded to 9 decimals).
    struct Case {
        const char* name;
        std::string entity;
        Point2 centre, major, minor;
        std::vector<Point2> expected;
    };
    // Written with full precision, so that the end parameter describes a whole turn and not an arc
    // just short of one.
    const std::string pi2 = exact(2 * std::numbers::pi);
    const Case cases[] = {
        {"full turn, ratio 2.5",
         dxfRecord("ELLIPSE", {{8, "0"},
                               {10, "3"},
                               {20, "-2"},
                               {11, "10"},
                               {21, "0"},
                               {40, "2.5"},
                               {41, "0"},
                               {42, pi2}}),
         {3, -2},
         {10, 0},
         {0, 25},
         {{13.0, -2.0},
          {11.660254038, 10.5},
          {8.0, 19.650635095},
          {3.0, 23.0},
          {-2.0, 19.650635095},
          {-5.660254038, 10.5},
          {-7.0, -2.0},
          {-5.660254038, -14.5},
          {-2.0, -23.650635095},
          {3.0, -27.0},
          {8.0, -23.650635095},
          {11.660254038, -14.5},
          {13.0, -2.0}}},
        {"turned arc, ratio 1.6",
         dxfRecord("ELLIPSE", {{8, "0"},
                               {10, "0"},
                               {20, "0"},
                               {11, "6"},
                               {21, "8"},
                               {40, "1.6"},
                               {41, "0.4"},
                               {42, "4"}}),
         {0, 0},
         {6, 8},
         {-12.8, 9.600000000000001},
         {{0.541811182, 11.106904038},
          {-3.656933273, 12.303227296},
          {-7.52901477, 12.400539901},
          {-10.728551802, 11.390149209},
          {-12.969739253, 9.362310411},
          {-14.052378524, 6.498164307},
          {-13.879760672, 3.053556539},
          {-12.467305138, -0.663816341},
          {-9.941182366, -4.321892484},
          {-6.527043381, -7.593906843},
          {-2.52986305, -10.18758012},
          {1.693302413, -11.871227206},
          {5.765210215, -12.494452922}}},
        {"turned arc, ratio 1.6, flipped normal",
         dxfRecord("ELLIPSE", {{8, "0"},
                               {10, "0"},
                               {20, "0"},
                               {11, "6"},
                               {21, "8"},
                               {40, "1.6"},
                               {41, "0.4"},
                               {42, "4"},
                               {210, "0"},
                               {220, "0"},
                               {230, "-1"}}),
         {0, 0},
         {6, 8},
         {12.8, -9.600000000000001},
         {{10.510920746, 3.630071866},
          {12.83503952, -0.065752299},
          {14.012642441, -3.755703007},
          {13.938537745, -7.110167951},
          {12.619344985, -9.829502768},
          {10.172903721, -11.670797377},
          {6.817747265, -12.469574415},
          {2.853581751, -12.154481508},
          {-1.365485722, -10.753664967},
          {-5.462578422, -8.392255562},
          {-9.071715261, -5.281190961},
          {-11.870502794, -1.698373301},
          {-13.608933665, 2.036154988}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The frame of 30 clears the furthest point of these cases, y = -27 on the first ellipse.
        const std::vector<Point2> curve = curveInFileCoordinates(c.entity, 30.0);
        ASSERT_GE(curve.size(), 2u);
        // Every corner lies on ezdxf's ellipse: p = centre + major cos t + minor sin t, so the
        // coordinates of p - centre in the axes' frame are (cos t, sin t).
        const double det = c.major.x * c.minor.y - c.major.y * c.minor.x;
        for (const Point2& p : curve) {
            const double dx = p.x - c.centre.x, dy = p.y - c.centre.y;
            // Solves dx, dy = major * cosT + minor * sinT by Cramer's rule, which also works for
            // turned axes. In the first case the point (3, 23) has dx = 0 and dy = 25 with det =
            // 250, so cosT = 0 and sinT = 10 * 25 / 250 = 1.
            const double cosT = (dx * c.minor.y - dy * c.minor.x) / det;
            const double sinT = (c.major.x * dy - c.major.y * dx) / det;
            EXPECT_NEAR(std::hypot(cosT, sinT), 1.0, 1e-9) << p.x << ", " << p.y;
        }
        // An arc runs between ezdxf's end points, in whichever sense; a full turn closes.
        const Point2 a = c.expected.front(), b = c.expected.back();
        const Point2 first = curve.front(), last = curve.back();
        // The tolerance is far wider than the error left by rounding the reference points to nine
        // decimals, and far narrower than the distance between the ends of the arcs used here.
        auto near = [](Point2 p, Point2 q) { return std::hypot(p.x - q.x, p.y - q.y) < 1e-6; };
        // Coinciding reference ends mark a full turn, as in the first case with (13, -2) at both
        // ends. Such a curve may begin anywhere on the ellipse, so only its closing is checked.
        if (near(a, b))
            EXPECT_TRUE(near(first, last));
        else
            EXPECT_TRUE((near(first, a) && near(last, b)) || (near(first, b) && near(last, a)))
                << first.x << ", " << first.y << " to " << last.x << ", " << last.y;
        // And over ezdxf's arc, not the rest of the turn: its points are no further from the
        // corners' polyline than a chord of at most 0.36 radians (the step of ellipses of
        // this size) strays from the longer half axis.
        const double halfAxis =
            std::max(std::hypot(c.major.x, c.major.y), std::hypot(c.minor.x, c.minor.y));
        // For a half axis of 25 the limit is 25 * (1 - cos 0.18), about 0.40, and for 16 about
        // 0.26. Lying on the ellipse is not enough, since the complementary arc does so too and
        // has the same ends; the points in between tell the two apart.
        for (const Point2& p : c.expected)
            EXPECT_LT(distanceToPolyline(p, curve), halfAxis * (1 - std::cos(0.18)))
                << p.x << ", " << p.y;
    }
}

// A point of the B-spline of degree 3 with the given control points and clamped knots, by the
// Cox-de Boor recurrence written out (independent of the library's evaluation).
Point2 bsplinePoint(const std::vector<Point2>& control, const std::vector<double>& knots,
                    double u) {
    // With n control points and degree 3 there must be n + 4 knots, since the recurrence reads up
    // to knots[i + 4] for i = n - 1. The curve's parameter runs from knots[3] to knots[n].
    const std::size_t n = control.size();
    // A lambda cannot name itself, so it is handed to itself as the first argument to recurse. It
    // sees u, the knots and n by reference.
    auto basis = [&](auto&& self, std::size_t i, int p) -> double {
        if (p == 0) {
            if (u >= knots[n]) // the closing point belongs to the last non-empty span
                return i == n - 1 ? 1.0 : 0.0;
            // Half-open spans make exactly one degree 0 function non-zero. At u = 0 that is the
            // span from knots[3] to knots[4], and the recurrence then gives the first control
            // point the whole weight.
            return knots[i] <= u && u < knots[i + 1] ? 1.0 : 0.0;
        }
        double value = 0.0;
        const double left = knots[i + p] - knots[i];
        const double right = knots[i + p + 1] - knots[i + 1];
        // Repeated knots at the ends make some differences zero. Those terms count as zero by
        // convention and are skipped, which avoids dividing by zero.
        if (left > 0.0)
            value += (u - knots[i]) / left * self(self, i, p - 1);
        if (right > 0.0)
            value += (knots[i + p + 1] - u) / right * self(self, i + 1, p - 1);
        return value;
    };
    Point2 point{0.0, 0.0};
    for (std::size_t i = 0; i < n; ++i) {
        // At the closing parameter no half-open span contains u. The clamped curve ends on its
        // last control point, so that one gets weight 1 and the others 0 without entering the
        // recurrence.
        const double b = u >= knots[n] ? (i == n - 1 ? 1.0 : 0.0) : basis(basis, i, 3);
        point.x += b * control[i].x;
        point.y += b * control[i].y;
    }
    return point;
}

TEST(DxfImport, SplinesThroughFitPointsFollowTheCadConstruction) {
    // Splines given only by fit points, with and without end tangents. Control points and knots
    // are those of ezdxf's construction of the same spline (0.18, Debian's python3-ezdxf, made
    // once with  s = msp.add_spline(fit_points=...); s.dxf.start_tangent = ...;
    // b = s.construction_tool(); b.control_points, b.knots()).
    struct Case {
        const char* name;
        std::vector<Point2> fit;
        std::vector<Point2> tangents; // start and end, or none
        std::vector<Point2> control;
        std::vector<double> knots;
    };
    // The tangents can be seen in the control points: with start tangent (1, 2) the second control
    // point is (1.909, 3.818), and with end tangent (1, -1) the last step is (2.173, -2.173). The
    // knots run from 0 to 1 in all cases, which the sampling below depends on.
    const Case cases[] = {
        {"six points with end tangents",
         {{0, 0}, {10, 8}, {22, 5}, {30, -6}, {41, 2}, {50, 0}},
         {{1, 2}, {1, -1}},
         {{0.0, 0.0},
          {1.9090428084368467, 3.8180856168736934},
          {9.352697865885991, 9.812594606410107},
          {23.902049968254538, 7.636697682371672},
          {29.078840551607772, -12.759316112301791},
          {38.77700695952978, 4.668758641927906},
          {47.82693253159912, 2.1730674684008813},
          {50.0, 0.0}},
         {0, 0, 0, 0, 0.20790022254015852, 0.40870717520975697, 0.629517254850911,
          0.8503273344920651, 1, 1, 1, 1}},
        {"five points, tangents estimated",
         {{0, 0}, {8, 12}, {20, 14}, {28, 4}, {40, 6}},
         {},
         {{0.0, 0.0},
          {1.5999999999999999, 4.533333333333333},
          {5.489100911307782, 12.776076828686586},
          {22.233000148193522, 17.55807484312436},
          {25.731960260058184, 0.2582079379532043},
          {36.47912209859797, 3.9880697706274097},
          {40.00000000000001, 6.000000000000001}},
         {0, 0, 0, 0, 0.279719626208103, 0.515670793074911, 0.7640488331331919, 1, 1, 1, 1}},
        {"three points with end tangents",
         {{0, 0}, {15, 10}, {30, 0}},
         {{0, 1}, {0, -1}},
         {{0.0, 0.0},
          {0.0, 6.009252125773315},
          {15.0, 13.990747874226685},
          {30.0, 6.009252125773315},
          {30.0, 0.0}},
         {0, 0, 0, 0, 0.5, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Knot count and control point count are both 0, so the importer has nothing but the fit
        // points to build the curve from.
        std::string entity =
            dxfRecord("SPLINE", {{8, "0"}, {70, "8"}, {71, "3"}, {72, "0"}, {73, "0"}});
        // The announced number of fit points must match the coordinate groups appended below, so
        // it is taken from the same vector.
        entity += "74\n" + std::to_string(c.fit.size()) + "\n";
        // Without tangents groups 12 and 13 are left out altogether. Writing zero vectors would be
        // a different input from leaving the end directions to be estimated.
        if (!c.tangents.empty()) {
            entity += "12\n" + exact(c.tangents[0].x) + "\n22\n" + exact(c.tangents[0].y) +
                      "\n32\n0\n13\n" + exact(c.tangents[1].x) + "\n23\n" + exact(c.tangents[1].y) +
                      "\n33\n0\n";
        }
        for (const Point2& p : c.fit)
            entity += "11\n" + exact(p.x) + "\n21\n" + exact(p.y) + "\n31\n0\n";
        const std::vector<Point2> curve = curveInFileCoordinates(entity, 60.0);
        ASSERT_GE(curve.size(), 2u);
        // The 4001 samples include both ends, as i / 4000.0 reaches exactly 1. They lie so close
        // together that the polyline through them strays from the true curve by far less than the
        // 0.01 allowed.
        std::vector<Point2> reference;
        for (int i = 0; i <= 4000; ++i)
            reference.push_back(bsplinePoint(c.control, c.knots, i / 4000.0));
        // Distances are taken both ways into one maximum. Reference to curve finds a part that is
        // missing or cut short; curve to reference finds a detour that the first direction would
        // not notice.
        double worst = 0.0;
        for (const Point2& p : reference)
            worst = std::max(worst, distanceToPolyline(p, curve));
        for (const Point2& p : curve)
            worst = std::max(worst, distanceToPolyline(p, reference));
        EXPECT_LT(worst, 0.01);
        // It passes through every fit point.
        for (const Point2& p : c.fit)
            EXPECT_LT(distanceToPolyline(p, curve), 1e-6) << p.x << ", " << p.y;
    }
}

TEST(DxfImport, ClosedBulgedPolylineUsesItsClosingBulge) {
    // Two vertices with bulge 1 each make a whole circle of radius 5.
    const Imported imported = importText(dxfEntities(dxfRecord("LWPOLYLINE", {{90, "2"},
                                                                              {70, "1"},
                                                                              {10, "0"},
                                                                              {20, "0"},
                                                                              {42, "1"},
                                                                              {10, "10"},
                                                                              {20, "0"},
                                                                              {42, "1"}})));
    // No corner points are added here, so the circle alone sets the normalisation: its box begins
    // at x = 0 and the centre lies at x = 5.
    const auto paths = pathsOf(imported.ring);
    ASSERT_EQ(paths.size(), 1u);
    const Path& path = *paths[0].path;
    EXPECT_EQ(path.closed, 1);
    EXPECT_NEAR(path.boxMax.x - path.boxMin.x, 10.0, 1e-9);
    // The two vertices are the circle's extremes in x, so the width is exact. Top and bottom fall
    // between tessellated corners and may be missed slightly, hence the wider tolerance.
    EXPECT_NEAR(path.boxMax.y - path.boxMin.y, 10.0, 0.05);
    const double cy = (path.boxMin.y + path.boxMax.y) / 2.0; // the circle's box is symmetric
    for (const PathPoint& point : ringOf(path.points))
        EXPECT_NEAR(std::hypot(point.start.x - 5.0, point.start.y - cy), 5.0, 1e-6);
    // Exact equality on purpose: the end of the closing bulge must be the very coordinate of the
    // first start, not one recomputed from the angle with rounding.
    EXPECT_EQ(lastEnd(path).x, firstStart(path).x);
}

TEST(DxfImport, AnnotationsOnlyWhenAskedAndHatchesNever) {
    DxfSections s;
    // The dimension refers to *D1 for its drawn line. Nothing refers to *U2, so its line must not
    // appear; a third path below would show that it did.
    s.blocks = dxfBlock("*D1", dxfLine(0, 0, 10, 0, 1)) + dxfBlock("*U2", dxfLine(0, 5, 10, 5, 1));
    s.entities =
        dxfRecord("DIMENSION", {{8, "0"}, {2, "*D1"}, {10, "0"}, {20, "0"}, {70, "0"}}) +
        dxfRecord("LEADER", {{8, "0"}, {76, "2"}, {10, "0"}, {20, "1"}, {10, "3"}, {20, "4"}}) +
        dxfRecord("HATCH", {{8, "0"},
                            {2, "SOLID"},
                            {70, "1"},
                            {91, "1"},
                            {92, "2"},
                            {72, "0"},
                            {73, "1"},
                            {93, "3"},
                            {10, "0"},
                            {20, "0"},
                            {10, "5"},
                            {20, "0"},
                            {10, "5"},
                            {20, "5"},
                            {97, "0"},
                            {75, "0"},
                            {76, "1"},
                            {98, "0"}}) +
        dxfRecord("SOLID", {{8, "0"},
                            {10, "0"},
                            {20, "0"},
                            {11, "1"},
                            {21, "0"},
                            {12, "0"},
                            {22, "1"},
                            {13, "1"},
                            {23, "1"}});
    const std::string file = dxfFile(s);
    // With annotations skipped nothing at all is left, which covers the hatch and the solid as
    // well as the dimension and the leader.
    EXPECT_TRUE(importText(file, {DxfAnnotations::Skip, DxfTexts::Take}).ring.empty());
    const Imported taken = importText(file, {DxfAnnotations::Take, DxfTexts::Skip});
    EXPECT_EQ(pathsOf(taken.ring).size(), 2u); // the dimension's line and the leader
    expectSound(taken.ring);
}

TEST(DxfImport, SwitchedOffAndFrozenLayersGiveNothing) {
    DxfSections s;
    // A negative layer colour means switched off, and bit 1 of group 70 means frozen.
    s.layers = dxfRecord("LAYER", {{2, "OFF"}, {70, "0"}, {62, "-5"}}) +
               dxfRecord("LAYER", {{2, "FROZEN"}, {70, "1"}, {62, "5"}}) +
               dxfRecord("LAYER", {{2, "SHOWN"}, {70, "0"}, {62, "5"}});
    // One line takes its layer's colour and the other has its own colour 2, so a colour set on the
    // entity does not bring back a hidden layer.
    s.entities = dxfLine(0, 0, 1, 1, 256, "OFF") + dxfLine(0, 0, 1, 1, 2, "FROZEN");
    EXPECT_TRUE(importText(dxfFile(s), allContent).ring.empty());
    // Same coordinates as the hidden lines, so the layer alone decides which one arrives.
    s.entities += dxfLine(0, 0, 1, 1, 256, "SHOWN");
    const Imported shown = importText(dxfFile(s), allContent);
    const auto paths = pathsOf(shown.ring);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].pen, 6); // the layer's colour 5, not the off layer's
}

// Builds a file with one line type, CUT. The pattern must hold as many 49 groups as elements says
// and end with a line break, because more file text follows it. The total length is written as 15
// whatever the pattern, so the results expected for other patterns depend on the elements
// themselves.
std::string dashedFile(const std::string& pattern, int elements, const std::string& entity) {
    DxfSections s;
    s.lineTypes = "0\nLTYPE\n2\nCUT\n70\n0\n3\ncut\n72\n65\n73\n" + std::to_string(elements) +
                  "\n40\n15\n" + pattern;
    s.layers = dxfRecord("LAYER", {{2, "0"}, {70, "0"}, {62, "7"}, {6, "CONTINUOUS"}});
    s.entities = entity;
    return dxfFile(s);
}

TEST(DxfImport, DashedLineTypeCutsLinesIntoPieces) {
    // Pattern 10 drawn, 5 gap (15) along a line of 100: n = 6, end pieces e = (100-90+10)/2 = 10.
    const std::string pattern = "49\n10\n74\n0\n49\n-5\n74\n0\n";
    // The entity asks for "cut" while the table defines "CUT"; the seven pieces appear only if
    // names match regardless of case.
    const Imported imported =
        importText(dashedFile(pattern, 2, dxfLine(0, 0, 100, 0, 1, "0", "cut")));
    const auto paths = pathsOf(imported.ring);
    ASSERT_EQ(paths.size(), 7u);
    std::vector<std::pair<double, double>> dashes;
    for (const PenPath& p : paths) {
        EXPECT_EQ(p.path->closed, 0);
        dashes.emplace_back(p.path->boxMin.x, p.path->boxMax.x);
    }
    std::sort(dashes.begin(), dashes.end());
    // Piece i covers 15i to 15i + 10, so the last one runs from 90 to 100 and the line ends drawn,
    // not in a gap.
    for (std::size_t i = 0; i < dashes.size(); ++i) {
        EXPECT_NEAR(dashes[i].first, 15.0 * static_cast<double>(i), 1e-9);
        EXPECT_NEAR(dashes[i].second, 15.0 * static_cast<double>(i) + 10.0, 1e-9);
    }
    expectSound(imported.ring);

    // A polyline's corner: a dash that reaches it continues round it as one path.
    const Imported corner = importText(dashedFile(pattern, 2,
                                                  dxfRecord("LWPOLYLINE", {{8, "0"},
                                                                           {6, "CUT"},
                                                                           {90, "3"},
                                                                           {70, "0"},
                                                                           {10, "0"},
                                                                           {20, "0"},
                                                                           {10, "32"},
                                                                           {20, "0"},
                                                                           {10, "32"},
                                                                           {20, "32"}})));
    // A dash on one side of the corner has one stretch, and the dash that turns at (32, 0) has
    // two. Were it split at the corner, no path would have two and the count would be 0.
    std::size_t bent = 0;
    for (const PenPath& p : pathsOf(corner.ring))
        bent += stretchCount(*p.path) == 2 ? 1 : 0;
    EXPECT_EQ(bent, 1u);
}

TEST(DxfImport, LineTypesThatStayContinuousOrMakeDots) {
    struct Case {
        std::string name;
        std::string pattern;
        int elements;
        std::size_t paths;
        std::size_t dots;
    };
    // The first three cases expect one undivided path: an element with non-zero flags in group 74,
    // a pattern with no gap, and a pattern of 150 on a line of 100. Only the last is cut, into
    // dots.
    const Case cases[] = {
        {"complex element", "49\n10\n74\n2\n49\n-5\n74\n0\n", 2, 1, 0},
        {"one element", "49\n10\n74\n0\n", 1, 1, 0},
        {"longer than the line", "49\n100\n74\n0\n49\n-50\n74\n0\n", 2, 1, 0},
        // Dots (length 0) with gaps of 5: e = (100 - 20 * 5 + 0) / 2 = 0, 21 dots.
        {"dots", "49\n0\n74\n0\n49\n-5\n74\n0\n", 2, 21, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Imported imported =
            importText(dashedFile(c.pattern, c.elements, dxfLine(0, 0, 100, 0, 1, "0", "CUT")));
        const auto paths = pathsOf(imported.ring);
        std::size_t dots = 0;
        for (const PenPath& p : paths)
            dots += p.path->dot == 1 ? 1 : 0;
        // Both counts are needed: 21 paths alone could be short dashes, and 21 dots alone could
        // come with extra pieces.
        EXPECT_EQ(paths.size(), c.paths);
        EXPECT_EQ(dots, c.dots);
    }
}

TEST(DxfImport, PointsStayDotsAfterNormalisation) {
    const Imported imported =
        importText(dxfEntities(dxfRecord("POINT", {{8, "0"}, {62, "1"}, {10, "3"}, {20, "4"}}) +
                               dxfLine(0, 0, 10, 10, 1)));
    std::size_t dots = 0;
    for (const PenPath& p : pathsOf(imported.ring)) {
        if (!p.path->dot)
            continue;
        ++dots;
        EXPECT_EQ(p.pen, 2);
        EXPECT_EQ(p.path->closed, 1);
        // An ASSERT, because the checks below read the first path point.
        ASSERT_EQ(stretchCount(*p.path), 1u);
        const PathPoint& point = *p.path->points;
        EXPECT_EQ(point.startAttribute, 255);
        EXPECT_EQ(point.endAttribute, 255);
        // The line from (0, 0) to (10, 10) sets the extents, so x is unchanged and only y is
        // measured from the top.
        EXPECT_DOUBLE_EQ(point.start.x, 3.0);
        EXPECT_DOUBLE_EQ(point.start.y, 6.0); // 10 - 4: y turned over
        EXPECT_EQ(p.path->boxMin.x, p.path->boxMax.x);
    }
    // Makes sure the loop's checks ran: without a dot it would have passed over everything in
    // silence.
    EXPECT_EQ(dots, 1u);
}

TEST(DxfImport, BlockReferencesArePlacedScaledRotatedAndArrayed) {
    DxfSections s;
    // The base point (1, 0) is subtracted first, so the line runs from 0 to 1 on the x axis.
    // Scaled by 2 and turned by 90 degrees it points up with length 2, and the insertion at (10,
    // 10) puts it from (10, 10) to (10, 12).
    s.blocks = dxfBlock("ARM", dxfLine(1, 0, 2, 0, 0), 1, 0);
    // Three columns 5 apart. The name is given as "arm" although the block is "ARM", so lookup has
    // to ignore case here too. The point at the origin keeps x = 0 at the left edge, so x needs no
    // conversion below.
    s.entities = dxfRecord("INSERT", {{8, "0"},
                                      {62, "3"},
                                      {2, "arm"},
                                      {10, "10"},
                                      {20, "10"},
                                      {41, "2"},
                                      {42, "2"},
                                      {50, "90"},
                                      {70, "3"},
                                      {44, "5"}}) +
                 dxfRecord("POINT", {{10, "0"}, {20, "0"}});
    const Imported imported = importText(dxfFile(s));
    std::vector<Corners> lines;
    for (const PenPath& p : pathsOf(imported.ring)) {
        if (p.path->dot)
            continue;
        EXPECT_EQ(p.pen, 4); // BYBLOCK takes the reference's colour 3
        lines.push_back(test::cornersOf(*p.path));
    }
    ASSERT_EQ(lines.size(), 3u);
    // Rotated by 90 degrees the block's x axis points up, so the columns step upwards too.
    const double maxY = 10.0 + 2.0 + 10.0; // the topmost point in file coordinates
    // Drawing y grows downwards, so the larger y is the lower line in the file, and index i then
    // matches column i.
    std::sort(lines.begin(), lines.end(), [](const Corners& a, const Corners& b) {
        return a[0].second > b[0].second; // lowest in the file first
    });
    for (std::size_t i = 0; i < 3; ++i) {
        const double offset = 5.0 * static_cast<double>(i);
        ASSERT_EQ(lines[i].size(), 2u);
        EXPECT_NEAR(lines[i][0].first, 10.0, 1e-9);
        EXPECT_NEAR(maxY - lines[i][0].second, 10.0 + offset, 1e-9);
        EXPECT_NEAR(maxY - lines[i][1].second, 12.0 + offset, 1e-9);
    }
}

TEST(DxfImport, SelfInsertingBlocksTerminate) {
    DxfSections s;
    // LOOP inserts itself one unit higher each time; PING and PONG insert each other, and only
    // PONG holds a line. Following either without a depth limit would never end.
    s.blocks =
        dxfBlock("LOOP", dxfLine(0, 0, 1, 0, 1) +
                             dxfRecord("INSERT", {{8, "0"}, {2, "LOOP"}, {10, "0"}, {20, "1"}})) +
        dxfBlock("PING", dxfRecord("INSERT", {{2, "PONG"}, {10, "1"}, {20, "0"}})) +
        dxfBlock("PONG",
                 dxfLine(0, 0, 0, 1, 1) + dxfRecord("INSERT", {{2, "PING"}, {10, "1"}, {20, "0"}}));
    s.entities = dxfRecord("INSERT", {{8, "0"}, {2, "LOOP"}, {10, "0"}, {20, "0"}}) +
                 dxfRecord("INSERT", {{8, "0"}, {2, "PING"}, {10, "100"}, {20, "0"}});
    // LOOP draws a line on each level and gives 16. PING takes the odd levels and PONG the even
    // ones, 2 to 16, which gives 8.
    const Imported imported = importText(dxfFile(s));
    const auto paths = pathsOf(imported.ring);
    // Sixteen levels of LOOP, and PONG's line on every second of sixteen levels.
    EXPECT_EQ(paths.size(), 16u + 8u);
    expectSound(imported.ring);
}

TEST(DxfImport, UnitsBecomeMillimetres) {
    // The unit code in the header selects the factor to millimetres: inches for 1, feet for 2,
    // centimetres for 5, metres for 6. Code 0, no unit, is taken as millimetres just like 4.
    const std::pair<int, double> cases[] = {{0, 1.0}, {1, 25.4}, {2, 304.8},
                                            {4, 1.0}, {5, 10.0}, {6, 1000.0}};
    for (const auto& [units, factor] : cases) {
        SCOPED_TRACE(units);
        DxfSections s;
        s.header = "9\n$INSUNITS\n70\n" + std::to_string(units) + "\n";
        s.entities = dxfLine(0, 0, 2, 0, 1);
        const Imported imported = importText(dxfFile(s));
        const auto paths = pathsOf(imported.ring);
        ASSERT_EQ(paths.size(), 1u);
        // The line starts at x = 0, so the right edge of its box is its length: 2 feet give 609.6.
        EXPECT_NEAR(paths[0].path->boxMax.x, 2.0 * factor, 1e-9 * factor);
    }
}

TEST(DxfImport, TextOutlinesOnlyWhenAsked) {
    const std::string file = dxfEntities(
        dxfRecord("TEXT", {{8, "0"}, {62, "5"}, {10, "0"}, {20, "0"}, {40, "10"}, {1, "HI"}}) +
        dxfRecord(
            "MTEXT",
            {{8, "0"}, {62, "5"}, {10, "0"}, {20, "-20"}, {40, "5"}, {71, "1"}, {1, "a\\Pb"}}));
    // Text has its own option: with annotations taken but texts skipped, neither TEXT nor MTEXT
    // leaves anything.
    EXPECT_TRUE(importText(file, {DxfAnnotations::Take, DxfTexts::Skip}).ring.empty());
    const Imported imported = importText(file, allContent);
    const auto paths = pathsOf(imported.ring);
    // H is one contour, I one, a two, b two.
    EXPECT_EQ(paths.size(), 6u);
    // Starting from 0 means the height check also fails if no contour with exactly four stretches
    // turns up.
    double height = 0.0;
    for (const PenPath& p : paths) {
        EXPECT_EQ(p.pen, 6);
        EXPECT_EQ(p.path->closed, 1);
        if (stretchCount(*p.path) == 4) // the straight contours of H and I
            height = std::max(height, p.path->boxMax.y - p.path->boxMin.y);
    }
    EXPECT_NEAR(height, 10.0, 0.01); // capital letters are as high as the text
    expectSound(imported.ring);
}

TEST(DxfImport, UnreadableFilesFailToOpenAndEmptyOnesGiveNothing) {
    // Both texts reach the importer as existing, readable files, so it is the content that makes
    // opening fail.
    EXPECT_FALSE(importText("AutoCAD Binary DXF\r\n\x1a").opened);
    EXPECT_FALSE(importText("IN;SP1;PU0,0;PD100,0;").opened);
    DxfImporter missing;
    EXPECT_FALSE(missing.open((test::homeDir() / "absent.dxf").string()));
    // Converting after a failed open must be harmless and give an empty ring.
    EXPECT_TRUE(missing.convert(allContent).empty());

    // A well-formed file with no entities is not an error: it opens, and only the result is empty.
    const Imported empty = importText("0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n");
    EXPECT_TRUE(empty.opened);
    EXPECT_TRUE(empty.ring.empty());
    // Text after the end marker, which does not form valid group pairs, must neither fail the open
    // nor add to the drawing.
    const Imported trailing =
        importText(dxfEntities(dxfLine(0, 0, 1, 1, 1)) + "ignore\nwhat follows\nthe end\n");
    EXPECT_TRUE(trailing.opened);
    EXPECT_EQ(pathsOf(trailing.ring).size(), 1u);
}

TEST(DxfImport, CorpusFilesOpenOrFailCleanly) {
    for (const auto& file : test::corpusFiles("dxf")) {
        SCOPED_TRACE(file.string());
        DxfImporter importer;
        // Refusing a file is an accepted outcome here; the requirement is that any file that does
        // open converts into a ring with sound links and boxes. With no corpus files the test
        // passes without checking anything.
        if (!importer.open(file.string()))
            continue;
        const LayerRing ring = importer.convert(allContent);
        expectSound(ring);
    }
}

} // namespace
} // namespace brenvox
