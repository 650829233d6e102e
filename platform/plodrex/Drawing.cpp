// Building the interface records from a parsed file: units, colours, line types, block
// expansion into world coordinates, arcs and ellipses, splines and text outlines.
#include "Drawing.h"

#include "Curves.h"
#include "DxfModel.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace plodrex {

// Equal texts share one stored string, so records naming the same line type or layer get the same
// pointer. The string sits behind a unique_ptr, so rehashing or growth of the map moves only the
// owner, and pointers handed out earlier keep their value.
const char* Drawing::intern(std::string_view text) {
    std::string key(text);
    auto found = m_texts.find(key);
    if (found != m_texts.end())
        return found->second->c_str();
    // The owned copy is made and its pointer taken before the emplace, because both key and owner
    // are moved from there.
    auto owned = std::make_unique<std::string>(key);
    const char* result = owned->c_str();
    m_texts.emplace(std::move(key), std::move(owned));
    return result;
}

namespace {

constexpr std::size_t maxGroupEntries = 32767; // the 16-bit counts of a figure group

// fmod keeps the sign of its argument, so negative results are raised by one turn: -pi/2 becomes 3
// pi/2. A negative angle close enough to zero can round up to exactly fullTurn, so callers should
// not count on a strictly smaller value.
double normaliseAngle(double angle) {
    double result = std::fmod(angle, fullTurn);
    if (result < 0.0)
        result += fullTurn;
    return result;
}

// Value initialisation clears whatever the record holds besides x and y, so nothing undefined
// reaches the reader of the interface.
PlodrexVertex vertex(Vec2 p) {
    PlodrexVertex v{};
    v.x = p.x;
    v.y = p.y;
    return v;
}

// Geometry being collected for one figure group, before it becomes records.
struct GroupBuilder {
    std::vector<PlodrexPoint> points;
    std::vector<PlodrexLine> lines;
    std::vector<PlodrexVertexLine> vertexLines;
    // ready[i] belongs to readyVertices[i]. Vertex counts and pointers stay unset in the record
    // until finish hands the vertices to the drawing, so both vectors must grow and split
    // together.
    std::vector<PlodrexReadyPolyline> ready;
    std::vector<std::vector<PlodrexVertex>> readyVertices;
    // Three vectors in step: record, vertices and bulges of one polyline share an index, and the
    // two inner vectors have equal length.
    std::vector<PlodrexBulgedPolyline> bulged;
    std::vector<std::vector<PlodrexVertex>> bulgedVertices;
    std::vector<std::vector<double>> bulgedBulges;
    std::vector<PlodrexArc> arcs;
    std::vector<PlodrexCircle> circles;
    std::vector<PlodrexEllipse> ellipses;
    // One inner vector per text entity, one outline per contour; texts[i][k] takes its vertices
    // from textVertices[i][k].
    std::vector<std::vector<PlodrexOutline>> texts;
    std::vector<std::vector<std::vector<PlodrexVertex>>> textVertices;
    // Nested groups by name. Only the pointer is held, so a name must be interned in the drawing
    // or be a string literal to outlive this builder.
    std::vector<std::pair<const char*, std::unique_ptr<GroupBuilder>>> references;
};

// Moves the entries past `limit` from `from` to the end of `to`.
template <class T>
void moveTail(std::vector<T>& from, std::vector<T>& to, std::size_t limit) {
    // Nothing happens at or below the limit, which lets finish call this for all kinds when just
    // one of them overflows.
    if (from.size() <= limit)
        return;
    to.insert(to.end(), std::make_move_iterator(from.begin() + static_cast<std::ptrdiff_t>(limit)),
              std::make_move_iterator(from.end()));
    // Cuts off the elements just moved from; the first `limit` entries keep their order and index,
    // so parallel vectors cut at the same limit still match.
    from.resize(limit);
}

// What an entity inherits from the place where it is drawn. build makes the outermost one,
// emitBlock derives one for each block level; entities are resolved against it and never changed.
struct Context {
    Affine toWorld;              // file units to world millimetres
    int byBlockColour = 0;       // what BYBLOCK resolves to
    // Has no default, so whoever creates a context must set it before entities are emitted.
    const char* byBlockLineType; // likewise for line types
    // -1 means no substitution, as at the top level, where layer "0" is an ordinary layer.
    int layerZeroAs = -1;        // the layer that entities on layer "0" take inside a block
    // 0 for the entities of the drawing itself, one more for each block around them; it limits
    // recursion and decides whether layer visibility is tested here.
    int depth = 0;
};

// Turns the model into records in one run of build. Each top-level entity gets its own
// GroupBuilder, emit fills it with world geometry (recursing through blocks), and finish converts
// it into records whose arrays the drawing keeps. Model and drawing are held by reference and must
// outlive the builder; the budget and the notes are shared by the whole run.
class Builder {
public:
    // Both tolerances end up within 1e-5 to 0.1. A NaN or infinite value is first replaced by 0
    // and so becomes 1e-5, the finest setting; without that step NaN would pass through clamp
    // unchanged.
    Builder(const DxfModel& model, Drawing& drawing, double splineTolerance, double textTolerance)
        : m_model(model)
        , m_drawing(drawing)
        , m_splineTolerance(
              std::clamp(std::isfinite(splineTolerance) ? splineTolerance : 0.0, 1e-5, 0.1))
        , m_textTolerance(std::clamp(std::isfinite(textTolerance) ? textTolerance : 0.0, 1e-5, 0.1))
        , m_factor(millimetresPerUnit(model.insertUnits)) {}

    void build();

private:
    bool spend(std::size_t elements);
    std::size_t arcCost(double radius, double span) const;
    int resolveColour(const Entity& entity, const Context& context) const;
    const char* resolveLineType(const Entity& entity, const Context& context);
    bool layerVisible(const Entity& entity, const Context& context) const;
    void emit(const Entity& entity, const Context& context, GroupBuilder& group);
    void emitConic(Vec2 centre, Vec2 a, Vec2 b, double t0, double span, bool fullCircle,
                   const Affine& map, int colour, const char* lineType, GroupBuilder& group);
    void emitPolyline(const Entity& entity, const Affine& map, int colour, const char* lineType,
                      GroupBuilder& group);
    void emitText(const Entity& entity, const Affine& map, int colour, GroupBuilder& group);
    void emitInsert(const Entity& entity, const Context& context, GroupBuilder& group);
    void emitBlock(int blockIndex, const Affine& map, const Context& context, int colour,
                   const char* lineType, int layer, const char* referenceName, GroupBuilder& group);
    void addReady(GroupBuilder& group, const std::vector<Vec2>& points, bool closed, int colour,
                  const char* lineType);
    const PlodrexFigureGroup* finish(GroupBuilder& builder, const char* name);

    const DxfModel& m_model;
    Drawing& m_drawing;
    double m_splineTolerance; // chord tolerance as a fraction of a spline's extent
    double m_textTolerance;   // likewise of a text's cap height
    // Millimetres per file unit; it enters the geometry once, through the outermost context's map.
    double m_factor;
    // Elements charged so far, over all entities and block copies; it never goes down.
    std::size_t m_spent = 0;
    // PLODREX_NOTE_ bits gathered on the way. The element limit bit also serves as the stop signal
    // for the loops over entities and copies.
    uint32_t m_notes = 0;
    // Index of layer "0" in the model's layers, looked up once in build because each entity is
    // compared with it.
    int m_layerZero = 0;
    // Interned once: the names every record points at.
    std::vector<const char*> m_lineTypeNames;
    // Indexed by layer number, like the model's layers; the other name tables likewise follow the
    // order of the model's own lists.
    std::vector<const char*> m_layerLineTypes;
    std::vector<const char*> m_blockNames;
    const char* m_hatch = nullptr;
    const char* m_dimension = nullptr;
};

// Charges the budget before geometry is stored. A refused request leaves m_spent as it was, so a
// later, smaller one may still succeed; the note set here is what makes build, emitInsert and
// emitBlock stop.
bool Builder::spend(std::size_t elements) {
    if (m_spent + elements > defaultElementBudget) {
        m_notes |= PLODREX_NOTE_ELEMENT_LIMIT;
        return false;
    }
    m_spent += elements;
    return true;
}

// The points the importer makes of an arc, by its step rule (0.35 radians, shortened for
// circumferences above 60 mm down to 0.009): the cost of the arc in the element budget.
std::size_t Builder::arcCost(double radius, double span) const {
    // The radius is in world millimetres, since emitConic calls this after mapping.
    const double circumference = fullTurn * radius;
    double step = 0.35;
    if (circumference < 60.0)
        step *= 2.2 - 0.02 * circumference;
    else if (circumference > 60.0)
        step *= 1.0153 - 0.000255 * circumference;
    // The linear rule falls below this floor, and then below zero, once the circumference passes
    // about 3880 mm. A radius of 1000 mm therefore counts 6.283 / 0.009 = 698, plus 2, or 700
    // points for a full circle.
    step = std::max(step, 0.009);
    // For a 5 mm circle the circumference is 31.4, the step 0.35 * 1.572 = 0.55, and the cost 11 +
    // 2 = 13. The addition keeps even the shortest arc from being free.
    return static_cast<std::size_t>(std::min(span, fullTurn) / step) + 2;
}

// Explicit colours pass straight through. BYLAYER takes the colour of the entity's layer, or of
// the reference's layer for an entity on layer "0" inside a block; BYBLOCK takes what the
// enclosing reference resolved to.
int Builder::resolveColour(const Entity& entity, const Context& context) const {
    int colour = entity.colour;
    if (colour == colourByLayer) {
        int layer = entity.layer;
        if (layer == m_layerZero && context.layerZeroAs >= 0)
            layer = context.layerZeroAs;
        colour = m_model.layers[static_cast<std::size_t>(layer)].colour;
    } else if (colour == colourByBlock) {
        colour = context.byBlockColour;
    }
    // Layer and context colours are clamped as well, so a record's colour is always 0 to 255
    // whatever the file holds.
    return std::clamp(colour, 0, 255);
}

// The index -2 stands for BYBLOCK, and 0 or more selects a line type of the model. Other negative
// values fall through to the layer, with the same substitution for layer "0" as in resolveColour.
const char* Builder::resolveLineType(const Entity& entity, const Context& context) {
    if (entity.lineType == -2)
        return context.byBlockLineType;
    if (entity.lineType >= 0)
        return m_lineTypeNames[static_cast<std::size_t>(entity.lineType)];
    int layer = entity.layer;
    if (layer == m_layerZero && context.layerZeroAs >= 0)
        layer = context.layerZeroAs;
    return m_layerLineTypes[static_cast<std::size_t>(layer)];
}

// Top-level entities always pass because build delivers the layer's on flag next to them. Within a
// block the entity's own layer is lost in the expansion, so it has to be judged here.
bool Builder::layerVisible(const Entity& entity, const Context& context) const {
    // Inside blocks an entity on a switched-off layer of its own is hidden; layer "0" follows
    // the reference, whose layer the importer judges.
    if (context.depth == 0 || entity.layer == m_layerZero)
        return true;
    return m_model.layers[static_cast<std::size_t>(entity.layer)].on;
}

// Stores a polyline whose points are already in world coordinates. Points that are not finite are
// left out one by one and the rest are joined; if none remain, no record is made.
void Builder::addReady(GroupBuilder& group, const std::vector<Vec2>& points, bool closed,
                       int colour, const char* lineType) {
    // The charge is for the points passed in, before any are dropped, and a refusal discards the
    // whole polyline rather than shortening it.
    if (points.empty() || !spend(points.size()))
        return;
    std::vector<PlodrexVertex> vertices;
    vertices.reserve(points.size());
    for (const Vec2& p : points) {
        if (finite(p))
            vertices.push_back(vertex(p));
    }
    if (vertices.empty())
        return;
    PlodrexReadyPolyline polyline{};
    polyline.closed = closed ? 1 : 0;
    polyline.colour = colour;
    polyline.lineType = lineType;
    polyline.lineTypeScale = 1.0;
    polyline.secondText = "";
    // Record and vertices are appended together to keep their indexes equal; finish fills in the
    // count and pointer.
    group.ready.push_back(polyline);
    group.readyVertices.push_back(std::move(vertices));
}

// A conic arc c + a cos t + b sin t for t from t0 over `span` (file units, before `map`).
// Circles stay circles under maps that keep them; everything else becomes an ellipse.
void Builder::emitConic(Vec2 centre, Vec2 a, Vec2 b, double t0, double span, bool fullCircle,
                        const Affine& map, int colour, const char* lineType, GroupBuilder& group) {
    // The centre takes the full map, while the half-axes are directions and take only its linear
    // part, so translation does not distort them.
    const Vec2 c = map.apply(centre);
    Vec2 u = map.applyLinear(a);
    Vec2 v = map.applyLinear(b);
    if (!finite(c) || !finite(u) || !finite(v) || !std::isfinite(t0) || !std::isfinite(span))
        return;
    const double lu = length(u), lv = length(v);
    // Written as negated comparisons so that NaN also counts as no length. One zero axis is still
    // accepted here and yields a flat ellipse.
    if (!(lu > 0.0) && !(lv > 0.0))
        return;
    const bool full = span >= fullTurn - 1e-12;
    const double scale = std::max(lu, lv);
    // The mapped half-axes must be equally long and perpendicular, each within 1e-9 relative to
    // the size, so the test works alike for tiny and huge circles.
    const bool circular =
        std::fabs(lu - lv) <= 1e-9 * scale && std::fabs(dot(u, v)) <= 1e-9 * scale * scale;
    if (circular) {
        if (!spend(arcCost(lu, span)))
            return;
        // A full turn that did not come from a circle entity stays an arc record, with an end
        // angle one turn past its start.
        if (full && fullCircle) {
            PlodrexCircle circle{};
            circle.cx = c.x;
            circle.cy = c.y;
            circle.radius = lu;
            circle.lineType = lineType;
            circle.colour = colour;
            group.circles.push_back(circle);
            return;
        }
        // World angles (counter-clockwise, y up) of the arc's ends, then the interface's
        // clockwise convention: the arc runs from 2 pi - end to 2 pi - start.
        const double phi = std::atan2(u.y, u.x);
        // A positive cross product means that growing t still runs counter-clockwise; a mirroring
        // map reverses it. alpha0 is the smaller of the two end angles either way, hence the span
        // subtracted in the mirrored case.
        const bool turned = cross(u, v) > 0.0;
        const double alpha0 = turned ? phi + t0 : phi - t0 - span;
        PlodrexArc arc{};
        arc.cx = c.x;
        arc.cy = c.y;
        arc.radius = lu;
        // A quarter arc from 0 to pi/2 has alpha0 = 0 and gives start 3 pi/2, end 2 pi. Mirrored
        // in x, phi is pi and alpha0 pi/2, giving start pi, end 3 pi/2. The end is built from the
        // start, so it may exceed 2 pi but is never smaller.
        arc.startAngle = normaliseAngle(-(alpha0 + span));
        arc.endAngle = arc.startAngle + std::min(span, fullTurn);
        arc.lineType = lineType;
        arc.colour = colour;
        group.arcs.push_back(arc);
        return;
    }
    // Principal axes of the ellipse spanned by the conjugate half-axes u and v.
    const double tau = 0.5 * std::atan2(2.0 * dot(u, v), dot(u, u) - dot(v, v));
    Vec2 major = u * std::cos(tau) + v * std::sin(tau);
    Vec2 minor = v * std::cos(tau) - u * std::sin(tau);
    double shift = tau;
    // atan2 already picks the long axis, so this matters when rounding decides between nearly
    // equal lengths. Exchanging the axes with one sign reversed and adding a quarter turn to the
    // shift describes the same points.
    if (length(minor) > length(major)) {
        const Vec2 oldMajor = major;
        major = minor;
        minor = oldMajor * -1.0;
        shift += pi / 2.0;
    }
    const double lm = length(major);
    // Charged by the longer half-axis, which for a flat ellipse is above what a circle of mean
    // radius would cost.
    if (!(lm > 0.0) || !spend(arcCost(lm, span)))
        return;
    PlodrexEllipse ellipse{};
    ellipse.cx = c.x;
    ellipse.cy = c.y;
    ellipse.majorX = major.x;
    ellipse.majorY = major.y;
    ellipse.axisRatio = std::min(length(minor) / lm, 1.0);
    // Tells which way the parameter runs: -1 when the minor axis lies clockwise from the major
    // one, as after mirroring. A flat ellipse has a zero product and counts as 1.
    ellipse.extrusionSign = cross(major, minor) >= 0.0 ? 1 : -1;
    if (full) {
        ellipse.startParameter = 0.0;
        ellipse.endParameter = fullTurn;
    } else {
        // With u = (1, 0), v = (0, 2), t0 = 0 and a quarter span, the major axis is (0, 2), the
        // shift pi/2, and the parameters run from 3 pi/2 to 2 pi. At 3 pi/2 the curve is at (1,
        // 0), which is u, as it should be.
        ellipse.startParameter = normaliseAngle(t0 - shift);
        ellipse.endParameter = ellipse.startParameter + span;
    }
    ellipse.lineType = lineType;
    ellipse.colour = colour;
    group.ellipses.push_back(ellipse);
}

// Chooses between two record kinds: ready polylines for 3D polylines and for bulges under a map
// that would distort arcs, bulged polylines for everything else.
void Builder::emitPolyline(const Entity& entity, const Affine& map, int colour,
                           const char* lineType, GroupBuilder& group) {
    const std::size_t count = entity.points.size();
    if (count == 0)
        return;
    // This kind is drawn with straight segments; bulges, if the entity has any, are not looked at.
    if (entity.kind == EntityKind::Polyline3d) {
        std::vector<Vec2> points;
        points.reserve(count);
        for (const Vec2& p : entity.points)
            points.push_back(map.apply(p));
        addReady(group, points, entity.closed, colour, lineType);
        return;
    }
    const bool anyBulge =
        std::any_of(entity.bulges.begin(), entity.bulges.end(), [](double b) { return b != 0.0; });
    if (anyBulge && !map.isSimilarity()) {
        // Arcs do not stay arcs under unequal scaling: the segments are sampled here.
        std::vector<Vec2> points;
        // A closed polyline has one more segment, from the last point back to the first, which the
        // modulo below reaches.
        const std::size_t segments = entity.closed ? count : count - 1;
        points.push_back(map.apply(entity.points[0]));
        for (std::size_t i = 0; i < segments; ++i) {
            const Vec2 p1 = entity.points[i];
            const Vec2 p2 = entity.points[(i + 1) % count];
            // A bulge list shorter than the point list is allowed; the missing entries count as
            // straight.
            const double bulge = i < entity.bulges.size() ? entity.bulges[i] : 0.0;
            const Vec2 chord = p2 - p1;
            if (bulge != 0.0 && std::isfinite(bulge) && length(chord) > 0.0) {
                // A bulge is the tangent of a quarter of the arc's sweep, positive for
                // counter-clockwise. A bulge of 1 from (0, 0) to (2, 0) sweeps pi about the centre
                // (1, 0) with radius 1 and passes through (1, -1).
                const double sweep = 4.0 * std::atan(bulge);
                // The centre lies on the perpendicular through the chord's middle, to the left for
                // bulges between 0 and 1. The factor changes sign past 1, putting the centre on
                // the other side for arcs of more than half a turn.
                const Vec2 centre = (p1 + p2) * 0.5 + Vec2{-chord.y, chord.x} *
                                                          ((1.0 - bulge * bulge) / (4.0 * bulge));
                const double radius = length(p1 - centre);
                const double start = std::atan2(p1.y - centre.y, p1.x - centre.x);
                // One step per started 0.1 radians, so a half circle gets 32.
                const int steps = std::clamp(static_cast<int>(std::fabs(sweep) / 0.1) + 1, 1, 64);
                // Inner points only. The segment's end is added below from the file's own point,
                // so neighbouring segments meet exactly. Sampling is done in file units, where the
                // arc is still circular, and mapped afterwards.
                for (int k = 1; k < steps; ++k) {
                    const double angle = start + sweep * k / steps;
                    points.push_back(
                        map.apply(centre + Vec2{std::cos(angle), std::sin(angle)} * radius));
                }
            }
            // The last segment of a closed polyline ends at the first point, which is already in
            // the list; the closed flag draws that segment.
            if (!(entity.closed && i + 1 == segments))
                points.push_back(map.apply(p2));
        }
        addReady(group, points, entity.closed, colour, lineType);
        return;
    }
    if (!spend(count))
        return;
    // Mirroring turns every arc the other way round.
    const double sign = map.determinant() < 0.0 ? -1.0 : 1.0;
    std::vector<PlodrexVertex> vertices;
    std::vector<double> bulges;
    vertices.reserve(count);
    bulges.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Vec2 p = map.apply(entity.points[i]);
        // One bad vertex drops the whole polyline. Leaving out just that vertex, as addReady does,
        // would attach its bulge to a different segment.
        if (!finite(p))
            return;
        vertices.push_back(vertex(p));
        const double bulge = i < entity.bulges.size() ? entity.bulges[i] * sign : 0.0;
        // A bulge that is not finite makes its segment straight, while the vertex is kept.
        bulges.push_back(std::isfinite(bulge) ? bulge : 0.0);
    }
    PlodrexBulgedPolyline polyline{};
    polyline.vertexCount = static_cast<int32_t>(std::min<std::size_t>(count, INT32_MAX));
    polyline.flags = entity.closed ? PLODREX_POLYLINE_CLOSED : 0;
    polyline.colour = colour;
    polyline.lineType = lineType;
    group.bulged.push_back(polyline);
    group.bulgedVertices.push_back(std::move(vertices));
    group.bulgedBulges.push_back(std::move(bulges));
}

// Lays the text out in cap-height units, builds one map from there to world millimetres, and
// stores the contours as closed outlines. TEXT is a single line placed by alignment codes; MTEXT
// is a block of lines hung on one of nine attachment points.
void Builder::emitText(const Entity& entity, const Affine& map, int colour, GroupBuilder& group) {
    FontOutlines& font = FontOutlines::instance();
    if (!font.available()) {
        m_notes |= PLODREX_NOTE_NO_FONT;
        return;
    }
    const double height = entity.height;
    // A zero determinant means the map flattens the plane to a line or point, where outlines would
    // enclose nothing, so such text is skipped.
    const double mapScale = std::sqrt(std::fabs(map.determinant()));
    if (!(height > 0.0) || !std::isfinite(height) || !(mapScale > 0.0))
        return;
    bool truncated = false;
    const std::u32string decoded =
        decodeText(entity.text, m_model.codePage, maxTextCharacters, truncated);
    if (truncated)
        m_notes |= PLODREX_NOTE_TEXT_LIMIT;
    const double tolerance = m_textTolerance;

    std::vector<std::vector<Vec2>> contours; // cap units, already placed
    Affine local;                            // cap units to the entity's coordinates
    if (entity.kind == EntityKind::Text) {
        // The width is needed before placement, because alignment and fitting are computed from
        // it. The contours still start at x = 0 here.
        const double width = font.layoutLine(plainText(decoded), tolerance, contours);
        const double widthFactor = entity.widthFactor > 0.0 && std::isfinite(entity.widthFactor)
                                       ? entity.widthFactor
                                       : 1.0;
        double sx = height * widthFactor, sy = height;
        double rotation = entity.rotation;
        Vec2 anchor = entity.centre;
        double dx = 0.0, dy = 0.0;
        const int h = entity.horizontal, v = entity.vertical;
        // Text stretched between two points. A width of 4 over a distance of 20 gives sx = 5. Code
        // 3 also derives the height, keeping the width factor (5 / 0.8 = 6.25 for a factor of
        // 0.8); code 5 keeps the entity's height. Coinciding points or an empty line leave size
        // and rotation as given.
        if ((h == 3 || h == 5) && entity.hasAlignPoint) {
            const Vec2 direction = entity.alignPoint - entity.centre;
            const double span = length(direction);
            if (span > 0.0 && width > 0.0) {
                rotation = std::atan2(direction.y, direction.x);
                sx = span / width;
                if (h == 3)
                    sy = sx / widthFactor;
            }
        } else {
            // The align point applies only when some alignment is set; plain left-baseline text
            // hangs on `centre`, as does aligned text without an align point.
            if ((h != 0 || v != 0) && entity.hasAlignPoint)
                anchor = entity.alignPoint;
            if (h == 1 || h == 4)
                dx = -width / 2.0;
            else if (h == 2)
                dx = -width;
            // Offsets are in cap heights: half a capital down for the middle, up by the descent so
            // that descenders rest on the anchor, or a full capital down so that capitals end
            // there.
            if (h == 4 || v == 2)
                dy = -0.5;
            else if (v == 1)
                dy = font.descent();
            else if (v == 3)
                dy = -1.0;
        }
        const double shear = std::isfinite(entity.oblique) ? std::tan(entity.oblique) : 0.0;
        // p -> anchor + R(rotation) * (((x + dx) + (y + dy) shear) sx, (y + dy) sy)
        Affine shape;
        shape.a = sx;
        shape.b = 0.0;
        shape.c = shear * sx;
        shape.d = sy;
        // The offsets are applied before the slant, so moving the text vertically also moves it
        // sideways by dy * shear. Dropping that term would shift slanted text off its anchor.
        shape.tx = (dx + dy * shear) * sx;
        shape.ty = dy * sy;
        // `after` applies its argument first: shape, then rotation, then the move to the anchor.
        // Another order would swing the text around the wrong point.
        local = Affine::translation(anchor).after(Affine::rotation(rotation)).after(shape);
    } else {
        const std::vector<std::u32string> lines = mtextLines(decoded);
        // Baselines are 5/3 of a cap height apart at factor 1; the factor is held within 0.25 to
        // 4, so lines neither collapse nor drift far apart.
        const double spacing = std::clamp(entity.lineSpacing, 0.25, 4.0) * 5.0 / 3.0;
        // From the top of the first line's capitals to the last baseline: three lines at factor 1
        // give 1 + 2 * 5/3 = 4.33.
        const double blockHeight = 1.0 + (static_cast<double>(lines.size()) - 1.0) * spacing;
        // Attachments count from 1, left to right and then downwards, so 5 gives column 1 and row
        // 1, the centre.
        const int column = (entity.attachment - 1) % 3;
        const int row = (entity.attachment - 1) / 3;
        const double rowShift = row == 0 ? 0.0 : row == 1 ? blockHeight / 2.0 : blockHeight;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            std::vector<std::vector<Vec2>> lineContours;
            const double width = font.layoutLine(lines[k], tolerance, lineContours);
            // Each line is shifted by its own width, so centred and right-aligned blocks line up
            // at the attachment point.
            const double dx = column == 0 ? 0.0 : column == 1 ? -width / 2.0 : -width;
            // In the centred three-line block above, the shift is 2.17, the first baseline 1.17
            // and the last -2.17: the block reaches equally far above and below the attachment
            // point.
            const double dy = -1.0 - static_cast<double>(k) * spacing + rowShift;
            for (auto& contour : lineContours) {
                for (Vec2& p : contour)
                    p = {p.x + dx, p.y + dy};
                contours.push_back(std::move(contour));
            }
        }
        // A direction vector takes precedence over the rotation angle; the angle counts only when
        // the vector has no length.
        const double rotation =
            length(entity.axis) > 0.0 ? std::atan2(entity.axis.y, entity.axis.x) : entity.rotation;
        local = Affine::translation(entity.centre)
                    .after(Affine::rotation(rotation))
                    .after(Affine::scaling(height, height));
    }
    const Affine toWorld = map.after(local);
    // Text made only of blanks has no contours and ends here without a record.
    if (!toWorld.isFinite() || contours.empty())
        return;
    std::vector<PlodrexOutline> outlines;
    std::vector<std::vector<PlodrexVertex>> vertices;
    for (const auto& contour : contours) {
        // Charged contour by contour, then once more for the outline record. When the budget runs
        // out, the contours placed so far are kept.
        if (!spend(contour.size()))
            break;
        std::vector<PlodrexVertex> placed;
        placed.reserve(contour.size());
        for (const Vec2& p : contour)
            placed.push_back(vertex(toWorld.apply(p)));
        if (!spend(1))
            break;
        PlodrexOutline outline{};
        outline.vertexCount = static_cast<int32_t>(placed.size());
        outline.closed = 1;
        outline.colour = colour;
        outlines.push_back(outline);
        vertices.push_back(std::move(placed));
    }
    if (outlines.empty())
        return;
    group.texts.push_back(std::move(outlines));
    group.textVertices.push_back(std::move(vertices));
}

// Expands one placement of a block into a child group. The child's geometry is already in world
// coordinates, so the reference adds a name and a level but no transformation.
void Builder::emitBlock(int blockIndex, const Affine& map, const Context& context, int colour,
                        const char* lineType, int layer, const char* referenceName,
                        GroupBuilder& group) {
    // Besides limiting deep nesting, this ends the recursion for a block that contains itself
    // directly or through others.
    if (context.depth >= PLODREX_MAX_INSERT_DEPTH) {
        m_notes |= PLODREX_NOTE_INSERT_DEPTH;
        return;
    }
    if (blockIndex < 0 || !map.isFinite())
        return;
    const BlockDef& block = m_model.blocks[static_cast<std::size_t>(blockIndex)];
    Context inner;
    inner.toWorld = map;
    inner.byBlockColour = colour;
    inner.byBlockLineType = lineType;
    // A reference that lies on layer "0" itself passes on the layer it inherited. If a block
    // placed on layer 3 holds a nested reference on "0", the nested block's "0" entities also take
    // layer 3.
    inner.layerZeroAs =
        layer == m_layerZero && context.layerZeroAs >= 0 ? context.layerZeroAs : layer;
    inner.depth = context.depth + 1;
    auto child = std::make_unique<GroupBuilder>();
    for (const Entity& entity : block.entities) {
        // Stops at the first entity after the budget ran out; what was collected up to then can
        // still be attached below.
        if (m_notes & PLODREX_NOTE_ELEMENT_LIMIT)
            break;
        emit(entity, inner, *child);
    }
    // Charged after the contents, so a refusal here drops the child group with everything in it.
    if (!spend(referenceCost))
        return;
    group.references.emplace_back(referenceName, std::move(child));
}

// Places a block once, or as a grid of rows and columns. Colour and line type are resolved once
// against the surrounding context and shared by all copies.
void Builder::emitInsert(const Entity& entity, const Context& context, GroupBuilder& group) {
    if (context.depth >= PLODREX_MAX_INSERT_DEPTH) {
        m_notes |= PLODREX_NOTE_INSERT_DEPTH;
        return;
    }
    const int colour = resolveColour(entity, context);
    const char* lineType = resolveLineType(entity, context);
    if (entity.block < 0)
        return;
    const BlockDef& block = m_model.blocks[static_cast<std::size_t>(entity.block)];
    // Counts of zero or less mean a single copy. The wide type keeps the product of two large file
    // values from overflowing in the limit test.
    long long columns = std::max(1, entity.columns);
    long long rows = std::max(1, entity.rows);
    if (columns * rows > maxArrayCopies) {
        m_notes |= PLODREX_NOTE_ARRAY_LIMIT;
        // Columns are cut first, then rows to what still fits, so the first row is favoured. As
        // the product was over the limit, the quotient never raises the row count.
        columns = std::min(columns, maxArrayCopies);
        rows = std::max(1LL, maxArrayCopies / columns);
    }
    // The grid offset goes between these two maps: rows and columns follow the reference's
    // rotation but are not scaled with the block.
    const Affine placed = context.toWorld.after(entity.ocs)
                              .after(Affine::translation(entity.centre))
                              .after(Affine::rotation(entity.rotation));
    // The base point is moved to the origin before scaling. With base (1, 0), scale 2 and column
    // spacing 10, the block point (3, 0) becomes (4, 0), and (14, 0) in the second column, before
    // rotation and insertion.
    const Affine shape = Affine::scaling(entity.scale.x, entity.scale.y)
                             .after(Affine::translation(block.base * -1.0));
    for (long long row = 0; row < rows; ++row) {
        for (long long column = 0; column < columns; ++column) {
            // Checked for each copy, since the repeat visits of a large block are what exhaust the
            // budget quickly.
            if (m_notes & PLODREX_NOTE_ELEMENT_LIMIT)
                return;
            const Vec2 offset{static_cast<double>(column) * entity.columnSpacing,
                              static_cast<double>(row) * entity.rowSpacing};
            const Affine map = placed.after(Affine::translation(offset)).after(shape);
            emitBlock(entity.block, map, context, colour, lineType, entity.layer,
                      m_blockNames[static_cast<std::size_t>(entity.block)], group);
        }
    }
}

// Adds one entity to the group, resolving its attributes once for whichever kind it is. An entity
// that is hidden, not finite or over budget adds nothing, and the caller is not told.
void Builder::emit(const Entity& entity, const Context& context, GroupBuilder& group) {
    if (!layerVisible(entity, context))
        return;
    const int colour = resolveColour(entity, context);
    const char* lineType = resolveLineType(entity, context);
    // Two maps are kept because some kinds store coordinates in the entity's own plane system and
    // others directly in file coordinates; each case has to pick the matching one.
    const Affine ocsMap = context.toWorld.after(entity.ocs);
    const Affine& world = context.toWorld;
    switch (entity.kind) {
    case EntityKind::Point: {
        const Vec2 p = world.apply(entity.centre);
        if (!finite(p) || !spend(1))
            return;
        PlodrexPoint point{};
        point.x = p.x;
        point.y = p.y;
        point.colour = colour;
        group.points.push_back(point);
        return;
    }
    case EntityKind::Line: {
        // Relies on the model giving a line at least two points; this is not tested here.
        const Vec2 p1 = world.apply(entity.points[0]);
        const Vec2 p2 = world.apply(entity.points[1]);
        if (!finite(p1) || !finite(p2) || !spend(2))
            return;
        PlodrexLine line{};
        line.x1 = p1.x;
        line.y1 = p1.y;
        line.x2 = p2.x;
        line.y2 = p2.y;
        line.lineType = lineType;
        line.colour = colour;
        group.lines.push_back(line);
        return;
    }
    case EntityKind::Polyline:
        emitPolyline(entity, ocsMap, colour, lineType, group);
        return;
    case EntityKind::Polyline3d:
        emitPolyline(entity, world, colour, lineType, group);
        return;
    case EntityKind::Arc:
    case EntityKind::Circle: {
        double span = fullTurn;
        if (entity.kind == EntityKind::Arc) {
            // An arc from 5.5 to 1.0 gives -4.5 and, a turn added, 1.78. Equal angles give 0 and
            // so a full turn, which is why the test includes values just above zero.
            span = std::fmod(entity.end - entity.start, fullTurn);
            if (span <= 1e-12)
                span += fullTurn;
        }
        emitConic(entity.centre, {entity.radius, 0.0}, {0.0, entity.radius}, entity.start, span,
                  entity.kind == EntityKind::Circle, ocsMap, colour, lineType, group);
        return;
    }
    case EntityKind::Ellipse: {
        double span = std::fmod(entity.end - entity.start, fullTurn);
        // The same rule as for arcs: an ellipse from 0 to 2 pi leaves a remainder of 0 and must
        // count as complete, not empty.
        if (span <= 1e-12)
            span += fullTurn;
        emitConic(entity.centre, entity.axis, entity.minor, entity.start, span, false, world,
                  colour, lineType, group);
        return;
    }
    case EntityKind::Spline: {
        // The tolerance follows the curve's size: its control points' (or fit points') extent.
        const std::vector<Vec2>& frame =
            entity.points.size() >= 2 ? entity.points : entity.fitPoints;
        // Starting from opposite infinities lets the first point set both corners.
        Vec2 low{INFINITY, INFINITY}, high{-INFINITY, -INFINITY};
        for (const Vec2& p : frame) {
            low = {std::min(low.x, p.x), std::min(low.y, p.y)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y)};
        }
        // An empty frame would leave the infinities in place, so its extent is set to 0
        // explicitly.
        const double extent = frame.empty() ? 0.0 : length(high - low);
        const double tolerance = std::isfinite(extent) ? extent * m_splineTolerance : 0.0;
        bool truncated = false;
        std::vector<Vec2> points;
        std::vector<Vec2> control;
        std::vector<double> knots;
        // Tangents count only in pairs: with one missing, both ends are estimated.
        const FitSpline fit{entity.fitPoints, entity.hasStartTangent && entity.hasEndTangent,
                            entity.startTangent, entity.endTangent};
        // Fit points are interpolated only when there are too few control points to draw from. If
        // that fails, the general call still receives the fit points and can join them straight.
        if (entity.points.size() < 2 && interpolateFitPoints(fit, control, knots))
            points =
                tessellateSpline(3, control, knots, {}, {}, tolerance, maxSplinePoints, truncated);
        else
            points = tessellateSpline(entity.degree, entity.points, entity.knots, entity.weights,
                                      entity.fitPoints, tolerance, maxSplinePoints, truncated);
        if (truncated)
            m_notes |= PLODREX_NOTE_SPLINE_LIMIT;
        // Mapping after tessellation is valid because an affine map of a B-spline is the B-spline
        // of the mapped control points; it also lets the tolerance stay in file units.
        for (Vec2& p : points)
            p = world.apply(p);
        bool closed = entity.closed;
        if (points.size() > 2) {
            const Vec2 gap = points.back() - points.front();
            // The allowed gap grows with the distance from the origin, as rounding does: at
            // 1,000,000 mm it is 0.001 mm, near the origin 1e-9.
            const double size = std::max(1.0, length(points.front()));
            if (length(gap) <= 1e-9 * size) {
                // The repeated end point is removed because the closed flag already draws the
                // segment back to the start; keeping it would add one of zero length.
                points.pop_back();
                closed = true;
            }
        }
        addReady(group, points, closed, colour, lineType);
        return;
    }
    case EntityKind::Insert:
        emitInsert(entity, context, group);
        return;
    case EntityKind::Text:
        emitText(entity, ocsMap, colour, group);
        return;
    case EntityKind::MText:
        emitText(entity, world, colour, group);
        return;
    case EntityKind::Face: {
        // A fourth corner equal to the third marks a triangle; it is left out so that no edge of
        // zero length is drawn.
        const std::size_t corners = entity.points.size() == 4 &&
                                            entity.points[2].x == entity.points[3].x &&
                                            entity.points[2].y == entity.points[3].y
                                        ? 3
                                        : entity.points.size();
        for (std::size_t i = 0; i < corners && corners >= 2; ++i) {
            // Bit i hides the edge that starts at corner i.
            if (entity.faceHidden & (1u << i))
                continue;
            // With two corners the second edge would only retrace the first.
            if (corners == 2 && i == 1)
                break;
            const Vec2 p1 = world.apply(entity.points[i]);
            const Vec2 p2 = world.apply(entity.points[(i + 1) % corners]);
            if (!finite(p1) || !finite(p2) || !spend(2))
                return;
            PlodrexVertexLine line{};
            line.first = vertex(p1);
            line.second = vertex(p2);
            line.lineType = lineType;
            line.colour = colour;
            group.vertexLines.push_back(line);
        }
        return;
    }
    case EntityKind::Solid:
    case EntityKind::Hatch: {
        // Fills go into a group of their own under the HATCH name, which keeps their boundaries
        // apart from ordinary polylines.
        auto fill = std::make_unique<GroupBuilder>();
        if (entity.kind == EntityKind::Solid) {
            std::vector<Vec2> points;
            for (std::size_t i = 0; i < entity.points.size(); ++i) {
                const Vec2 p = ocsMap.apply(entity.points[i]);
                // Neighbouring corners that coincide after mapping are taken once, so a solid
                // given with a repeated corner becomes a clean triangle.
                if (points.empty() || p.x != points.back().x || p.y != points.back().y)
                    points.push_back(p);
            }
            addReady(*fill, points, true, colour, lineType);
        } else {
            // Each loop becomes a separate closed polyline in the same group, so the boundaries of
            // one hatch stay together.
            for (const auto& loop : entity.loops) {
                std::vector<Vec2> points;
                for (const Vec2& p : loop)
                    points.push_back(ocsMap.apply(p));
                addReady(*fill, points, true, colour, lineType);
            }
        }
        if (spend(referenceCost))
            group.references.emplace_back(m_hatch, std::move(fill));
        return;
    }
    case EntityKind::Dimension:
        // A dimension has no placement of its own here: its block is drawn with the surrounding
        // map unchanged.
        emitBlock(entity.block, world, context, colour, lineType, entity.layer, "DIMENSION", group);
        return;
    case EntityKind::Leader: {
        // A leader is an open polyline, wrapped in a group named like those of dimensions.
        auto annotation = std::make_unique<GroupBuilder>();
        std::vector<Vec2> points;
        for (const Vec2& p : entity.points)
            points.push_back(world.apply(p));
        addReady(*annotation, points, false, colour, lineType);
        if (spend(referenceCost))
            group.references.emplace_back(m_dimension, std::move(annotation));
        return;
    }
    }
}

// Turns a builder into records. Kinds with more entries than a 16-bit count holds continue in
// a reference of the same name at the end of the references.
const PlodrexFigureGroup* Builder::finish(GroupBuilder& b, const char* name) {
    // Tested before any record is made, because the split has to happen while records and vertices
    // are still separate vectors.
    const bool overflow = b.points.size() > maxGroupEntries || b.lines.size() > maxGroupEntries ||
                          b.vertexLines.size() > maxGroupEntries ||
                          b.ready.size() > maxGroupEntries || b.bulged.size() > maxGroupEntries ||
                          b.arcs.size() > maxGroupEntries || b.circles.size() > maxGroupEntries ||
                          b.ellipses.size() > maxGroupEntries || b.texts.size() > maxGroupEntries ||
                          b.references.size() > maxGroupEntries;
    // 70000 lines end up as 32767 here and 37233 in the rest, which splits again into 32767 and
    // 4466 when the recursion below finishes it.
    if (overflow) {
        auto rest = std::make_unique<GroupBuilder>();
        moveTail(b.points, rest->points, maxGroupEntries);
        moveTail(b.lines, rest->lines, maxGroupEntries);
        moveTail(b.vertexLines, rest->vertexLines, maxGroupEntries);
        moveTail(b.ready, rest->ready, maxGroupEntries);
        moveTail(b.readyVertices, rest->readyVertices, maxGroupEntries);
        moveTail(b.bulged, rest->bulged, maxGroupEntries);
        moveTail(b.bulgedVertices, rest->bulgedVertices, maxGroupEntries);
        moveTail(b.bulgedBulges, rest->bulgedBulges, maxGroupEntries);
        moveTail(b.arcs, rest->arcs, maxGroupEntries);
        moveTail(b.circles, rest->circles, maxGroupEntries);
        moveTail(b.ellipses, rest->ellipses, maxGroupEntries);
        moveTail(b.texts, rest->texts, maxGroupEntries);
        moveTail(b.textVertices, rest->textVertices, maxGroupEntries);
        // One entry fewer than for the other kinds, leaving room for the reference to the rest
        // that is appended next.
        moveTail(b.references, rest->references, maxGroupEntries - 1);
        b.references.emplace_back(name, std::move(rest));
    }
    PlodrexFigureGroup group{};
    for (std::size_t i = 0; i < b.ready.size(); ++i) {
        // The size has to be read before the vector is moved into the drawing; the counts further
        // down follow the same order.
        b.ready[i].vertexCount = static_cast<int32_t>(b.readyVertices[i].size());
        b.ready[i].vertices = m_drawing.keep(std::move(b.readyVertices[i]));
    }
    for (std::size_t i = 0; i < b.bulged.size(); ++i) {
        b.bulged[i].vertexCount = static_cast<int32_t>(b.bulgedVertices[i].size());
        b.bulged[i].vertices = m_drawing.keep(std::move(b.bulgedVertices[i]));
        b.bulged[i].bulges = m_drawing.keep(std::move(b.bulgedBulges[i]));
    }
    std::vector<PlodrexTextOutlines> texts;
    for (std::size_t i = 0; i < b.texts.size(); ++i) {
        // Pointers are set from the inside out: vertices into outlines, outlines into texts. Once
        // an outer vector has been handed over, its records can no longer be completed here.
        for (std::size_t k = 0; k < b.texts[i].size(); ++k)
            b.texts[i][k].vertices = m_drawing.keep(std::move(b.textVertices[i][k]));
        PlodrexTextOutlines text{};
        text.outlineCount = static_cast<int32_t>(b.texts[i].size());
        text.outlines = m_drawing.keep(std::move(b.texts[i]));
        texts.push_back(text);
    }
    std::vector<PlodrexBlockReference> references;
    // Children are finished first, since a reference needs the pointer to its completed group. The
    // depth is bounded by block nesting plus the chain of overflow groups.
    for (auto& [referenceName, child] : b.references)
        references.push_back({referenceName, finish(*child, referenceName)});
    // The narrowing cast holds the value because the split above left at most 32767 entries of
    // each kind.
    group.pointCount = static_cast<int16_t>(b.points.size());
    group.points = m_drawing.keep(std::move(b.points));
    group.lineCount = static_cast<int16_t>(b.lines.size());
    group.lines = m_drawing.keep(std::move(b.lines));
    group.vertexLineCount = static_cast<int16_t>(b.vertexLines.size());
    group.vertexLines = m_drawing.keep(std::move(b.vertexLines));
    group.readyPolylineCount = static_cast<int16_t>(b.ready.size());
    group.readyPolylines = m_drawing.keep(std::move(b.ready));
    group.bulgedPolylineCount = static_cast<int16_t>(b.bulged.size());
    group.bulgedPolylines = m_drawing.keep(std::move(b.bulged));
    group.arcCount = static_cast<int16_t>(b.arcs.size());
    group.arcs = m_drawing.keep(std::move(b.arcs));
    group.circleCount = static_cast<int16_t>(b.circles.size());
    group.circles = m_drawing.keep(std::move(b.circles));
    group.ellipseCount = static_cast<int16_t>(b.ellipses.size());
    group.ellipses = m_drawing.keep(std::move(b.ellipses));
    group.textCount = static_cast<int16_t>(texts.size());
    group.texts = m_drawing.keep(std::move(texts));
    group.blockReferenceCount = static_cast<int16_t>(references.size());
    group.blockReferences = m_drawing.keep(std::move(references));
    // The group itself is kept like any other array, as a vector of one, so that the returned
    // pointer outlives this call.
    std::vector<PlodrexFigureGroup> single{group};
    return m_drawing.keep(std::move(single));
}

// Coarser than the model's kinds: both text kinds share a code, as do both polylines, solid and
// hatch, and dimension and leader. Without a default branch a compiler can warn about a kind that
// is not listed.
int16_t entityCode(EntityKind kind) {
    switch (kind) {
    case EntityKind::Point:
        return PLODREX_ENTITY_POINT;
    case EntityKind::Line:
        return PLODREX_ENTITY_LINE;
    case EntityKind::Polyline:
    case EntityKind::Polyline3d:
        return PLODREX_ENTITY_POLYLINE;
    case EntityKind::Arc:
        return PLODREX_ENTITY_ARC;
    case EntityKind::Circle:
        return PLODREX_ENTITY_CIRCLE;
    case EntityKind::Ellipse:
        return PLODREX_ENTITY_ELLIPSE;
    case EntityKind::Spline:
        return PLODREX_ENTITY_SPLINE;
    case EntityKind::Insert:
        return PLODREX_ENTITY_INSERT;
    case EntityKind::Text:
    case EntityKind::MText:
        return PLODREX_ENTITY_TEXT;
    case EntityKind::Face:
        return PLODREX_ENTITY_FACE;
    case EntityKind::Solid:
    case EntityKind::Hatch:
        return PLODREX_ENTITY_FILL;
    case EntityKind::Dimension:
    case EntityKind::Leader:
        return PLODREX_ENTITY_ANNOTATION;
    }
    return 0;
}

// The name tables come first because resolving an entity indexes them; the entities come before
// the layers, which take over their lists, and the header last, when the notes are complete.
void Builder::build() {
    const auto zero = m_model.layerIndex.find("0");
    // Without a layer "0" the first layer takes its role.
    m_layerZero = zero == m_model.layerIndex.end() ? 0 : zero->second;
    for (const std::string& name : m_model.lineTypeNames)
        m_lineTypeNames.push_back(m_drawing.intern(name));
    for (const LayerDef& layer : m_model.layers)
        m_layerLineTypes.push_back(m_drawing.intern(layer.lineType));
    for (const BlockDef& block : m_model.blocks)
        m_blockNames.push_back(m_drawing.intern(block.name));
    m_hatch = m_drawing.intern("HATCH");
    m_dimension = m_drawing.intern("DIMENSION");

    for (const LineTypeDef& type : m_model.lineTypes) {
        std::string pattern;
        double total = 0.0;
        for (std::size_t i = 0; i < type.elements.size(); ++i) {
            // Pattern lengths are scaled to millimetres and by the drawing's global line type
            // scale, so the total below is in millimetres too.
            const double value = type.elements[i] * m_factor * m_model.ltScale;
            // Gaps may be given as negative lengths, so the magnitudes are added up.
            total += std::fabs(value);
            char buffer[96];
            // With a factor of 10 and a scale of 1, the elements 0.5 and -0.25 give
            // "49,5,74,0,49,-2.5,74,0" when both flags are 0, and a total of 7.5. Seventeen digits
            // are enough to read the same double back.
            std::snprintf(buffer, sizeof buffer, "%s49,%.17g,74,%d", pattern.empty() ? "" : ",",
                          value, type.complexFlags[i]);
            pattern += buffer;
        }
        PlodrexLineType record{};
        record.name = m_drawing.intern(type.name);
        record.elementCount = static_cast<int32_t>(type.elements.size());
        record.pattern = m_drawing.intern(pattern);
        record.totalLength = std::isfinite(total) ? total : 0.0;
        m_drawing.m_lineTypes.push_back(record);
    }

    Context top;
    top.toWorld = Affine::scaling(m_factor, m_factor);
    top.byBlockColour = 0;
    top.byBlockLineType = m_drawing.intern("BYBLOCK");
    // Entities arrive in file order but are delivered by layer; within a layer the file order is
    // kept.
    std::vector<std::vector<PlodrexEntity>> perLayer(m_model.layers.size());
    int32_t delivered = 0;
    for (const Entity& entity : m_model.entities) {
        // Stops between entities, so those already converted are delivered. The one during which
        // the budget ran out is delivered too, with whatever geometry it received.
        if ((m_notes & PLODREX_NOTE_ELEMENT_LIMIT) || !spend(6)) // the entity and its group
            break;
        GroupBuilder builder;
        emit(entity, top, builder);
        PlodrexEntity record{};
        record.handle = entity.handle;
        record.code = entityCode(entity.kind);
        // An entity without drawable geometry still gets a record with an empty group, and is
        // counted.
        record.group = finish(builder, "");
        perLayer[static_cast<std::size_t>(entity.layer)].push_back(record);
        ++delivered;
    }
    // Every layer is delivered, also those without entities or switched off.
    for (std::size_t i = 0; i < m_model.layers.size(); ++i) {
        const LayerDef& definition = m_model.layers[i];
        PlodrexLayer layer{};
        layer.name = m_drawing.intern(definition.name);
        layer.on = definition.on ? 1 : 0;
        layer.colour = definition.colour;
        layer.entityCount = static_cast<int32_t>(perLayer[i].size());
        layer.entities = m_drawing.keep(std::move(perLayer[i]));
        m_drawing.m_layers.push_back(layer);
    }

    PlodrexHeader& header = m_drawing.m_header;
    header.extentMin[0] = m_model.extentMin.x * m_factor;
    header.extentMin[1] = m_model.extentMin.y * m_factor;
    header.extentMax[0] = m_model.extentMax.x * m_factor;
    header.extentMax[1] = m_model.extentMax.y * m_factor;
    header.millimetresPerUnit = m_factor;
    header.insertUnits = m_model.insertUnits;
    header.version = m_model.version;
    // Joins the parser's notes with those of this run; taken earlier, it would miss limits hit
    // while converting entities.
    header.notes = m_model.notes | m_notes;
    header.arcDirection = 0;
    header.entityCount = delivered;
}

} // namespace

// Parses, then builds. The status is set on each way out, and the result is null unless it is
// PLODREX_READ_OK. Reaching a limit while building is not a failure: the drawing is returned with
// notes in its header.
std::unique_ptr<Drawing> Drawing::read(std::string_view bytes, double splineTolerance,
                                       double textTolerance, PlodrexReadStatus& status) {
    // The model lives only for this call, which is why names are interned and arrays handed to the
    // drawing instead of being pointed at here.
    DxfModel model;
    switch (parseDxf(bytes, model, defaultElementBudget)) {
    case ParseResult::NotAscii:
        status = PLODREX_READ_NOT_ASCII;
        return nullptr;
    case ParseResult::Syntax:
        status = PLODREX_READ_SYNTAX;
        return nullptr;
    case ParseResult::Ok:
        break;
    }
    auto drawing = std::make_unique<Drawing>();
    Builder builder(model, *drawing, splineTolerance, textTolerance);
    builder.build();
    status = PLODREX_READ_OK;
    return drawing;
}

} // namespace plodrex
