// Every third-party plot file of the corpus against the reference converter's drawing of it.
//
// The converter (Debian's hp2xx) writes what it draws as plain pen-up/pen-down plot text in
// plotter units. For each file it draws, our drawing must have the same bounding box and the
// same total drawn length within 1 %; the files where we differ on purpose are listed with the
// reason, and the test fails when one of them starts to agree (the list must stay true).
#include "formats/PlotReader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace brenvox {
namespace {

namespace fs = std::filesystem;

struct Geometry {
    double minX = INFINITY;
    double minY = INFINITY;
    double maxX = -INFINITY;
    double maxY = -INFINITY;
    double length = 0.0;
    bool any = false;

    void add(double x, double y) {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
        any = true;
    }
    void addStretch(double x0, double y0, double x1, double y1) {
        add(x0, y0);
        add(x1, y1);
        length += std::hypot(x1 - x0, y1 - y0);
    }
    double extent() const { return std::max(maxX - minX, maxY - minY); }
};

Geometry ofDrawing(const PenLayer* head) {
    Geometry g;
    for (const PenLayer& layer : ringOf(const_cast<PenLayer*>(head))) {
        for (const Path& path : ringOf(layer.paths)) {
            for (const PathPoint& s : ringOf(path.points))
                g.addStretch(s.start.x, s.start.y, s.end.x, s.end.y);
        }
    }
    return g;
}

// The converter's output: "PU x,y;" and "PD x,y;" commands (and pen selections) only, in
// plotter units, moved so that the drawing's box starts at the origin.
Geometry ofConverterOutput(const std::string& text, bool& finite) {
    Geometry g;
    finite = true;
    double x = 0.0;
    double y = 0.0;
    std::size_t p = 0;
    while (p + 1 < text.size()) {
        const bool down = text.compare(p, 2, "PD") == 0;
        const bool up = text.compare(p, 2, "PU") == 0;
        if (!down && !up) {
            ++p;
            continue;
        }
        p += 2;
        const std::size_t end = text.find(';', p);
        const std::string args = text.substr(p, end == std::string::npos ? end : end - p);
        p = end == std::string::npos ? text.size() : end + 1;
        double nx = 0.0;
        double ny = 0.0;
        if (std::sscanf(args.c_str(), "%lf,%lf", &nx, &ny) != 2)
            continue;
        if (!std::isfinite(nx) || !std::isfinite(ny)) {
            finite = false;
            continue;
        }
        if (down)
            g.addStretch(x, y, nx, ny);
        x = nx;
        y = ny;
    }
    return g;
}

bool close(double ours, double reference, double scale) {
    return std::abs(ours - reference) <= 0.01 * scale;
}

// The converter moves its drawing to the origin, so the boxes are compared by their size.
bool agree(const Geometry& ours, const Geometry& ref) {
    const double scale = ref.extent();
    return ours.any && close(ours.maxX - ours.minX, ref.maxX - ref.minX, scale) &&
           close(ours.maxY - ours.minY, ref.maxY - ref.minY, scale) &&
           close(ours.length, ref.length, std::max(ref.length, 1e-9));
}

std::string describe(const Geometry& g) {
    std::ostringstream out;
    out << "box [" << g.minX << ", " << g.minY << ", " << g.maxX << ", " << g.maxY << "] length "
        << g.length;
    return out.str();
}

// The corpus files whose drawing differs from the converter's on purpose, and why.
const std::map<std::string, std::string> knownDifferences = {};

// Files the converter draws nothing of, and what we do with them.
const std::map<std::string, std::string> notDrawnByConverter = {};

TEST(PlotCorpus, DrawsWhatTheReferenceConverterDraws) {
    if (std::system("command -v hp2xx >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "hp2xx is not installed";
    const fs::path corpus = fs::path(BRENVOX_CORPUS_DIR) / "hpgl";
    if (!fs::is_directory(corpus))
        GTEST_SKIP() << "no plot corpus at " << corpus;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(corpus))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());

    const fs::path dir = test::makeTempDir("plot-corpus");
    std::ostringstream summary;
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        SCOPED_TRACE(name);
        const LayerRing ours = PlotReader().readPlotFile(file.string());
        const Geometry mine = ofDrawing(ours.head());

        const fs::path output = dir / (name + ".out");
        const std::string command = "hp2xx -q -t -m hpgl -f '" + output.string() + "' '" +
                                    file.string() + "' >/dev/null 2>&1";
        std::string text;
        if (std::system(command.c_str()) == 0) {
            std::ifstream in(output, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        fs::remove(output);
        bool finite = true;
        const Geometry ref = ofConverterOutput(text, finite);
        if (!ref.any || !finite) {
            const auto known = notDrawnByConverter.find(name);
            EXPECT_TRUE(known != notDrawnByConverter.end())
                << "hp2xx draws nothing usable; we draw " << describe(mine);
            summary << name << ": not drawn by hp2xx"
                    << (known != notDrawnByConverter.end() ? ": " + known->second : "") << "\n";
            continue;
        }
        const bool same = agree(mine, ref);
        const auto known = knownDifferences.find(name);
        if (known == knownDifferences.end()) {
            EXPECT_TRUE(same) << "ours " << describe(mine) << "\nhp2xx " << describe(ref);
            summary << name << (same ? ": same\n" : ": DIFFERS\n");
        } else {
            EXPECT_FALSE(same) << "now agrees with hp2xx: drop it from the list";
            summary << name << ": differs: " << known->second << "\n  ours  " << describe(mine)
                    << "\n  hp2xx " << describe(ref) << "\n";
        }
    }
    std::cout << summary.str();
}

} // namespace
} // namespace brenvox
