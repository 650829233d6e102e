// DXF import: figure groups to polylines, tessellation, line types, pens and normalisation.
#include "DxfImporter.h"

#include "Plodrex.h"

#include "model/AsciiCase.h"
#include "model/CleanUp.h"
#include "model/Numeric.h"
#include "model/RingOps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <vector>

namespace brenvox {

namespace {

constexpr double fullTurn = 6.283185307;
constexpr double pi = 3.14159265358979323846;
constexpr double chordParameter = 0.35;
constexpr double angleSlack = 0.0001;
constexpr double closingDistance = 0.01;
// Guards against groups nested without end; the library's groups are trees of modest depth
// (block nesting plus continuation groups of very large blocks).
constexpr int maxGroupDepth = 4096;
// A line type cut into more pieces than this is drawn continuous: a pattern far shorter than
// the line would otherwise produce an unbounded number of paths.
constexpr double maxDashPieces = 200000.0;

struct Vertex {
    double x = 0.0;
    double y = 0.0;
};

// One figure being converted: its vertices, closed flag, colour and line type.
struct WorkingPolyline {
    std::vector<Vertex> vertices;
    bool closed = false;
    int32_t colour = 0;
    std::string_view lineType = "BYLAYER";
    double lineTypeScale = 1.0;
};

// The angular step for a curve of this circumference.
double angularStep(double circumference, double minimumStep) {
    double step = chordParameter;
    if (circumference < 60.0)
        step *= 2.2 - 0.02 * circumference;
    else if (circumference > 60.0)
        step *= 1.0153 - 0.000255 * circumference;
    return std::max(step, minimumStep);
}

// Walks the angle (or parameter) range by the step and appends point(angle) for each angle:
// the start, every step while the end has not been passed, and the end. Clockwise walking
// mirrors both angles (a turn minus the angle) and negates the step.
template <class PointAt>
void walkAngles(double start, double end, double step, bool clockwise, PointAt pointAt,
                std::vector<Vertex>& out) {
    if (!std::isfinite(start) || !std::isfinite(end) || !(step > 0.0))
        return;
    if (std::fabs(start) < 1e-9)
        start = 0.0;
    if (std::fabs(end) < 1e-9)
        end = 0.0;
    if (std::fabs(start) > 1e6)
        start = std::fmod(start, fullTurn);
    double span = end - start;
    if (span < -angleSlack || span > fullTurn + angleSlack) {
        span = std::fmod(span, fullTurn);
        if (span < -angleSlack)
            span += fullTurn;
    }
    end = start + span;
    if (clockwise) {
        start = fullTurn - start;
        end = fullTurn - end;
        step = -step;
    }
    double angle = start;
    out.push_back(pointAt(angle));
    angle += step;
    // At most a turn and a bit, walked by steps of at least 0.009: the count is bounded.
    while (step > 0.0 ? angle < end : angle > end) {
        out.push_back(pointAt(angle));
        angle += step;
    }
    out.push_back(pointAt(end));
}

void markClosedWhenEndsMeet(WorkingPolyline& polyline) {
    if (polyline.vertices.size() < 2)
        return;
    const Vertex& first = polyline.vertices.front();
    const Vertex& last = polyline.vertices.back();
    if (std::hypot(first.x - last.x, first.y - last.y) <= closingDistance)
        polyline.closed = true;
}

class Converter {
public:
    Converter(const PlodrexHeader* header, const PlodrexLineType* lineTypes, int32_t lineTypeCount,
              DxfOptions options)
        : m_clockwise(header && header->arcDirection != 0)
        , m_lineTypes(lineTypes)
        , m_lineTypeCount(lineTypes ? lineTypeCount : 0)
        , m_options(options) {}

    void group(const PlodrexFigureGroup* group, int depth);
    LayerRing take() { return std::move(m_ring); }

private:
    void arc(double cx, double cy, double radius, double start, double end, bool clockwise,
             std::vector<Vertex>& out) const;
    void bulged(const PlodrexBulgedPolyline& polyline);
    void ellipse(const PlodrexEllipse& ellipse);
    void finishPolyline(const WorkingPolyline& polyline);
    void cutIntoDashes(const WorkingPolyline& polyline, const std::vector<double>& pattern,
                       double patternLength);
    PenLayer& layerFor(int32_t colour);
    Path* addPath(int32_t colour, const std::vector<Vertex>& vertices, bool closed);
    void addDot(int32_t colour, Vertex at);

    bool m_clockwise;
    const PlodrexLineType* m_lineTypes;
    int32_t m_lineTypeCount;
    DxfOptions m_options;
    LayerRing m_ring;
};

PenLayer& Converter::layerFor(int32_t colour) {
    const uint16_t pen = penForDxfColour(colour);
    if (PenLayer* found = findLayer(m_ring.head(), pen))
        return *found;
    auto* layer = new PenLayer;
    layer->pen = pen;
    insertLayerSorted(m_ring.headRef(), layer);
    return *layer;
}

// A path through the vertices: each vertex starts a stretch that ends at the next one; a closed
// path's last stretch returns to the first vertex, an open one drops its unfinished last
// stretch; a single vertex gives one stretch of no length.
Path* Converter::addPath(int32_t colour, const std::vector<Vertex>& vertices, bool closed) {
    if (vertices.empty())
        return nullptr;
    PenLayer& layer = layerFor(colour);
    // Owned from the first node: running out of memory halfway frees what was made.
    PathRing owner(new Path);
    Path* path = owner.head();
    path->closed = closed ? 1 : 0;
    path->dot = 0;
    const std::size_t count = vertices.size();
    const std::size_t stretches = count == 1 ? 1 : closed ? count : count - 1;
    for (std::size_t i = 0; i < stretches; ++i) {
        auto* point = new PathPoint;
        const Vertex& from = vertices[i];
        const Vertex& to = count == 1 ? vertices[0] : vertices[(i + 1) % count];
        point->start.x = from.x;
        point->start.y = from.y;
        point->end.x = to.x;
        point->end.y = to.y;
        ringAppend(path->points, point);
    }
    fitPathBounds(*path);
    ringAppend(layer.paths, owner.release());
    return path;
}

// A DXF point: a closed dot path of one stretch whose attributes are 255.
void Converter::addDot(int32_t colour, Vertex at) {
    PenLayer& layer = layerFor(colour);
    PathRing owner(new Path);
    Path* path = owner.head();
    path->closed = 1;
    path->dot = 1;
    auto* point = new PathPoint;
    point->startAttribute = 255;
    point->endAttribute = 255;
    point->start.x = point->end.x = at.x;
    point->start.y = point->end.y = at.y;
    path->points = point;
    path->boxMin.x = path->boxMax.x = at.x;
    path->boxMin.y = path->boxMax.y = at.y;
    ringAppend(layer.paths, owner.release());
}

void Converter::arc(double cx, double cy, double radius, double start, double end, bool clockwise,
                    std::vector<Vertex>& out) const {
    if (!(radius > 0.0) || !std::isfinite(radius))
        return;
    const double step = angularStep(2.0 * pi * radius, 0.009);
    walkAngles(
        start, end, step, clockwise,
        [&](double angle) {
            return Vertex{cx + radius * std::sin(angle + pi / 2.0),
                          cy + radius * std::cos(angle + pi / 2.0)};
        },
        out);
}

void Converter::ellipse(const PlodrexEllipse& e) {
    const double u = std::hypot(e.majorX, e.majorY);
    if (!(u > 0.0) || !std::isfinite(u))
        return;
    const double v = u * e.axisRatio;
    const double phi = std::atan2(e.majorY, e.majorX);
    const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    const bool clockwise = m_clockwise != (e.extrusionSign <= 0);
    WorkingPolyline polyline;
    polyline.colour = e.colour;
    polyline.lineType = e.lineType ? e.lineType : "BYLAYER";
    walkAngles(
        e.startParameter, e.endParameter, angularStep(2.0 * pi * u, 0.01), clockwise,
        [&](double t) {
            const double c = std::cos(t), s = std::sin(t);
            return Vertex{e.cx + u * c * cosPhi - v * s * sinPhi,
                          e.cy + u * c * sinPhi + v * s * cosPhi};
        },
        polyline.vertices);
    markClosedWhenEndsMeet(polyline);
    finishPolyline(polyline);
}

// The arc through two vertices whose sagitta is bulge * chord / 2, from `from` to `to`,
// counter-clockwise (y up) for a positive bulge. Appends the arc's points after `from` and
// before `to`; false when the three defining points leave no circle.
bool bulgeArc(Vertex from, Vertex to, double bulge, std::vector<Vertex>& out) {
    const double dx = to.x - from.x, dy = to.y - from.y;
    const double chord = std::hypot(dx, dy);
    if (!(chord > 0.0) || !std::isfinite(bulge))
        return false;
    const double sagitta = bulge * chord / 2.0;
    // The arc's middle point lies right of the chord for a positive bulge.
    const Vertex middle{(from.x + to.x) / 2.0 + sagitta * dy / chord,
                        (from.y + to.y) / 2.0 - sagitta * dx / chord};
    // Circle through from, middle and to.
    const double ax = from.x, ay = from.y, bx = middle.x, by = middle.y, cx = to.x, cy = to.y;
    const double d = 2.0 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
    if (d == 0.0 || !std::isfinite(d))
        return false;
    const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
    const double ox = (a2 * (by - cy) + b2 * (cy - ay) + c2 * (ay - by)) / d;
    const double oy = (a2 * (cx - bx) + b2 * (ax - cx) + c2 * (bx - ax)) / d;
    const double radius = std::hypot(ax - ox, ay - oy);
    if (!std::isfinite(radius) || radius > 1e50 || !(radius > 0.0))
        return false;
    const double a1 = std::atan2(from.y - oy, from.x - ox);
    const double a2Angle = std::atan2(to.y - oy, to.x - ox);
    const double step = angularStep(2.0 * pi * radius, 0.009);
    auto pointAt = [&](double angle) {
        return Vertex{ox + radius * std::sin(angle + pi / 2.0),
                      oy + radius * std::cos(angle + pi / 2.0)};
    };
    std::vector<Vertex> points;
    // The walk emits (cx + r cos a, cy - r sin a): mirrored walking of the plain angles runs
    // counter-clockwise with y up, plain walking of the mirrored angles clockwise.
    if (bulge > 0.0)
        walkAngles(a1, a2Angle, step, true, pointAt, points);
    else
        walkAngles(fullTurn - a1, fullTurn - a2Angle, step, false, pointAt, points);
    if (points.size() >= 2)
        out.insert(out.end(), points.begin() + 1, points.end() - 1);
    return true;
}

void Converter::bulged(const PlodrexBulgedPolyline& p) {
    if (!p.vertices || p.vertexCount <= 0)
        return;
    const std::size_t count = static_cast<std::size_t>(p.vertexCount);
    WorkingPolyline polyline;
    polyline.closed = (p.flags & PLODREX_POLYLINE_CLOSED) != 0;
    polyline.colour = p.colour;
    polyline.lineType = p.lineType ? p.lineType : "BYLAYER";
    auto bulgeOf = [&](std::size_t i) { return p.bulges ? p.bulges[i] : 0.0; };
    auto isZero = [](double bulge) { return saturatingCast<int64_t>(bulge * 1e11) == 0; };
    for (std::size_t i = 0; i < count; ++i) {
        const Vertex here{p.vertices[i].x, p.vertices[i].y};
        if (i + 1 == count || isZero(bulgeOf(i))) {
            polyline.vertices.push_back(here);
            continue;
        }
        const Vertex next{p.vertices[i + 1].x, p.vertices[i + 1].y};
        if (std::fabs(here.x - next.x) <= 0.0001 && std::fabs(here.y - next.y) <= 0.0001)
            continue; // the segment has no length: dropped, the next vertex stands for both
        polyline.vertices.push_back(here);
        bulgeArc(here, next, bulgeOf(i), polyline.vertices);
    }
    // The closing segment of a closed polyline is an arc too when the last vertex has a bulge.
    if (polyline.closed && count >= 2 && !isZero(bulgeOf(count - 1))) {
        const Vertex last{p.vertices[count - 1].x, p.vertices[count - 1].y};
        const Vertex first{p.vertices[0].x, p.vertices[0].y};
        bulgeArc(last, first, bulgeOf(count - 1), polyline.vertices);
    }
    finishPolyline(polyline);
}

void Converter::finishPolyline(const WorkingPolyline& polyline) {
    if (polyline.vertices.empty())
        return;
    const PlodrexLineType* type = nullptr;
    for (int32_t i = 0; i < m_lineTypeCount; ++i) {
        if (m_lineTypes[i].name &&
            equalsIgnoringAsciiCase(m_lineTypes[i].name, polyline.lineType)) {
            type = &m_lineTypes[i];
            break;
        }
    }
    if (!type || type->elementCount <= 1 || !type->pattern) {
        addPath(polyline.colour, polyline.vertices, polyline.closed);
        return;
    }
    // Pattern text: code,value pairs; 49 a dash length, 74 the complex-element flags.
    std::vector<double> dashes;
    bool complex = false;
    std::string_view text = type->pattern;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string code(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        const std::size_t next = text.find(',');
        const std::string value(text.substr(0, next));
        text = next == std::string_view::npos ? std::string_view() : text.substr(next + 1);
        const int groupCode = std::atoi(code.c_str());
        if (groupCode == 49)
            dashes.push_back(std::strtod(value.c_str(), nullptr));
        else if (groupCode == 74 && std::atoi(value.c_str()) > 0)
            complex = true;
    }
    if (complex || dashes.size() < 2) {
        addPath(polyline.colour, polyline.vertices, polyline.closed);
        return;
    }
    cutIntoDashes(polyline, dashes, std::fabs(type->totalLength));
}

// Lays the pattern along the polyline, centred so that both ends get the same partial first
// element: e, d1 ... dk-1, (n - 1) full cycles, e.
void Converter::cutIntoDashes(const WorkingPolyline& polyline, const std::vector<double>& pattern,
                              double patternLength) {
    std::vector<Vertex> points = polyline.vertices;
    if (polyline.closed)
        points.push_back(points.front());
    double total = 0.0;
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        total += std::hypot(points[i + 1].x - points[i].x, points[i + 1].y - points[i].y);
    const double cycles = patternLength > 0.0 ? std::floor(total / patternLength) : 0.0;
    const double k = static_cast<double>(pattern.size());
    if (!(cycles >= 1.0) || !std::isfinite(total) || cycles * k > maxDashPieces) {
        addPath(polyline.colour, polyline.vertices, polyline.closed);
        return;
    }
    const long n = static_cast<long>(cycles);
    const double edge = (total - cycles * patternLength + std::fabs(pattern[0])) / 2.0;

    // Walking position: segment index and distance along it.
    std::size_t segment = 0;
    double along = 0.0;
    auto position = [&]() {
        if (segment + 1 >= points.size())
            return points.back();
        const Vertex& a = points[segment];
        const Vertex& b = points[segment + 1];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        const double t = length > 0.0 ? along / length : 0.0;
        return Vertex{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    };
    // Advances by `distance` (to the end for infinity), collecting every vertex passed.
    auto advance = [&](double distance, std::vector<Vertex>* passed) {
        while (segment + 1 < points.size()) {
            const Vertex& a = points[segment];
            const Vertex& b = points[segment + 1];
            const double remaining = std::hypot(b.x - a.x, b.y - a.y) - along;
            if (distance < remaining) {
                along += distance;
                return;
            }
            distance -= remaining;
            ++segment;
            along = 0.0;
            if (passed && segment + 1 < points.size())
                passed->push_back(points[segment]);
        }
    };

    Path* current = nullptr; // the dash path the last drawn piece ended
    auto piece = [&](double kind, double length) {
        if (kind < 0.0) {
            advance(length, nullptr);
            current = nullptr;
            return;
        }
        if (kind == 0.0) {
            advance(length, nullptr);
            addDot(polyline.colour, position());
            return;
        }
        std::vector<Vertex> stretch{position()};
        advance(length, &stretch);
        const Vertex end = position();
        if (end.x != stretch.back().x || end.y != stretch.back().y)
            stretch.push_back(end);
        if (current) {
            for (std::size_t i = 1; i < stretch.size(); ++i)
                extendPath(*current, stretch[i].x, stretch[i].y);
        } else {
            current = addPath(polyline.colour, stretch, false);
        }
    };

    piece(pattern[0], edge);
    for (std::size_t i = 1; i < pattern.size(); ++i)
        piece(pattern[i], std::fabs(pattern[i]));
    for (long cycle = 1; cycle < n; ++cycle) {
        for (double d : pattern)
            piece(d, std::fabs(d));
    }
    // The last piece runs to the very end, whatever rounding left over.
    piece(pattern[0], std::numeric_limits<double>::infinity());
}

void Converter::group(const PlodrexFigureGroup* g, int depth) {
    if (!g || depth > maxGroupDepth)
        return;
    auto lineTypeOf = [](const char* name) { return name ? std::string_view(name) : "BYLAYER"; };
    for (int i = 0; i < g->pointCount && g->points; ++i)
        addDot(g->points[i].colour, {g->points[i].x, g->points[i].y});
    for (int i = 0; i < g->lineCount && g->lines; ++i) {
        const PlodrexLine& line = g->lines[i];
        WorkingPolyline polyline;
        polyline.vertices = {{line.x1, line.y1}, {line.x2, line.y2}};
        polyline.colour = line.colour;
        polyline.lineType = lineTypeOf(line.lineType);
        finishPolyline(polyline);
    }
    for (int i = 0; i < g->vertexLineCount && g->vertexLines; ++i) {
        const PlodrexVertexLine& line = g->vertexLines[i];
        WorkingPolyline polyline;
        polyline.vertices = {{line.first.x, line.first.y}, {line.second.x, line.second.y}};
        polyline.colour = line.colour;
        polyline.lineType = lineTypeOf(line.lineType);
        finishPolyline(polyline);
    }
    for (int i = 0; i < g->bulgedPolylineCount && g->bulgedPolylines; ++i)
        bulged(g->bulgedPolylines[i]);
    for (int i = 0; i < g->arcCount && g->arcs; ++i) {
        const PlodrexArc& a = g->arcs[i];
        WorkingPolyline polyline;
        polyline.colour = a.colour;
        polyline.lineType = lineTypeOf(a.lineType);
        arc(a.cx, a.cy, a.radius, a.startAngle, a.endAngle, m_clockwise, polyline.vertices);
        markClosedWhenEndsMeet(polyline);
        finishPolyline(polyline);
    }
    for (int i = 0; i < g->circleCount && g->circles; ++i) {
        const PlodrexCircle& c = g->circles[i];
        WorkingPolyline polyline;
        polyline.colour = c.colour;
        polyline.lineType = lineTypeOf(c.lineType);
        arc(c.cx, c.cy, c.radius, 0.0, fullTurn, m_clockwise, polyline.vertices);
        markClosedWhenEndsMeet(polyline);
        finishPolyline(polyline);
    }
    for (int i = 0; i < g->ellipseCount && g->ellipses; ++i)
        ellipse(g->ellipses[i]);
    for (int i = 0; i < g->readyPolylineCount && g->readyPolylines; ++i) {
        const PlodrexReadyPolyline& ready = g->readyPolylines[i];
        if (!ready.vertices || ready.vertexCount <= 0)
            continue;
        WorkingPolyline polyline;
        polyline.closed = (ready.closed & 1) != 0;
        polyline.colour = ready.colour;
        polyline.lineType = lineTypeOf(ready.lineType);
        polyline.lineTypeScale = ready.lineTypeScale;
        polyline.vertices.reserve(static_cast<std::size_t>(ready.vertexCount));
        for (int32_t k = 0; k < ready.vertexCount; ++k)
            polyline.vertices.push_back({ready.vertices[k].x, ready.vertices[k].y});
        finishPolyline(polyline);
    }
    for (int i = 0; i < g->blockReferenceCount && g->blockReferences; ++i) {
        const PlodrexBlockReference& reference = g->blockReferences[i];
        const std::string_view name = reference.name ? reference.name : "";
        if (name == "HATCH")
            continue;
        if (name == "DIMENSION" && m_options.annotations != DxfAnnotations::Take)
            continue;
        group(reference.group, depth + 1);
    }
    if (m_options.texts == DxfTexts::Take) {
        for (int i = 0; i < g->textCount && g->texts; ++i) {
            const PlodrexTextOutlines& text = g->texts[i];
            for (int32_t k = 0; k < text.outlineCount && text.outlines; ++k) {
                const PlodrexOutline& outline = text.outlines[k];
                if (!outline.vertices || outline.vertexCount <= 0)
                    continue;
                std::vector<Vertex> vertices;
                vertices.reserve(static_cast<std::size_t>(outline.vertexCount));
                for (int32_t v = 0; v < outline.vertexCount; ++v)
                    vertices.push_back({outline.vertices[v].x, outline.vertices[v].y});
                addPath(outline.colour, vertices, (outline.closed & 1) != 0);
            }
        }
    }
}

} // namespace

uint16_t penForDxfColour(int32_t colour) {
    if (colour <= 0 || colour > 255)
        return 8;
    return static_cast<uint16_t>(colour + 1);
}

DxfImporter::~DxfImporter() {
    close();
}

bool DxfImporter::open(const std::string& path) {
    close();
    uint16_t status = 0;
    // Chord tolerances of splines and glyph outlines, as fractions of each curve's size.
    if (plodrexReadFile(path.c_str(), 0.0005, 0.0005, 0.0, &status) == 0)
        return false;
    m_open = true;
    m_header = plodrexHeader();
    return true;
}

LayerRing DxfImporter::convert(DxfOptions options) {
    m_options = options;
    if (!m_open)
        return LayerRing();
    m_lineTypes = plodrexLineTypes(&m_lineTypeCount);
    int32_t layerCount = 0;
    const PlodrexLayer* layers = plodrexLayers(-1, &layerCount);
    Converter converter(m_header, m_lineTypes, m_lineTypeCount, options);
    for (int32_t i = 0; i < layerCount && layers; ++i) {
        const PlodrexLayer& layer = layers[i];
        if (!layer.on || !layer.entities)
            continue;
        for (int32_t e = 0; e < layer.entityCount; ++e) {
            const PlodrexEntity& entity = layer.entities[e];
            if (entity.code == PLODREX_ENTITY_FILL)
                continue;
            if (entity.code == PLODREX_ENTITY_ANNOTATION &&
                options.annotations != DxfAnnotations::Take)
                continue;
            converter.group(entity.group, 0);
        }
    }
    LayerRing ring = converter.take();
    normaliseDrawing(ring.head(), 0.0, 0.0, DotFlags::Keep);
    return ring;
}

void DxfImporter::close() {
    if (!m_open)
        return;
    plodrexRelease();
    m_open = false;
    m_header = nullptr;
    m_lineTypes = nullptr;
    m_lineTypeCount = 0;
}

} // namespace brenvox
