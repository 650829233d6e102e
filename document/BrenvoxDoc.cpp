// The document: construction, opening, saving, closing and the hand-over to the view.
#include "BrenvoxDoc.h"

#include "document/ApplicationState.h"
#include "document/CarveFile.h"
#include "formats/PlotWriter.h"
#include "model/Numeric.h"
#include "model/RingOps.h"
#include "params/ImportResolutionDialog.h"
#include "params/InterfaceSettings.h"
#include "params/ParameterFiles.h"
#include "params/RegMsg.h"
#include "platform/ByteOrder.h"
#include "platform/FileDialogService.h"
#include "platform/MessageService.h"
#include "platform/WholeFile.h"
#include "texts/TextTable.h"

#include <algorithm>
#include <filesystem>
#include <span>

namespace brenvox {

namespace {

// The Save dialog's filters: vector documents save as .carve or plot files, bitmap documents
// only as .carve.
const QString vectorSaveFilter = QStringLiteral("CARVE(*.carve)|*.carve|PLT (*.plt)|*.plt||");
const QString bitmapSaveFilter = QStringLiteral("CARVE(*.carve)|*.carve||");

void append(std::vector<uint8_t>& bytes, std::span<const uint8_t> more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
}

} // namespace

WorkingDrawing::~WorkingDrawing() = default;

CBrenvoxDoc::CBrenvoxDoc()
    : m_palette(std::make_unique<Palette>())
    , m_params(std::make_unique<EngraveParamTable>()) {}

CBrenvoxDoc::~CBrenvoxDoc() = default;

bool CBrenvoxDoc::OnNewDocument() {
    return platform::Document::OnNewDocument();
}

void CBrenvoxDoc::adopt(DrawingOpening& opening) {
    m_kind = opening.kind;
    m_resolution = opening.resolution;
    m_width = opening.width;
    m_height = opening.height;
    m_scaleDivisor = opening.scaleDivisor;
    m_outputJob.layers = std::move(opening.layers);
    *m_params = opening.params;
    m_penList = opening.penList ? std::move(*opening.penList) : std::vector<PenListEntry>{};
    if (m_kind == DocumentKind::Bitmap) {
        m_picture = std::move(opening.picture);
        m_pixels = std::move(opening.pixels);
        *m_palette = opening.palette;
    }
}

void CBrenvoxDoc::readVectorAppendixOf(const std::string& path) {
    // A file that cannot be read again keeps what the plot part gave, silently. Only the
    // appendix is read: its start is told by the file's last eight bytes.
    auto bytesOf = [](const QByteArray& array) {
        return std::span(reinterpret_cast<const uint8_t*>(array.constData()),
                         static_cast<std::size_t>(array.size()));
    };
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size < 8)
        return;
    const std::optional<QByteArray> last = platform::readFileFrom(path, qint64(size) - 8);
    const std::optional<std::size_t> start =
        last ? vectorAppendixStart(bytesOf(*last)) : std::nullopt;
    if (!start || *start > size - 8)
        return;
    const std::optional<QByteArray> tail = platform::readFileFrom(path, qint64(*start));
    if (!tail)
        return;
    const std::optional<VectorAppendix> appendix =
        readVectorAppendix(bytesOf(*tail), *m_params, *start);
    if (!appendix)
        return;
    m_tablePosition = *platform::readLe<int32_t>(bytesOf(*tail), std::size_t(tail->size()) - 4);
    // A resolution field of 0 (files that stored a double's low bytes there), or one that is
    // negative or not finite, carries no resolution: the document takes the last plot import
    // resolution instead. A drawing that was reduced on opening (grown by editing since it was
    // saved) keeps its size only with the resolution reduced by the same divisor.
    const double stored =
        appendix->resolution
            ? *appendix->resolution
            : std::max(readInterfaceSettings(interfaceMsgPath()).settings.importResolution, 1);
    m_resolution = stored / std::max(m_scaleDivisor, 1);
    m_penList.insert(m_penList.end(), appendix->pens.begin(), appendix->pens.end());
}

void CBrenvoxDoc::readBitmapAppendixOf(const std::string& path, int64_t pictureFileSize) {
    if (pictureFileSize < 0)
        return;
    // Only the appendix is read: the picture before it may take most of the memory already.
    const std::optional<QByteArray> appendix = platform::readFileFrom(path, pictureFileSize);
    if (!appendix || appendix->isEmpty())
        return;
    const std::span bytes(reinterpret_cast<const uint8_t*>(appendix->constData()),
                          static_cast<std::size_t>(appendix->size()));
    // Records 0 to 255 come from the file; the others keep their construction values, as the
    // opening left the table without the bitmap defaults.
    BitmapAreas areas;
    readBitmapAppendix(bytes, 0, *m_params, areas);
    m_groups = std::move(areas.groups);
    m_rectangles = std::move(areas.rectangles);
    m_linePointCounts = std::move(areas.linePointCounts);
    m_linePoints = std::move(areas.linePoints);
}

bool CBrenvoxDoc::OnOpenDocument(const std::string& path) {
    if (!platform::Document::OnOpenDocument(path))
        return false;
    // The plot resolution is asked through the import resolution dialog.
    DrawingOpening opening;
    opening.resolution = m_resolution;
    const bool opened = openDrawingFile(path, OpeningOptions{}, opening);
    // Every opening reads the position first, whether or not a reader recognises the file.
    m_dataCoordinatePosition = opening.dataCoordinatePosition;
    if (!opened)
        return false;
    adopt(opening);
    if (m_kind == DocumentKind::Vector && hasCarveExtension(path))
        readVectorAppendixOf(path);
    // A bitmap document file is recognised by its content: more bytes than the picture's own.
    if (m_kind == DocumentKind::Bitmap)
        readBitmapAppendixOf(path, opening.pictureFileSize);
    applicationState().setDocumentOpened();
    return true;
}

void CBrenvoxDoc::OnCloseDocument() {
    if (isClosed())
        return;
    m_pixels = {};
    m_palette.reset();
    m_picture.reset();
    if (m_params) {
        // Whatever file the drawing came from, its pen parameters become the last-used ones.
        if (m_kind == DocumentKind::Vector)
            savePenTable(regMsgPath(), *m_params, workingDrawing().workingPenList());
        m_params.reset();
    }
    m_outputJob.layers = LayerRing();
    platform::Document::OnCloseDocument();
}

void CBrenvoxDoc::SetTitle(const QString& title) {
    constexpr QLatin1StringView prefix("brenvo");
    if (title.startsWith(prefix, Qt::CaseInsensitive))
        platform::Document::SetTitle(interfaceText(14, 26) + title.mid(prefix.size())); // "Doc"
    else
        platform::Document::SetTitle(title);
}

std::optional<std::vector<uint8_t>> CBrenvoxDoc::vectorFileBytes(SaveFilterEntry entry) const {
    const PenLayer* layers = workingDrawing().workingLayers();
    const int ownResolution = saturatingCast<int>(m_resolution);
    if (entry == SaveFilterEntry::Plot) {
        // Cancelling the question writes the drawing at its own resolution.
        const int target = askImportResolution().value_or(ownResolution);
        std::string text;
        if (ownResolution >= 1 || !(m_resolution > 0.0)) {
            text = plotText(layers, ownResolution, target);
        } else {
            // A drawing reduced below one unit per inch has no integer resolution to convert
            // from: a copy is scaled by the exact ratio and written as it is.
            LayerRing copy;
            for (const PenLayer& layer : ringOf(layers))
                copyLayer(layer, copy.headRef());
            scaleDrawing(copy.head(), target / m_resolution);
            text = plotText(copy.head(), target, target);
        }
        return std::vector<uint8_t>(text.begin(), text.end());
    }
    const std::string text = plotText(layers, ownResolution, ownResolution);
    std::vector<uint8_t> bytes(text.begin(), text.end());
    append(bytes, vectorAppendix(m_resolution, *m_params, workingDrawing().workingPenList(),
                                 static_cast<int64_t>(text.size())));
    return bytes;
}

std::optional<std::vector<uint8_t>> CBrenvoxDoc::bitmapFileBytes() const {
    if (!m_picture || !m_palette)
        return std::nullopt;
    std::vector<uint8_t> bytes = encodeBmp(*m_picture, m_pixels, *m_palette);
    if (bytes.empty())
        return std::nullopt;
    BitmapAreas areas;
    areas.groups = workingDrawing().workingGroups();
    areas.rectangles = m_rectangles;
    areas.linePointCounts = m_linePointCounts;
    areas.linePoints = m_linePoints;
    append(bytes, bitmapAppendix(*m_params, areas));
    return bytes;
}

SaveResult CBrenvoxDoc::OnFileSave() {
    if (!OnUpdateFileSave() || !m_params)
        return SaveResult::Disabled;
    // A picture document's file keeps the picture and its areas only: plot layers imported
    // over the picture would be lost without a word.
    if (m_kind == DocumentKind::Bitmap && workingDrawing().workingLayers())
        platform::showMessage(
            QStringLiteral("The imported plot layers are not saved with a picture."));
    platform::SaveFileDialog dialog;
    dialog.filter = m_kind == DocumentKind::Bitmap ? bitmapSaveFilter : vectorSaveFilter;
    dialog.hideReadOnly = true;
    dialog.overwritePrompt = true;
    const std::optional<platform::FileDialogChoice> choice = platform::askSaveFile(dialog);
    if (!choice)
        return SaveResult::Cancelled;

    // The whole file is built before anything touches the target, and then replaces it in one
    // step: a failure leaves whatever file was there as it was.
    std::optional<std::vector<uint8_t>> bytes;
    if (m_kind == DocumentKind::Bitmap) {
        m_picture->fileName = choice->path;
        bytes = bitmapFileBytes();
    } else {
        bytes = vectorFileBytes(choice->filterIndex == static_cast<int>(SaveFilterEntry::Plot)
                                    ? SaveFilterEntry::Plot
                                    : SaveFilterEntry::Carve);
    }
    if (!bytes || !platform::replaceFile(choice->path, QByteArrayView(bytes->data(), bytes->size()),
                                         platform::ReplaceMode::Atomic)) {
        platform::showMessage(interfaceText(3, 8)); // "文件不能保存!"
        return SaveResult::Failed;
    }
    // The file now holds the document's work: closing need not ask again.
    SetModifiedFlag(false);
    return SaveResult::Saved;
}

bool CBrenvoxDoc::saveBeforeClosing() {
    return OnFileSave() == SaveResult::Saved;
}

HandedOverDrawing CBrenvoxDoc::handOverDrawing(const WorkingDrawing& view) {
    HandedOverDrawing drawing;
    drawing.layers = std::move(m_outputJob.layers);
    drawing.penList = std::exchange(m_penList, {});
    drawing.groups = std::exchange(m_groups, {});
    m_workingDrawing = &view;
    m_drawingHandedOver = true;
    return drawing;
}

void CBrenvoxDoc::releaseWorkingDrawing(const WorkingDrawing& view) {
    if (m_workingDrawing == &view)
        m_workingDrawing = &m_ownDrawing;
}

const WorkingDrawing& CBrenvoxDoc::workingDrawing() const {
    return *m_workingDrawing;
}

const PenLayer* CBrenvoxDoc::OwnDrawing::workingLayers() const {
    return m_document.m_drawingHandedOver ? nullptr : m_document.m_outputJob.layers.head();
}

const std::vector<PenListEntry>& CBrenvoxDoc::OwnDrawing::workingPenList() const {
    return m_document.m_penList;
}

const std::vector<GroupEntry>& CBrenvoxDoc::OwnDrawing::workingGroups() const {
    return m_document.m_groups;
}

} // namespace brenvox
