// The picture of what the simulated machine did: laser-on moves, darker with more power.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace motrask {

// A laser-on move or a dot (from equal to to) on the machine's bed: millimetres, X to the
// right and Y upwards as the bed is seen from above, power in hundredths of a percent.
struct Stroke {
    float fromX = 0.0f;
    float fromY = 0.0f;
    float toX = 0.0f;
    float toY = 0.0f;
    float power = 0.0f;
};

// Collects strokes up to a bound (further strokes are counted, not kept) and writes them as a
// PNG picture: white background, each stroke grey 255 - 255 x power / 10000 (full power black),
// `scalePxPerMm` pixels per millimetre reduced so that no side exceeds 4096 pixels, a margin of
// 2 pixels, the bed's top (largest Y) at the top of the picture.
class MachinePicture {
public:
    static constexpr std::size_t maxStrokes = 4'000'000;

    void add(const Stroke& stroke);
    void clear();
    bool empty() const { return m_strokes.empty(); }
    std::size_t droppedStrokes() const { return m_dropped; }
    // False when the file could not be written.
    bool write(const std::string& path, double scalePxPerMm) const;

private:
    std::vector<Stroke> m_strokes;
    std::size_t m_dropped = 0;
};

} // namespace motrask
