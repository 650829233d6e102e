// Halftone dots, inversion, the slope ramp and compensation of working rasters.
#include "RasterPreparation.h"

#include "model/Numeric.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace brenvox {

namespace {

// Halftone cells larger than this are nonsense (2^28 pixels is kilometres at any resolution);
// the limit keeps the squared distances of the circle test within 64 bits.
constexpr int64_t maxHalftonePx = int64_t(1) << 28;

// The dot columns [first, last] of cell row i, or first > last when the row holds no dot. Every
// shape is convex, so each cell row crosses the dot in one run.
struct DotRun {
    int64_t first = 1;
    int64_t last = 0;
};

DotRun dotRun(int64_t i, int64_t n, int64_t o, int64_t t, HalftoneShape shape) {
    const int64_t innerLast = n - t - 1;
    if (i < t || i > innerLast)
        return {};
    // |2j - (n - 1)| <= reach selects the columns j within the dot on this row.
    int64_t reach = 0;
    switch (shape) {
    case HalftoneShape::Square:
        return {t, innerLast};
    case HalftoneShape::Circle: {
        const int64_t di = 2 * i - (n - 1);
        const int64_t room = o * o - di * di; // (2 x distance)^2 <= o^2
        if (room < 0)
            return {};
        reach = static_cast<int64_t>(std::sqrt(double(room)));
        while (reach * reach > room)
            --reach;
        while ((reach + 1) * (reach + 1) <= room)
            ++reach;
        break;
    }
    case HalftoneShape::Triangle:
        // Apex at the middle of row t, base along row n - t - 1 over the whole inner square.
        reach = i - t;
        break;
    }
    DotRun run;
    const int64_t low = (n - 1) - reach; // 2j >= low
    const int64_t high = (n - 1) + reach;
    run.first = std::max(t, (low + 1) / 2);
    run.last = std::min(innerLast, high / 2);
    return run;
}

// Rows of the raster as a column/row grid, for the neighbour walks below.
struct Grid {
    int64_t width;
    int64_t height;
    int64_t stride;
};

Grid gridOf(const Raster& raster) {
    return {raster.header.width, raster.header.height, raster.header.rowLength};
}

// The eight neighbours in the order the ridge raising visits them: right and left on the row
// below, below, left, right, then the three above. Rows are stored rows, so "below" is the
// stored row before.
constexpr std::array<std::array<int, 2>, 8> raiseOrder = {
    {{1, -1}, {-1, -1}, {0, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}};

// Raising the slopes below one ridge. `copy` is the ramp before raising; every test reads it,
// every write goes to the raster.
class RidgeRaiser {
public:
    RidgeRaiser(Raster& raster, const std::vector<uint8_t>& copy)
        : m_raster(raster)
        , m_copy(copy)
        , m_grid(gridOf(raster)) {}

    uint8_t original(int64_t x, int64_t y) const {
        return m_copy[static_cast<std::size_t>(y * m_grid.stride + x)];
    }

    bool inside(int64_t x, int64_t y) const {
        return x >= 0 && y >= 0 && x < m_grid.width && y < m_grid.height;
    }

    // True when no neighbour of (x, y) in the raster is higher than `value`.
    bool noNeighbourAbove(int64_t x, int64_t y, uint8_t value) const {
        for (const auto& [dx, dy] : raiseOrder) {
            if (inside(x + dx, y + dy) && original(x + dx, y + dy) > value)
                return false;
        }
        return true;
    }

    // Raises one ridge and, level by level, the slopes below it: a pixel of a level is lower
    // than a pixel of the level above it and has that pixel as one of its highest neighbours.
    // Every pixel is taken at the first level that reaches it, so pixels reached along several
    // descents (equal neighbours are common on a ramp) are written once.
    void raise(int64_t x, int64_t y, uint8_t ridgeValue, int64_t levels) {
        const int ridgeHeight = ridgeValue + (255 - ridgeValue) / 3;
        m_raster.at(x, y) = static_cast<uint8_t>(ridgeHeight);
        // A ridge below the first ramp level has no slope to follow; the step would divide by 0.
        if (levels <= 0)
            return;
        const int step = ridgeHeight / int(std::min<int64_t>(levels, 255));
        const int64_t maxDepth = std::min<int64_t>(levels, maxRaiseDepth);
        m_seen.fill(0);
        m_seen[local(x, y, x, y)] = 1;
        m_level.assign(1, {x, y});
        int written = ridgeHeight;
        for (int64_t depth = 1; depth <= maxDepth && !m_level.empty(); ++depth) {
            // Zero means "not swept": a raised slope never falls to it.
            written = std::max(written - step, 1);
            m_next.clear();
            for (const auto& [cx, cy] : m_level) {
                const uint8_t current = original(cx, cy);
                for (const auto& [dx, dy] : raiseOrder) {
                    const int64_t nx = cx + dx;
                    const int64_t ny = cy + dy;
                    if (!inside(nx, ny) || m_seen[local(x, y, nx, ny)])
                        continue;
                    const uint8_t below = original(nx, ny);
                    if (below == 0 || below >= current || !noNeighbourAbove(nx, ny, current))
                        continue;
                    m_seen[local(x, y, nx, ny)] = 1;
                    m_raster.at(nx, ny) = static_cast<uint8_t>(written);
                    m_next.push_back({nx, ny});
                }
            }
            m_level.swap(m_next);
        }
    }

private:
    static constexpr int64_t maxRaiseDepth = 8;
    static constexpr int64_t reach = 2 * maxRaiseDepth + 1;

    // The place of (x, y) in the square of pixels a descent from (ridgeX, ridgeY) can reach.
    static std::size_t local(int64_t ridgeX, int64_t ridgeY, int64_t x, int64_t y) {
        return static_cast<std::size_t>((y - ridgeY + maxRaiseDepth) * reach +
                                        (x - ridgeX + maxRaiseDepth));
    }

    std::array<uint8_t, reach * reach> m_seen{};
    std::vector<std::array<int64_t, 2>> m_level;
    std::vector<std::array<int64_t, 2>> m_next;

    Raster& m_raster;
    const std::vector<uint8_t>& m_copy;
    Grid m_grid;
};

} // namespace

int64_t halftoneDotSizePx(double sizeMm) {
    return saturatingCast<int64_t>(std::floor(sizeMm * 40.0 + 0.5));
}

int64_t halftoneHalfSpacingPx(double spacingMm) {
    return saturatingCast<int64_t>(std::floor(spacingMm * 20.0 + 0.5));
}

void applyHalftone(Raster& raster, int64_t dotSizePx, int64_t halfSpacingPx, int32_t shape) {
    if (!rasterUsable(raster) || shape < 0 || shape > 2)
        return;
    const int64_t o = std::min(dotSizePx, maxHalftonePx);
    const int64_t t = std::clamp<int64_t>(halfSpacingPx, -maxHalftonePx, maxHalftonePx);
    const int64_t n = o + 2 * t;
    if (n <= 2 || o <= 0)
        return;
    const auto dotShape = static_cast<HalftoneShape>(shape);
    const Grid grid = gridOf(raster);
    for (int64_t row = 0; row < grid.height; ++row) {
        const DotRun run = dotRun(row % n, n, o, t, dotShape);
        if (run.first > run.last)
            continue;
        // Row 0 and the bands of rows r >= 1 with an even (r - 1) / n take the shifted columns.
        const bool shifted = row == 0 || ((row - 1) / n) % 2 == 0;
        const int64_t shift = shifted ? n / 2 : 0;
        uint8_t* line = raster.pixels.data() + row * grid.stride;
        for (int64_t column = 0; column < grid.width; ++column) {
            const int64_t cellColumn = (column + shift) % n;
            if (line[column] == 0 && cellColumn >= run.first && cellColumn <= run.last)
                line[column] = 255;
        }
    }
}

void invertRaster(Raster& raster) {
    if (!rasterUsable(raster))
        return;
    const auto bytes =
        static_cast<std::size_t>(int64_t(raster.header.rowLength) * raster.header.height);
    for (std::size_t i = 0; i < bytes; ++i)
        raster.pixels[i] = static_cast<uint8_t>(255 - raster.pixels[i]);
}

void rampEdges(Raster& raster, int64_t widthPx, RidgeRaising raising) {
    if (widthPx < 1 || widthPx > 254 || !rasterUsable(raster))
        return;
    const int c = static_cast<int>(widthPx);
    const int a = 255 / c;
    const Grid grid = gridOf(raster);
    uint8_t* pixels = raster.pixels.data();

    // Ring i is written in pass i from the pixels holding the level of ring i - 1. A pass only
    // turns 255 into its own level, which is never the level it looks for, so the order within a
    // pass does not matter and each pass can start from the pixels the previous one wrote (and
    // from grey pixels of the picture that happen to hold that level) instead of the whole
    // raster. Ring c keeps 255, so its pass changes nothing and is left out.
    using Seed = std::array<int32_t, 2>; // column, stored row
    std::vector<std::vector<Seed>> greySeeds(static_cast<std::size_t>(c));
    // The ring a grey value is the level of, among the rings that seed a later pass; 0 for none.
    std::array<int, 256> greyRing{};
    for (int ring = 1; ring <= c - 2; ++ring)
        greyRing[std::size_t(a * ring)] = ring;
    for (int64_t row = 0; row < grid.height; ++row) {
        const uint8_t* line = pixels + row * grid.stride;
        for (int64_t column = 0; column < grid.width; ++column) {
            if (const int ring = greyRing[line[column]])
                greySeeds[std::size_t(ring)].push_back({int32_t(column), int32_t(row)});
        }
    }
    std::vector<Seed> seeds;
    std::vector<Seed> written;
    // Writes the level into the 255-neighbours of one seed.
    auto spread = [&](int64_t column, int64_t row, uint8_t level) {
        const int64_t firstX = std::max<int64_t>(column - 1, 0);
        const int64_t lastX = std::min<int64_t>(column + 1, grid.width - 1);
        const int64_t firstY = std::max<int64_t>(row - 1, 0);
        const int64_t lastY = std::min<int64_t>(row + 1, grid.height - 1);
        for (int64_t y = firstY; y <= lastY; ++y) {
            uint8_t* line = pixels + y * grid.stride;
            for (int64_t x = firstX; x <= lastX; ++x) {
                // The seed itself never holds 255, so it needs no test of its own.
                if (line[x] == 255) {
                    line[x] = level;
                    written.push_back({int32_t(x), int32_t(y)});
                }
            }
        }
    };
    for (int ring = 1; ring < c; ++ring) {
        const auto level = static_cast<uint8_t>(a * ring);
        written.clear();
        if (ring == 1) {
            // The zero pixels seed the first ring. Most of them lie amid other zeros, so rather
            // than spreading from each, every 255 pixel looks for a zero in its 3 x 3 window:
            // first down the three rows, column by column, then along the row.
            std::vector<uint8_t> zeroInColumn(static_cast<std::size_t>(grid.width));
            for (int64_t row = 0; row < grid.height; ++row) {
                std::fill(zeroInColumn.begin(), zeroInColumn.end(), uint8_t(0));
                for (int64_t y = std::max<int64_t>(row - 1, 0);
                     y <= std::min<int64_t>(row + 1, grid.height - 1); ++y) {
                    const uint8_t* line = pixels + y * grid.stride;
                    for (int64_t x = 0; x < grid.width; ++x)
                        zeroInColumn[std::size_t(x)] |= uint8_t(line[x] == 0);
                }
                uint8_t* line = pixels + row * grid.stride;
                for (int64_t x = 0; x < grid.width; ++x) {
                    const bool zeroNear = zeroInColumn[std::size_t(x)] ||
                                          (x > 0 && zeroInColumn[std::size_t(x - 1)]) ||
                                          (x + 1 < grid.width && zeroInColumn[std::size_t(x + 1)]);
                    if (zeroNear && line[x] == 255) {
                        line[x] = level;
                        written.push_back({int32_t(x), int32_t(row)});
                    }
                }
            }
        } else {
            for (const auto& [column, row] : seeds)
                spread(column, row, level);
        }
        seeds.swap(written);
        if (ring + 1 < c) {
            const auto& grey = greySeeds[static_cast<std::size_t>(ring)];
            seeds.insert(seeds.end(), grey.begin(), grey.end());
        }
    }

    if (raising == RidgeRaising::Off)
        return;
    // Ridge raising.
    const std::vector<uint8_t> copy = raster.pixels;
    RidgeRaiser raiser(raster, copy);
    for (int64_t row = 0; row < grid.height; ++row) {
        for (int64_t column = 0; column < grid.width; ++column) {
            const uint8_t value = copy[static_cast<std::size_t>(row * grid.stride + column)];
            if (value == 0 || value >= 150 || !raiser.noNeighbourAbove(column, row, value))
                continue;
            raiser.raise(column, row, value, value / a);
        }
    }
}

void growShrinkRaster(Raster& raster, int64_t distancePx, uint8_t workMode) {
    if (distancePx == 0 || !rasterUsable(raster))
        return;
    const bool inverted =
        (workMode == reliefMode && distancePx > 0) || (workMode == intaglioMode && distancePx < 0);
    if (inverted)
        invertRaster(raster);
    // A ramp of width w leaves its ring w at 255, so marking |d| rings takes a ramp of |d| + 1.
    const int64_t rings = std::clamp<int64_t>(distancePx, -254, 254);
    if (std::abs(rings) <= 253)
        rampEdges(raster, std::abs(rings) + 1, RidgeRaising::Off);
    const Grid grid = gridOf(raster);
    for (int64_t row = 0; row < grid.height; ++row) {
        uint8_t* line = raster.pixels.data() + row * grid.stride;
        for (int64_t column = 0; column < grid.width; ++column) {
            if (line[column] != 255)
                line[column] = 0;
        }
    }
    if (inverted)
        invertRaster(raster);
}

} // namespace brenvox
