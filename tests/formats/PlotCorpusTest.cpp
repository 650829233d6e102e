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
    for (const PenLayer& layer : ringOf(head)) {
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
const std::map<std::string, std::string> knownDifferences = {
    {"autocad_model_pcl_pe_mangled.plt",
     "its encoded polylines were re-encoded byte by byte as UTF-8, so every number is garbage; "
     "hp2xx decodes them into lines two million units long, we into a few short ones"},
    {"chiplotle_bird_polygons.hpgl",
     "hp2xx leaves the polygons of \"EP\" open; a polygon is closed, so we draw each "
     "one's closing edge (same box, about 50 % more length)"},
    {"chiplotle_import_test.hpgl",
     "hp2xx hatches the filled square and draws its edges twice (while the polygon is "
     "recorded and again for \"EP\"); we draw the square once"},
    {"hp2xx_arcs.hpgl",
     "hp2xx draws one chord beyond each full circle, so its circles overlap at the start; "
     "ours close exactly (same box, 2 % less length)"},
    {"hp2xx_charsets.hpgl",
     "labels only, without a character size: hp2xx's default size is larger than the "
     "plotter default we use, its glyphs differ, and it draws the other character sets"},
    {"hp2xx_fill.plt",
     "hp2xx hatches the filled polygons, and even without fills draws each polygon's edges "
     "twice; we draw every outline once (same box)"},
    {"hp2xx_fwedges.plt",
     "hp2xx hatches the filled wedges and rectangles (\"WG\", \"RA\"), with or without "
     "fills; we draw their outlines (same box)"},
    {"hp2xx_pages.hpgl",
     "hp2xx draws nothing of the page's \"EA\" frame, only the label; we draw the frame "
     "and the label of the first page"},
    {"hp2xx_pw.hpg",
     "hp2xx breaks lines of the dashed line types (\"LT2\", \"LT4\") into dashes; we keep "
     "every line whole, as it is cut"},
    {"hp2xx_spectrum.plt",
     "hp2xx hatches the filled rectangles (\"RR\") and draws its own glyphs; same box"},
    {"hp2xx_thick.hpgl",
     "lines run from the origin into all four quadrants of a \"PS9600,7100\" page: a "
     "plotter, and we, clip them at the page's edges, hp2xx draws beyond them (and dashes "
     "them, \"LT-4\")"},
    {"vk2bea_rs_analyzer.hpgl",
     "hp2xx breaks the dashed line types into dashes, and its glyphs differ; same box"},
    {"vk2bea_space_shuttle.hpgl",
     "\"SC\" comes before \"IP\": a plotter keeps scaling to the moved P1 and P2, as we "
     "do; hp2xx turns scaling off and draws the user units unscaled"},
};

// Files whose filled shapes the converter hatches with lines; we draw their outlines, which is
// what a laser cuts.
const std::map<std::string, std::string> filledShapes = {
    {"cad_hpgl2_pe_bf_iso.plt", "polygons filled with \"FP\""},
    {"cad_hpgl2_pe_plotfile.plt", "polygons filled with \"FP\""},
};

// Files the converter draws nothing of, and what we do with them.
const std::map<std::string, std::string> notDrawnByConverter = {
    {"embroidermodder_logo.plt",
     "its one-line \"WD\" note has no terminator, and hp2xx's \"WD\" swallows the rest of "
     "the file; ours ends at the line's end and the design is drawn"},
    {"embroidery_rectangle.plt", "the same one-line \"WD\" note as embroidermodder_logo.plt"},
    {"pjl_nul_padded_hpgl2.plt",
     "hp2xx stops at the 131072 NUL bytes before the job header; we pass over them and "
     "draw what the same drawing without padding (pcl_wrapped_hpgl2_palette.plt) gives"},
};

// What the converter draws of a file, with or without its fills; nothing when it fails.
Geometry converterDrawing(const fs::path& file, const fs::path& dir, bool fills, bool& finite) {
    const fs::path output = dir / (file.filename().string() + ".out");
    const std::string command = std::string("hp2xx -q -t") + (fills ? "" : " -n") +
                                " -m hpgl -f '" + output.string() + "' '" + file.string() +
                                "' >/dev/null 2>&1";
    std::string text;
    if (std::system(command.c_str()) == 0) {
        std::ifstream in(output, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    fs::remove(output);
    return ofConverterOutput(text, finite);
}

TEST(PlotCorpus, DrawsWhatTheReferenceConverterDraws) {
    if (std::system("command -v hp2xx >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "hp2xx is not installed";
    const std::vector<fs::path> files = test::corpusFiles("hpgl");
    if (files.empty())
        GTEST_SKIP() << "no plot corpus";

    const fs::path dir = test::makeTempDir("plot-corpus");
    std::ostringstream summary;
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        SCOPED_TRACE(name);
        const LayerRing ours = PlotReader().readPlotFile(file.string());
        const Geometry mine = ofDrawing(ours.head());
        bool finite = true;
        const Geometry ref = converterDrawing(file, dir, true, finite);
        if (!ref.any || !finite) {
            const auto known = notDrawnByConverter.find(name);
            EXPECT_TRUE(known != notDrawnByConverter.end())
                << "hp2xx draws nothing usable; we draw " << describe(mine);
            summary << name << ": not drawn by hp2xx"
                    << (known != notDrawnByConverter.end() ? ": " + known->second : "")
                    << "\n  ours  " << describe(mine) << "\n";
            continue;
        }
        bool finiteOutlines = true;
        const Geometry outlines = converterDrawing(file, dir, false, finiteOutlines);
        const bool same = agree(mine, ref);
        const bool sameOutlines = finiteOutlines && agree(mine, outlines);
        const auto known = knownDifferences.find(name);
        const auto filled = filledShapes.find(name);
        if (same) {
            EXPECT_TRUE(known == knownDifferences.end() && filled == filledShapes.end())
                << "now agrees with hp2xx: drop it from the lists";
            summary << name << ": same\n";
        } else if (filled != filledShapes.end()) {
            // Outlines where the converter hatches: without its fills it must draw what we do.
            EXPECT_TRUE(sameOutlines)
                << "ours " << describe(mine) << "\nhp2xx -n " << describe(outlines);
            summary << name << ": differs by its fills: " << filled->second
                    << "; the same as hp2xx without fills\n  ours  " << describe(mine)
                    << "\n  hp2xx " << describe(ref) << "\n";
        } else {
            EXPECT_TRUE(known != knownDifferences.end())
                << "ours " << describe(mine) << "\nhp2xx " << describe(ref) << "\nhp2xx -n "
                << describe(outlines);
            summary << name << ": differs: "
                    << (known != knownDifferences.end() ? known->second : "UNEXPECTED")
                    << "\n  ours  " << describe(mine) << "\n  hp2xx " << describe(ref) << "\n";
        }
    }
    std::cout << summary.str();
}

} // namespace
} // namespace brenvox
