// DXF import: reads a drawing through the DXF reader library and converts it into pen layers.
#pragma once

#include "model/Ring.h"

#include <cstdint>
#include <string>

struct PlodrexHeader;
struct PlodrexLineType;

namespace brenvox {

// Whether dimensions, leaders and "DIMENSION" block references are converted.
enum class DxfAnnotations { Skip, Take };
// Whether text outlines are converted.
enum class DxfTexts { Skip, Take };

struct DxfOptions {
    DxfAnnotations annotations = DxfAnnotations::Skip;
    DxfTexts texts = DxfTexts::Skip;
};

// The document's access to one DXF drawing, made on the stack for one opening:
//
//   DxfImporter importer;
//   if (importer.open(path)) { LayerRing ring = importer.convert(options); ... }
//
// The reader library holds the drawing from `open` until `close`; the destructor closes, so the
// drawing is released on every path. Coordinates come in millimetres, y up; `convert` returns
// them normalised (bounding box from (0, 0), y down), still in millimetres.
class DxfImporter {
public:
    DxfImporter() = default;
    ~DxfImporter();
    DxfImporter(const DxfImporter&) = delete;
    DxfImporter& operator=(const DxfImporter&) = delete;

    // Reads the file and its header record. False when the library cannot read it (the
    // document then tries its other readers).
    bool open(const std::string& path);

    // Converts the drawing into a ring of pen layers, ascending by pen; empty when nothing
    // drawable was taken.
    LayerRing convert(DxfOptions options);

    // Releases the drawing; harmless when none is held.
    void close();

    bool isOpen() const { return m_open; }

private:
    const PlodrexHeader* m_header = nullptr;
    const PlodrexLineType* m_lineTypes = nullptr;
    int32_t m_lineTypeCount = 0;
    DxfOptions m_options;
    bool m_open = false;
};

// The pen that a DXF colour lands on: colours 0 and 7 (and anything outside 0 to 255) on pen 8,
// every other colour c on pen c + 1.
uint16_t penForDxfColour(int32_t colour);

} // namespace brenvox
