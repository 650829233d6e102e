// Opening a drawing file as a document does: recognising it, reading it and cleaning it up.
#pragma once

#include "document/DxfOptionDialog.h"
#include "formats/DxfImporter.h"
#include "formats/Picture.h"
#include "model/PenListEntry.h"
#include "model/Ring.h"
#include "params/EngraveParamTable.h"
#include "params/ImportResolutionDialog.h"
#include "params/RegMsg.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brenvox {

// The document kinds: nothing loaded, a vector drawing, a bitmap picture.
enum class DocumentKind : int32_t { Empty = 0, Vector = 1, Bitmap = 2 };

// What a successful opening yields; the document takes these fields over.
struct DrawingOpening {
    DocumentKind kind = DocumentKind::Empty;
    // Drawing units per inch. A new document starts with 1016 so that a cancelled resolution
    // question leaves a usable value.
    double resolution = 1016.0;
    // The extent of the normalised drawing in drawing units (vector documents).
    double width = 0.0;
    double height = 0.0;
    // The factor by which an oversized drawing was reduced; 1 when it was not.
    int32_t scaleDivisor = 1;
    // The vector drawing, ordered by pen, every path's box fitted.
    LayerRing layers;
    // Which point of the drawing's box goes to the machine's anchor, 1 to 9 in keypad order;
    // every opening takes it from RegMsg, whatever the file.
    DataCoordinatePosition dataCoordinatePosition = defaultDataCoordinatePosition;
    // The engraving parameters: for vector drawings other than document files the last-used pen
    // parameters from RegMsg; otherwise as constructed.
    EngraveParamTable params;
    // One entry per layer, in layer order, with colours and names from RegMsg; nothing when
    // RegMsg cannot be read or the drawing is not a vector drawing from a plot or stitch file.
    std::optional<std::vector<PenListEntry>> penList;
    // A bitmap drawing's picture, converted to black and white (8 bits per pixel, 0 or 255),
    // with its pixels and the grey palette; empty for other drawings.
    Picture picture;
    std::vector<uint8_t> pixels;
    Palette palette{};
    // The picture's own size in its file (its header's file size, never less than the end of
    // its pixel data): a bitmap document file continues with its appendix there.
    int64_t pictureFileSize = 0;
};

// How the opening asks the operator. A question left empty counts as cancelled.
struct OpeningOptions {
    // The import resolution question of plot files: the chosen resolution on OK (1000, 1016 or
    // the typed integer), nothing on Cancel. By default the import resolution dialog (242), run
    // through the installed dialog service, asks it and remembers the answer in InterfaceMsg.
    std::function<std::optional<int>()> askPlotResolution = askImportResolution;
    // The DXF option question: whether annotations and text are taken. By default the DXF
    // option dialog (276) asks it; closed without OK it answers what InterfaceMsg holds.
    std::function<DxfOptions()> askDxfOptions = brenvox::askDxfOptions;
};

// Opens the file at `path` (UTF-8) into `out`, which must be fresh. A BMP picture is tried first
// and becomes a bitmap drawing with the bitmap defaults of the parameter table (its resolution
// in dots per inch from the picture's horizontal pixels per metre); any other file goes on to
// the vector readers, tried in a fixed order; the vector drawing is then smoothed and reduced when
// oversized and, unless it comes from a document file, receives the pen parameters and pen list of
// RegMsg in the program directory.
//
// A file whose name ends in ".dxf" (in any case) is read as a DXF drawing first: the options
// are asked, the drawing is converted, ordered, joined and scaled from millimetres to drawing
// units of 1/1016 inch; its width and height stay 0. A DXF file that converts to nothing fails
// with "empty file!"; one the DXF reader cannot read goes on to the other readers.
//
// Returns true on success, `out.kind` then says what was loaded. Returns false after showing the
// reason through the message service: the file cannot be opened (3, 0), it is no regular file
// (a device or a FIFO, which no reader is given: (3, 2)), no reader recognises
// it (3, 2), which follows the picture reader's (3, 1) for a BMP file it refuses, or a DXF
// drawing is empty ("empty file!"); `out.kind` then stays Empty and `out.layers` is empty.
bool openDrawingFile(const std::string& path, const OpeningOptions& options, DrawingOpening& out);

// True when `path` ends in ".dxf" in any case, compared over its last four characters.
bool hasDxfExtension(const std::string& path);

// True when the file name of `path` has the extension "carve" in any case ("A.CARVE").
bool hasCarveExtension(const std::string& path);

} // namespace brenvox
