// Writes a black-and-white line-art picture as a 1-bit BMP, the same picture for the same size
// on every run: strokes of 2 to 10 pixels, rings, and small filled discs on white, the kind of
// drawing whose outlines are traced. Used by scripts/trace-vs-potrace.sh.
// Usage: line_art WIDTH HEIGHT OUT.bmp
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

// A fixed linear congruential generator, so that the picture does not depend on the library.
class Random {
public:
    uint32_t next() {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return uint32_t(m_state >> 32);
    }
    double uniform(double low, double high) { return low + (high - low) * (next() / 4294967296.0); }

private:
    uint64_t m_state = 21;
};

class Bitmap {
public:
    Bitmap(int64_t width, int64_t height)
        : m_width(width)
        , m_height(height)
        , m_rowLength((width + 31) / 32 * 4)
        , m_bits(std::size_t(m_rowLength * height), 0xff) {}

    // Inks the pixels x0..x1 of row y, clipped to the picture.
    void span(int64_t y, int64_t x0, int64_t x1) {
        if (y < 0 || y >= m_height)
            return;
        x0 = std::max<int64_t>(x0, 0);
        x1 = std::min<int64_t>(x1, m_width - 1);
        uint8_t* row = m_bits.data() + y * m_rowLength;
        for (int64_t x = x0; x <= x1; ++x)
            row[x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
    }

    // The pixels whose centres lie within `outer` of (cx, cy) and not within `inner`.
    void ring(double cx, double cy, double inner, double outer) {
        for (int64_t y = int64_t(std::floor(cy - outer)); y <= int64_t(std::ceil(cy + outer));
             ++y) {
            const double dy = y + 0.5 - cy;
            if (dy * dy > outer * outer)
                continue;
            const double wide = std::sqrt(outer * outer - dy * dy);
            if (dy * dy >= inner * inner) {
                span(y, int64_t(std::ceil(cx - wide - 0.5)), int64_t(std::floor(cx + wide - 0.5)));
                continue;
            }
            const double narrow = std::sqrt(inner * inner - dy * dy);
            span(y, int64_t(std::ceil(cx - wide - 0.5)), int64_t(std::floor(cx - narrow - 0.5)));
            span(y, int64_t(std::ceil(cx + narrow - 0.5)), int64_t(std::floor(cx + wide - 0.5)));
        }
    }

    // A stroke of the given width from (x0, y0) to (x1, y1), stamped as discs a pixel apart.
    void stroke(double x0, double y0, double x1, double y1, double width) {
        const double length = std::hypot(x1 - x0, y1 - y0);
        const int steps = std::max(1, int(length));
        for (int k = 0; k <= steps; ++k) {
            const double t = double(k) / steps;
            ring(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, 0.0, width / 2);
        }
    }

    bool write(const std::string& path) const {
        std::ofstream out(path, std::ios::binary);
        auto put = [&](uint32_t value, int bytes) {
            for (int i = 0; i < bytes; ++i)
                out.put(char((value >> (8 * i)) & 0xff));
        };
        const uint32_t offset = 14 + 40 + 8;
        const uint32_t size = uint32_t(m_bits.size());
        out.put('B');
        out.put('M');
        put(offset + size, 4);
        put(0, 4);
        put(offset, 4);
        put(40, 4);
        put(uint32_t(m_width), 4);
        put(uint32_t(m_height), 4);
        put(1, 2);
        put(1, 2);
        put(0, 4);
        put(size, 4);
        put(11811, 4);
        put(11811, 4);
        put(2, 4);
        put(2, 4);
        put(0x000000, 4); // bit 0: black
        put(0xffffff, 4); // bit 1: white
        // BMP rows run from the bottom; the drawing has no up or down, so they are written as kept.
        out.write(reinterpret_cast<const char*>(m_bits.data()), std::streamsize(m_bits.size()));
        return bool(out);
    }

private:
    int64_t m_width;
    int64_t m_height;
    int64_t m_rowLength;
    std::vector<uint8_t> m_bits;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: line_art WIDTH HEIGHT OUT.bmp\n";
        return 2;
    }
    const int64_t width = std::atoll(argv[1]);
    const int64_t height = std::atoll(argv[2]);
    if (width < 1 || height < 1 || width > 100000 || height > 100000) {
        std::cerr << "line_art: WIDTH and HEIGHT lie between 1 and 100000\n";
        return 2;
    }
    Bitmap bitmap(width, height);
    Random random;
    // The numbers of shapes grow with the area: for 10000 x 10000, 800 strokes, 300 rings and
    // 600 discs.
    const double scale = double(width) * double(height) / 1e8;
    const double w = double(width), h = double(height);
    for (int i = 0; i < int(800 * scale); ++i) {
        const double x = random.uniform(0, w), y = random.uniform(0, h);
        const double angle = random.uniform(0, 2 * M_PI), length = random.uniform(50, 1500);
        bitmap.stroke(x, y, x + length * std::cos(angle), y + length * std::sin(angle),
                      random.uniform(2, 10));
    }
    for (int i = 0; i < int(300 * scale); ++i) {
        const double radius = random.uniform(10, 600);
        bitmap.ring(random.uniform(0, w), random.uniform(0, h), radius,
                    radius + random.uniform(2, 8));
    }
    for (int i = 0; i < int(600 * scale); ++i)
        bitmap.ring(random.uniform(0, w), random.uniform(0, h), 0.0, random.uniform(2, 30));
    if (!bitmap.write(argv[3])) {
        std::cerr << "line_art: cannot write " << argv[3] << "\n";
        return 1;
    }
    return 0;
}
