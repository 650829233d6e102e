// Placing output layers in millimetres from the reference point, and mirroring them.
#pragma once

#include "params/DataCoordinatePosition.h"

#include "model/PenLayer.h"

#include <cstdint>

namespace brenvox {

// The machine's axis mirror switches (`mirrorX`, `mirrorY` of the machine panel).
enum class MachineMirror : uint8_t { None = 0, X = 1, Y = 2, Both = 3 };

// The engraving output dialog's mirror switch ("镜像").
enum class OutputMirror { Off, On };

// The drawing's bounding box in drawing units, as taken when the dialog opened: the box of all
// paths of all pens for a vector document, (0, 0) to (width, height) pixels for a picture.
struct DrawingBox {
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;
};

enum class PlacementStatus {
    Placed,         // the layers are in millimetres
    NothingToPlace, // empty ring, or its first layer has no path, or that path no stretch
    Unusable,       // a scale that is not a positive number, a box or position that cannot be used
};

// The size and offsets of the placed drawing, for the output job, and the position that goes to
// the machine.
struct Placement {
    PlacementStatus status = PlacementStatus::NothingToPlace;
    double widthMm = 0.0;
    double heightMm = 0.0;
    double offsetXMm = 0.0;
    double offsetYMm = 0.0;
    DataCoordinatePosition machinePosition = defaultDataCoordinatePosition;
};

// The drawing units per millimetre: resolution / 25.4 for vector documents, pixels per metre
// x 0.001 for pictures.
double vectorUnitsPerMm(double resolutionDpi);
double pictureUnitsPerMm(int32_t pelsPerMetre);

// The position sent to the machine: X swaps left and right (1-3, 4-6, 7-9), Y swaps top and
// bottom (1-7, 2-8, 3-9), Both applies both swaps. Positions outside 1 to 9 come back unchanged.
DataCoordinatePosition positionForMachine(DataCoordinatePosition position, MachineMirror mirror);

// Converts every coordinate of the ring (both ends of every stretch, both corners of every box)
// to millimetres from the reference point `position` of the box, with `unitsPerMmX/Y` drawing
// units per millimetre: x from min x, the centre or max x (counted leftwards) by the position's
// column, y from min y, the centre (counted upwards) or max y (counted upwards) by its row; box
// corners are exchanged where a direction reverses. The same pass zeroes every layer's second
// state word, every path's `dot` other than 1 and the two integers after each stretch point.
// With OutputMirror::On every x then becomes 2 x offset x + width - x, flipping the data within
// their own extent.
//
// The result holds width = (max x - min x) / unitsPerMmX, height likewise, the offsets (-w / 2
// for the middle column, -h / 2 for the middle row, else 0) and the machine position. Nothing is
// changed when the status is not Placed: NothingToPlace as defined above, Unusable for a
// scale that is not a finite positive number, a box that is not finite or a position outside
// 1 to 9.
Placement placeOutput(PenLayer* layers, const DrawingBox& box, double unitsPerMmX,
                      double unitsPerMmY, DataCoordinatePosition position,
                      MachineMirror machineMirror, OutputMirror mirror);

} // namespace brenvox
