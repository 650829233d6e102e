// Plane vectors and affine maps for placing DXF geometry in world coordinates.
#pragma once

#include <algorithm>
#include <cmath>

namespace plodrex {

constexpr double pi = 3.14159265358979323846;
constexpr double fullTurn = 2.0 * pi;

struct Vec2 {
    double x = 0.0;
    double y = 0.0;
};

inline Vec2 operator+(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
inline Vec2 operator-(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
inline Vec2 operator*(Vec2 a, double f) {
    return {a.x * f, a.y * f};
}
inline double dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
inline double cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}
inline double length(Vec2 a) {
    return std::hypot(a.x, a.y);
}
inline bool finite(Vec2 a) {
    return std::isfinite(a.x) && std::isfinite(a.y);
}

// x' = a x + c y + tx, y' = b x + d y + ty.
struct Affine {
    double a = 1.0;
    double b = 0.0;
    double c = 0.0;
    double d = 1.0;
    double tx = 0.0;
    double ty = 0.0;

    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vec2 applyLinear(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    double determinant() const { return a * d - b * c; }
    // This map after `inner`: p -> this(inner(p)).
    Affine after(const Affine& inner) const {
        Affine r;
        r.a = a * inner.a + c * inner.b;
        r.b = b * inner.a + d * inner.b;
        r.c = a * inner.c + c * inner.d;
        r.d = b * inner.c + d * inner.d;
        r.tx = a * inner.tx + c * inner.ty + tx;
        r.ty = b * inner.tx + d * inner.ty + ty;
        return r;
    }
    // True when the map keeps circles circles (rotation, uniform scale, maybe a mirror).
    bool isSimilarity() const {
        const double p = std::hypot(a, b);
        const double q = std::hypot(c, d);
        const double scale = std::max(p, q);
        if (!(scale > 0.0))
            return false;
        return std::fabs(p - q) <= 1e-9 * scale && std::fabs(a * c + b * d) <= 1e-9 * scale * scale;
    }
    bool isFinite() const {
        return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) &&
               std::isfinite(tx) && std::isfinite(ty);
    }

    static Affine translation(Vec2 t) {
        Affine m;
        m.tx = t.x;
        m.ty = t.y;
        return m;
    }
    static Affine rotation(double radians) {
        Affine m;
        m.a = std::cos(radians);
        m.b = std::sin(radians);
        m.c = -m.b;
        m.d = m.a;
        return m;
    }
    static Affine scaling(double sx, double sy) {
        Affine m;
        m.a = sx;
        m.d = sy;
        return m;
    }
};

// The map from an entity's object coordinate system to world x and y, for the extrusion
// direction (nx, ny, nz) and the entity's elevation, by the arbitrary-axis rule. A direction
// that is zero or not finite counts as +z.
Affine objectToWorld(double nx, double ny, double nz, double elevation);

} // namespace plodrex
