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

    void raise(int64_t x, int64_t y, uint8_t ridgeValue, int64_t levels) {
        const int ridgeHeight = ridgeValue + (255 - ridgeValue) / 3;
        m_raster.at(x, y) = static_cast<uint8_t>(ridgeHeight);
        // A ridge below the first ramp level has no slope to follow; the step would divide by 0.
        if (levels <= 0)
            return;
        m_step = ridgeHeight / levels;
        m_maxDepth = std::min<int64_t>(levels, 8);
        descend(x, y, ridgeHeight, 1);
    }

private:
    void descend(int64_t x, int64_t y, int written, int64_t depth) {
        const uint8_t current = original(x, y);
        for (const auto& [dx, dy] : raiseOrder) {
            const int64_t nx = x + dx;
            const int64_t ny = y + dy;
            if (!inside(nx, ny))
                continue;
            const uint8_t below = original(nx, ny);
            if (below == 0 || below >= current || !noNeighbourAbove(nx, ny, current))
                continue;
            // Zero means "not swept": a raised slope never falls to it.
            const int value = std::max(written - m_step, 1);
            m_raster.at(nx, ny) = static_cast<uint8_t>(value);
            if (depth < m_maxDepth)
                descend(nx, ny, value, depth + 1);
        }
    }

    Raster& m_raster;
    const std::vector<uint8_t>& m_copy;
    Grid m_grid;
    int m_step = 0;
    int64_t m_maxDepth = 0;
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

void rampEdges(Raster& raster, int64_t widthPx) {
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
    std::vector<std::vector<int64_t>> greySeeds(static_cast<std::size_t>(c));
    for (int64_t row = 0; row < grid.height; ++row) {
        for (int64_t column = 0; column < grid.width; ++column) {
            const int64_t index = row * grid.stride + column;
            const uint8_t value = pixels[index];
            if (value != 0 && value != 255 && value % a == 0 && value / a <= c - 2)
                greySeeds[static_cast<std::size_t>(value / a)].push_back(index);
        }
    }
    std::vector<int64_t> seeds;
    std::vector<int64_t> written;
    // Writes the level into the 255-neighbours of one seed.
    auto spread = [&](int64_t column, int64_t row, uint8_t level) {
        for (int64_t dy = -1; dy <= 1; ++dy) {
            for (int64_t dx = -1; dx <= 1; ++dx) {
                const int64_t x = column + dx;
                const int64_t y = row + dy;
                if ((dx == 0 && dy == 0) || x < 0 || y < 0 || x >= grid.width || y >= grid.height)
                    continue;
                uint8_t& neighbour = pixels[y * grid.stride + x];
                if (neighbour == 255) {
                    neighbour = level;
                    written.push_back(y * grid.stride + x);
                }
            }
        }
    };
    for (int ring = 1; ring < c; ++ring) {
        const auto level = static_cast<uint8_t>(a * ring);
        written.clear();
        if (ring == 1) {
            // The zero pixels seed the first ring; they are found by one walk, not listed.
            for (int64_t row = 0; row < grid.height; ++row) {
                for (int64_t column = 0; column < grid.width; ++column) {
                    if (pixels[row * grid.stride + column] == 0)
                        spread(column, row, level);
                }
            }
        } else {
            for (const int64_t index : seeds)
                spread(index % grid.stride, index / grid.stride, level);
        }
        seeds.swap(written);
        if (ring + 1 < c) {
            const auto& grey = greySeeds[static_cast<std::size_t>(ring)];
            seeds.insert(seeds.end(), grey.begin(), grey.end());
        }
    }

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
        rampEdges(raster, std::abs(rings) + 1);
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
