// Building drawings from point lists and reading them back, for tests.
#pragma once

#include "model/Ring.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace brenvox::test {

using Corner = std::pair<double, double>;
using Corners = std::vector<Corner>;

struct LayerSpec {
    uint16_t pen = 1;
    std::vector<Corners> paths; // each path by its corner points; one corner makes a dot

    bool operator==(const LayerSpec&) const = default;
};

// A ring of layers in the given order (not sorted), every path with its box fitted.
LayerRing buildDrawing(const std::vector<LayerSpec>& layers);

// A path from its corners (at least one).
Path* buildPath(const Corners& corners);

// The corner points of a path: the start of its first stretch, then the end of every stretch.
Corners cornersOf(const Path& path);

// Every layer's pen and paths by corners.
std::vector<LayerSpec> describe(const PenLayer* head);

// True when every path's box encloses both points of every stretch.
bool boxesEnclosePoints(const PenLayer* head);

} // namespace brenvox::test
