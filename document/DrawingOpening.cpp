// Opening a drawing file: the readers in their order, then the vector post-processing.
#include "DrawingOpening.h"

#include "formats/DxfImporter.h"
#include "formats/Picture.h"
#include "formats/PlotReader.h"
#include "formats/StitchReader.h"
#include "model/AsciiCase.h"
#include "model/CleanUp.h"
#include "model/Numeric.h"
#include "model/RingOps.h"
#include "model/Smoothing.h"
#include "params/ParameterFiles.h"
#include "platform/MessageService.h"
#include "texts/TextTable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brenvox {

namespace {

// The tolerance every opening joins path ends with, in drawing units.
constexpr double joinToleranceUnits = 0.01;

// True, with the file's length, when the file can be opened for reading. A directory cannot.
// What the opening finds at a path before any reader sees it.
//   Regular   a regular file that opens for reading; its length is set
//   Missing   nothing that opens (missing, no permission, a directory)
//   NoFile    a device, a FIFO, a socket: something that would feed a reader for ever or
//             block it, and that holds no drawing
enum class FoundFile { Regular, Missing, NoFile };

FoundFile openForReading(const std::string& path, int64_t& lengthBytes) {
    lengthBytes = 0;
    // Without O_NONBLOCK opening a FIFO waits for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return FoundFile::Missing;
    struct stat status {};
    const bool known = ::fstat(fd, &status) == 0;
    ::close(fd);
    if (!known || S_ISDIR(status.st_mode))
        return FoundFile::Missing;
    if (!S_ISREG(status.st_mode))
        return FoundFile::NoFile;
    lengthBytes = static_cast<int64_t>(status.st_size);
    return FoundFile::Regular;
}

// The parameters a plain picture starts with: record 0 for the whole picture, records 1 to 456
// for the groups, each sweeping at the picture's own resolution.
void applyBitmapDefaults(EngraveParamTable& table, int16_t scanPrecision) {
    for (int number = 0; number < engraveParamCount; ++number) {
        EngraveParamRecord& record = table[number];
        record.number = static_cast<int16_t>(number);
        record.workMode = number == 0 ? pictureOutline : number >= 257 ? penOutline : intaglioMode;
        record.sweepDirection = 1;
        if (number != 0) {
            record.outlineSpeed = 0.0f;
            record.sweepSpeed = 0.0f;
        }
        record.sweepIncline = 0.0f;
        record.scanPrecision = scanPrecision;
        record.maxDepth = 0;
        record.minDepth = 0;
        record.compensation = 0.0f;
        record.dotting = 1;
        record.dotTime = 0.0f;
        record.dotRange = 0.0f;
        record.customSpeed = 0.0f;
        record.useCount = 0;
    }
}

// A BMP picture becomes a bitmap drawing: the black-and-white picture, the grey palette, the
// resolution in dots per inch and the picture's size in pixels.
bool loadPicture(const std::string& path, int64_t lengthBytes, DrawingOpening& out) {
    Picture source;
    if (!readBlackAndWhiteBmp(path, source, out.picture, out.pixels))
        return false;
    out.palette = greyPalette();
    // The reader has replaced a resolution of 0 by 40000 pixels per metre (1016 dots per inch).
    const int32_t dotsPerInch =
        saturatingCast<int32_t>(double(source.xPelsPerMeter) * 254 * 0.0001 + 0.5);
    out.resolution = dotsPerInch;
    out.width = source.width;
    out.height = source.height;
    out.kind = DocumentKind::Bitmap;
    out.pictureFileSize = source.fileSize;
    // Bytes beyond the picture's own size are the appendix of a bitmap document file, which
    // brings its own parameters; a plain picture gets the defaults.
    if (source.fileSize >= lengthBytes)
        applyBitmapDefaults(out.params, saturatingCast<int16_t>(double(dotsPerInch)));
    return true;
}

// A reader of vector files: true when it recognised the file and stored a non-empty drawing,
// its size, resolution and kind in `out`.
using VectorReader = bool (*)(const std::string& path, const OpeningOptions& options,
                              DrawingOpening& out);

// Plot files, and the plot part of vector document files. Document files keep their own
// resolution, so only other plot files ask for one and are ordered and joined.
bool loadPlotFile(const std::string& path, const OpeningOptions& options, DrawingOpening& out) {
    const PlotReader reader; // zero offsets: the drawing starts at (0, 0)
    LayerRing layers = reader.readPlotFile(path);
    pruneEmptyLayers(layers.headRef());
    if (layers.empty())
        return false;
    DrawingSize size;
    if (!hasCarveExtension(path)) {
        if (options.askPlotResolution) {
            if (const std::optional<int> chosen = options.askPlotResolution())
                out.resolution = *chosen;
        }
        size = reader.normaliseDrawing(layers.head());
        orderPathsByProximity(layers.head());
        joinPaths(layers.head(), joinToleranceUnits);
    } else {
        size = reader.normaliseDrawing(layers.head());
    }
    out.width = size.width;
    out.height = size.height;
    out.layers = std::move(layers);
    out.kind = DocumentKind::Vector;
    return true;
}

// Drawing units per inch of the stitch readers' coordinates: DSB keeps its 0.1 mm file units,
// the DST reader multiplies them by 4.
constexpr double dsbResolution = 254.0;
constexpr double dstResolution = 1016.0;

// Takes over a stitch drawing with the reader's own normalisation.
bool takeStitchDrawing(const StitchReader& reader, LayerRing layers, double resolution,
                       DrawingOpening& out) {
    pruneEmptyLayers(layers.headRef());
    if (layers.empty())
        return false;
    const DrawingSize size = reader.normaliseStitches(layers.head());
    out.width = size.width;
    out.height = size.height;
    out.resolution = resolution;
    out.layers = std::move(layers);
    out.kind = DocumentKind::Vector;
    return true;
}

bool loadDsbFile(const std::string& path, const OpeningOptions&, DrawingOpening& out) {
    const StitchReader reader; // zero offsets: the drawing starts at (0, 0)
    LayerRing layers;
    return reader.readDsb(path, layers) &&
           takeStitchDrawing(reader, std::move(layers), dsbResolution, out);
}

bool loadDstFile(const std::string& path, const OpeningOptions&, DrawingOpening& out) {
    const StitchReader reader;
    LayerRing layers;
    return reader.readDst(path, layers) &&
           takeStitchDrawing(reader, std::move(layers), dstResolution, out);
}

// The vector readers in the order they are tried; the first that yields a drawing wins. DSB
// comes before DST because DSB headers start with the same text that marks a DST file.
constexpr VectorReader vectorReaders[] = {
    loadPlotFile,
    loadDsbFile,
    loadDstFile,
};

// DXF drawings arrive in millimetres; a drawing unit is 1/1016 inch.
constexpr double dxfUnitsPerMillimetre = 40.0;
constexpr double dxfResolution = 1016.0;

// The result of trying a DXF file.
enum class DxfResult { Loaded, Empty, Unreadable };

DxfResult loadDxfFile(const std::string& path, const OpeningOptions& options, DrawingOpening& out) {
    DxfImporter importer; // releases the drawing when it goes, whatever happened
    if (!importer.open(path))
        return DxfResult::Unreadable;
    const DxfOptions dxfOptions = options.askDxfOptions ? options.askDxfOptions() : DxfOptions{};
    LayerRing layers = importer.convert(dxfOptions);
    importer.close();
    if (layers.empty())
        return DxfResult::Empty;
    orderPathsByProximity(layers.head());
    joinPaths(layers.head(), joinToleranceUnits);
    scaleDrawing(layers.head(), dxfUnitsPerMillimetre);
    out.resolution = dxfResolution;
    out.layers = std::move(layers);
    out.kind = DocumentKind::Vector;
    return DxfResult::Loaded;
}

// What every vector drawing receives, whatever file it came from; then the last-used pen
// parameters and the pen colours for drawings that do not bring their own.
void postProcessVector(const std::string& path, DrawingOpening& out) {
    const Bounds extent = smoothDrawing(out.layers.head());
    reduceOversize(out.layers.head(), extent, out.resolution, out.scaleDivisor);
    if (hasCarveExtension(path))
        return;
    const std::string regMsg = regMsgPath();
    loadPenTable(regMsg, out.params);
    out.penList = buildPenList(regMsg, out.layers.head(), textTable().text(5, 8));
}

} // namespace

bool hasDxfExtension(const std::string& path) {
    return endsWithIgnoringAsciiCase(path, ".dxf");
}

bool hasCarveExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart)
        return false;
    return equalsIgnoringAsciiCase(std::string_view(path).substr(dot + 1), "carve");
}

bool openDrawingFile(const std::string& path, const OpeningOptions& options, DrawingOpening& out) {
    out.dataCoordinatePosition = readDataCoordinatePosition(regMsgPath());
    int64_t lengthBytes = 0; // what the picture reader checks a picture's own size against
    switch (openForReading(path, lengthBytes)) {
    case FoundFile::Regular:
        break;
    case FoundFile::Missing:
        platform::showMessage(interfaceText(3, 0)); // "文件不存在!"
        return false;
    case FoundFile::NoFile:
        platform::showMessage(interfaceText(3, 2)); // "文件数据有错!"
        return false;
    }
    if (hasDxfExtension(path)) {
        switch (loadDxfFile(path, options, out)) {
        case DxfResult::Loaded:
            postProcessVector(path, out);
            return true;
        case DxfResult::Empty:
            platform::showMessage(QStringLiteral("empty file!"));
            return false;
        case DxfResult::Unreadable:
            break; // the other readers are tried
        }
    }
    if (loadPicture(path, lengthBytes, out))
        return true;

    bool loaded = false;
    for (const VectorReader reader : vectorReaders) {
        if (reader(path, options, out)) {
            loaded = true;
            break;
        }
        // A file that starts as plot text is a plot file even when it draws nothing: the
        // stitch readers, which take almost any bytes, would make a drawing of its text.
        if (reader == loadPlotFile && PlotReader::isPlotFile(path))
            break;
    }
    if (!loaded) {
        platform::showMessage(interfaceText(3, 2)); // "文件数据有错!"
        return false;
    }

    if (out.kind == DocumentKind::Vector)
        postProcessVector(path, out);
    return true;
}

} // namespace brenvox
