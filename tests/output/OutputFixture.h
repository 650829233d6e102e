// A document's worth of processing input built in a test: drawing, pen list, parameters,
// picture and areas, handed to processing as an OutputSource.
#pragma once

#include "output/OutputSource.h"
#include "output/Raster.h"

#include "support/Drawing.h"

#include "model/Ring.h"

#include <memory>
#include <string>
#include <vector>

namespace brenvox::test {

struct OutputFixture {
    DocumentKind kind = DocumentKind::Vector;
    double resolution = 1016.0;
    LayerRing layers;
    std::vector<PenListEntry> penList;
    std::vector<GroupEntry> groups;
    std::unique_ptr<EngraveParamTable> params = std::make_unique<EngraveParamTable>();
    Raster picture; // used for bitmap fixtures
    std::vector<DRect> rectangles;
    std::vector<DPoint> linePoints;
    std::vector<int32_t> linePointCounts;

    // A vector fixture: the layers, one pen-list entry per layer in ring order (order 1, 2, ...).
    static OutputFixture vector(const std::vector<LayerSpec>& layers);
    // A bitmap fixture of the picture's rows ('.' ink 0, '#' white 255), record 0 with work
    // method `wholeMode`, resolution 1016 dots per inch (40000 pixels per metre).
    static OutputFixture bitmap(const std::vector<std::string>& rows, uint8_t wholeMode);

    EngraveParamRecord& record(int number) { return (*params)[std::size_t(number)]; }
    OutputSource source() const;
};

// "pen:kind" for every layer of the ring, e.g. "2:2 2:1 1:1".
std::string layerKinds(const PenLayer* layers);

} // namespace brenvox::test
