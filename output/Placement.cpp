// Millimetres from the reference point, the machine's position and the mirror.
#include "Placement.h"

#include "model/Ring.h"
#include "model/RingOps.h"

#include <cmath>
#include <utility>

namespace brenvox {

namespace {

// Which third of the box a position names along one axis.
enum class Third { Low, Middle, High };

// Relies on Low, Middle, High being 0, 1, 2 and on a position from 1 to 9, which placeOutput
// checks first. Position 6 gives column 5 % 3 = 2 (High) and row 5 / 3 = 1 (Middle).
Third columnOf(DataCoordinatePosition position) {
    return static_cast<Third>((position - 1) % 3);
}

Third rowOf(DataCoordinatePosition position) {
    return static_cast<Third>((position - 1) / 3);
}

// One axis of the conversion: mm = (v - base) x sign / scale. A reversed axis (sign -1) swaps
// the roles of a box's two corners.
struct Axis {
    double base = 0.0;
    double sign = 1.0;
    double scale = 1.0;

    // With base 1000, sign -1 and scale 40, v = 600 gives 10 mm: the distance is counted back from
    // the base.
    double operator()(double v) const { return (v - base) * sign / scale; }
};

bool finitePositive(double v) {
    return std::isfinite(v) && v > 0.0;
}

// On a reversed axis the old maximum becomes the smaller value, so the corners are exchanged to
// keep min <= max.
void convertBox(Path& path, const Axis& x, const Axis& y) {
    double minX = x(path.boxMin.x);
    double maxX = x(path.boxMax.x);
    double minY = y(path.boxMin.y);
    double maxY = y(path.boxMax.y);
    if (minX > maxX)
        std::swap(minX, maxX);
    if (minY > maxY)
        std::swap(minY, maxY);
    path.boxMin.x = minX;
    path.boxMax.x = maxX;
    path.boxMin.y = minY;
    path.boxMax.y = maxY;
}

} // namespace

double vectorUnitsPerMm(double resolutionDpi) {
    return resolutionDpi / 25.4;
}

double pictureUnitsPerMm(int32_t pelsPerMetre) {
    return double(pelsPerMetre) * 0.001;
}

// The middle column and row map to themselves. Position 1 with Both goes from column 0, row 0 to
// column 2, row 2, which is 2 * 3 + 2 + 1 = 9.
DataCoordinatePosition positionForMachine(DataCoordinatePosition position, MachineMirror mirror) {
    if (!validDataCoordinatePosition(position))
        return position;
    const int bits = static_cast<int>(mirror);
    int column = (position - 1) % 3;
    int row = (position - 1) / 3;
    if (bits & static_cast<int>(MachineMirror::X))
        column = 2 - column;
    if (bits & static_cast<int>(MachineMirror::Y))
        row = 2 - row;
    return row * 3 + column + 1;
}

Placement placeOutput(PenLayer* layers, const DrawingBox& box, double unitsPerMmX,
                      double unitsPerMmY, DataCoordinatePosition position,
                      MachineMirror machineMirror, OutputMirror mirror) {
    Placement placement;
    placement.machinePosition = position;
    // This test comes before the one for unusable input, so an empty ring reports NothingToPlace
    // even with a bad scale.
    if (!layers || !layers->paths || !layers->paths->points)
        return placement;
    // Everything is checked before the first write, because the conversion works in place and
    // could not be undone halfway.
    if (!finitePositive(unitsPerMmX) || !finitePositive(unitsPerMmY) ||
        !validDataCoordinatePosition(position) || !std::isfinite(box.minX) ||
        !std::isfinite(box.minY) || !std::isfinite(box.maxX) || !std::isfinite(box.maxY)) {
        placement.status = PlacementStatus::Unusable;
        return placement;
    }

    const double w = (box.maxX - box.minX) / unitsPerMmX;
    const double h = (box.maxY - box.minY) / unitsPerMmY;
    const double cx = (box.minX + box.maxX) / 2.0;
    const double cy = (box.minY + box.maxY) / 2.0;
    Axis x{box.minX, 1.0, unitsPerMmX};
    Axis y{box.minY, 1.0, unitsPerMmY};
    double offsetX = 0.0;
    double offsetY = 0.0;
    switch (columnOf(position)) {
    case Third::Low:
        break;
    // Measured from the centre, x runs from -w / 2 to w / 2, and the offset names the left end.
    case Third::Middle:
        x.base = cx;
        offsetX = -w / 2.0;
        break;
    case Third::High:
        x.base = box.maxX;
        x.sign = -1.0;
        break;
    }
    // Unlike the middle column, the middle row also reverses its axis, so the box's max y becomes
    // -h / 2.
    switch (rowOf(position)) {
    case Third::Low:
        break;
    case Third::Middle:
        y.base = cy;
        y.sign = -1.0;
        offsetY = -h / 2.0;
        break;
    case Third::High:
        y.base = box.maxY;
        y.sign = -1.0;
        break;
    }

    for (PenLayer& layer : ringOf(layers)) {
        layer.state[1] = 0;
        for (Path& path : ringOf(layer.paths)) {
            if (path.dot != 1)
                path.dot = 0;
            for (PathPoint& stretch : ringOf(path.points)) {
                for (PointRecord* point : {&stretch.start, &stretch.end}) {
                    point->x = x(point->x);
                    point->y = y(point->y);
                    point->extra[0] = point->extra[1] = 0;
                }
            }
            convertBox(path, x, y);
        }
    }

    // Must follow the conversion, since the mirror line is given in millimetres. With w = 30 the
    // left column mirrors about 15, so x = 10 becomes 20; the middle column mirrors about -15 + 15
    // = 0, so x = 10 becomes -10.
    if (mirror == OutputMirror::On) {
        // Flipped within the data's own extent: [0, w] or [-w / 2, w / 2].
        mirrorDrawingX(layers, offsetX + w / 2.0);
    }

    placement.status = PlacementStatus::Placed;
    placement.widthMm = w;
    placement.heightMm = h;
    placement.offsetXMm = offsetX;
    placement.offsetYMm = offsetY;
    // The machine mirror changes only this reported position; the coordinates converted above do
    // not depend on it.
    placement.machinePosition = positionForMachine(position, machineMirror);
    return placement;
}

} // namespace brenvox
