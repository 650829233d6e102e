// Writing small ASCII DXF texts in tests: records of group codes and values, and whole files.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

namespace brenvox::test {

using DxfPair = std::pair<int, std::string>;

// One record: "0" and its type, then each pair as two lines.
inline std::string dxfRecord(const std::string& type, std::initializer_list<DxfPair> pairs = {}) {
    std::string text = "0\n" + type + "\n";
    for (const DxfPair& pair : pairs)
        text += std::to_string(pair.first) + "\n" + pair.second + "\n";
    return text;
}

struct DxfSections {
    std::string header;    // header variables as pairs, e.g. "9\n$INSUNITS\n70\n1\n"
    std::string lineTypes; // LTYPE records
    std::string layers;    // LAYER records
    std::string blocks;    // BLOCK ... ENDBLK records
    std::string entities;  // entity records
};

// A whole file with the sections given (empty tables are left out).
inline std::string dxfFile(const DxfSections& s) {
    std::string text;
    text += "0\nSECTION\n2\nHEADER\n" + s.header + "0\nENDSEC\n";
    text += "0\nSECTION\n2\nTABLES\n";
    if (!s.lineTypes.empty())
        text += "0\nTABLE\n2\nLTYPE\n" + s.lineTypes + "0\nENDTAB\n";
    if (!s.layers.empty())
        text += "0\nTABLE\n2\nLAYER\n" + s.layers + "0\nENDTAB\n";
    text += "0\nENDSEC\n";
    text += "0\nSECTION\n2\nBLOCKS\n" + s.blocks + "0\nENDSEC\n";
    text += "0\nSECTION\n2\nENTITIES\n" + s.entities + "0\nENDSEC\n0\nEOF\n";
    return text;
}

// Only an entities section.
inline std::string dxfEntities(const std::string& entities) {
    DxfSections sections;
    sections.entities = entities;
    return dxfFile(sections);
}

inline std::string dxfLine(double x1, double y1, double x2, double y2, int colour = 256,
                           const std::string& layer = "0", const std::string& lineType = "") {
    std::string text = "0\nLINE\n8\n" + layer + "\n62\n" + std::to_string(colour) + "\n";
    if (!lineType.empty())
        text += "6\n" + lineType + "\n";
    text += "10\n" + std::to_string(x1) + "\n20\n" + std::to_string(y1) + "\n11\n" +
            std::to_string(x2) + "\n21\n" + std::to_string(y2) + "\n";
    return text;
}

inline std::string dxfBlock(const std::string& name, const std::string& entities, double baseX = 0,
                            double baseY = 0) {
    return "0\nBLOCK\n8\n0\n2\n" + name + "\n70\n0\n10\n" + std::to_string(baseX) + "\n20\n" +
           std::to_string(baseY) + "\n" + entities + "0\nENDBLK\n";
}

} // namespace brenvox::test
