// Output layers for the command line while output processing cannot build them from a document.
#pragma once

#include "app/BrenvoxDoc.h"
#include "output/Placement.h"

#include "model/Ring.h"

namespace brenvox::cli {

// The output layers and their placement.
struct ProvisionalOutput {
    LayerRing layers;
    Placement placement;
};

// Stands in for the data processing of the engraving output dialog until output processing
// gathers output layers itself: a vector document's own layers, each pen as one outline layer
// with the speed (outlineSpeed in m/min x 100 / 6), depths and dot time of its parameter record;
// a picture's outline traced (record 0's workMode 1) or swept (workMode 4 and 5) with record 0.
// Then placed in millimetres by the document's resolution (or the picture's pixels per metre)
// for `position`, the machine mirror switches and the dialog's mirror switch.
ProvisionalOutput provisionalOutput(const CBrenvoxDoc& document, DataCoordinatePosition position,
                                    MachineMirror machineMirror, OutputMirror mirror);

// The drawing's size in millimetres as the engraving output dialog takes it when it opens: the
// box of all paths for vector documents, the picture's pixels for pictures.
struct DrawingSizeMm {
    double width = 0.0;
    double height = 0.0;
};
DrawingSizeMm drawingSizeMm(const CBrenvoxDoc& document);

} // namespace brenvox::cli
