// The document: one open drawing or picture, its parameters and selections, opened and saved.
#pragma once

#include "document/DrawingOpening.h"
#include "formats/Picture.h"
#include "model/DRect.h"
#include "model/PenListEntry.h"
#include "model/Ring.h"
#include "params/EngraveParamTable.h"
#include "platform/Document.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brenvox {

// One entry of the block-to-group list: (block number, group number).
using GroupEntry = std::pair<int32_t, int32_t>;

// The drawing the operator works on: what saving writes and what closing keeps in RegMsg. A
// document answers with what it read until a view takes the drawing over at its first update;
// from then on the view answers with its working copies.
class WorkingDrawing {
public:
    virtual ~WorkingDrawing();
    virtual const PenLayer* workingLayers() const = 0;                   // null when none
    virtual const std::vector<PenListEntry>& workingPenList() const = 0; // one entry per layer
    virtual const std::vector<GroupEntry>& workingGroups() const = 0;    // bitmap documents
};

// What a view takes over from the document at its first update.
struct HandedOverDrawing {
    LayerRing layers;
    std::vector<PenListEntry> penList;
    std::vector<GroupEntry> groups;
};

// The part of the output job the document keeps from the start: its first word and the head of
// the layer ring it owns (job bytes 320 to 327). The ring is the vector drawing read from a file
// until a view takes it over, afterwards the output layers of output processing. The complete
// job record comes with output processing and takes these two fields over.
struct DocumentOutputJob {
    int32_t firstWord = 0;
    LayerRing layers;
};

// What the Save command did.
enum class SaveResult {
    Saved,
    Disabled,  // nothing is loaded: the command is not available
    Cancelled, // the operator cancelled the file dialog
    Failed,    // reported with "文件不能保存!"; an existing file is left as it was
};

// The entries of the Save dialog's filter for vector documents, in filter order.
enum class SaveFilterEntry { Carve = 0, Plot = 1 };

// The save command's menu ids; one handler serves both.
inline constexpr int commandFileSave = 57603;   // "保存(&S)\tCtrl+S"
inline constexpr int commandFileSaveAs = 57604; // "另存为(&A)..."

// The document of one frame. Its kind is Empty until a file has been loaded completely; then
// Vector (the layer ring, the pen list) or Bitmap (the picture, the areas and groups).
// Ownership: the document owns its picture buffers, its parameter table and whatever ring its
// output job holds, and frees them when it closes.
class CBrenvoxDoc : public platform::Document {
public:
    CBrenvoxDoc();
    ~CBrenvoxDoc() override;

    // The framework's behaviour only: the document stays empty.
    bool OnNewDocument() override;

    // Recognises and loads the file: DataCoordinatePosition from RegMsg, the readers in their
    // order, the vector clean-up, then the parameters and pen list (RegMsg, or the vector
    // appendix of a .carve file) or, for a picture followed by more bytes than its header
    // counts, the bitmap appendix. Sets the application's document-opened flag. False after the
    // reader's message when nothing recognised the file; the document then stays empty.
    bool OnOpenDocument(const std::string& path) override;

    // Frees the picture; for a vector document first stores the parameter table and the colours
    // of the working pen list in RegMsg (silently nothing when RegMsg cannot be written); frees
    // the table and the ring the document still owns.
    void OnCloseDocument() override;
    bool saveBeforeClosing() override;

    // A title starting with "brenvo" in any case gets text (14, 26) "Doc" in place of that
    // prefix, so that new documents are called Doc1, Doc2, ...
    void SetTitle(const QString& title) override;

    // Save and Save As: asks for a file name (always) and writes the working drawing as a
    // .carve document or, for vector documents, as a plot file. The file is written whole or not
    // at all: its bytes are built first and replace an existing file atomically.
    SaveResult OnFileSave();
    // The Save update: Save and Save As are enabled for a loaded document.
    bool OnUpdateFileSave() const { return m_kind != DocumentKind::Empty; }

    // The hand-over at a view's first update: the view takes the layer ring, the pen list and
    // the group entries (the document's become empty) and answers for the working drawing from
    // now on. The view gives itself back with releaseWorkingDrawing before it goes.
    HandedOverDrawing handOverDrawing(const WorkingDrawing& view);
    void releaseWorkingDrawing(const WorkingDrawing& view);
    // The view's working drawing once one took it over, otherwise the document's own.
    const WorkingDrawing& workingDrawing() const;

    // The fields, read-only for the view, output and the command line.
    const std::vector<DRect>& rectangles() const { return m_rectangles; }
    std::vector<DRect>& rectangles() { return m_rectangles; }
    const std::vector<DPoint>& linePoints() const { return m_linePoints; }
    std::vector<DPoint>& linePoints() { return m_linePoints; }
    const std::vector<int32_t>& linePointCounts() const { return m_linePointCounts; }
    std::vector<int32_t>& linePointCounts() { return m_linePointCounts; }
    const std::vector<GroupEntry>& groups() const { return m_groups; }
    const std::vector<PenListEntry>& penList() const { return m_penList; }
    const std::optional<Picture>& picture() const { return m_picture; }
    const std::vector<uint8_t>& pixels() const { return m_pixels; }
    const Palette* palette() const { return m_palette.get(); }
    // Null once the document has closed.
    const EngraveParamTable* params() const { return m_params.get(); }
    EngraveParamTable* params() { return m_params.get(); }
    const DocumentOutputJob& outputJob() const { return m_outputJob; }
    // Output processing replaces the job's ring once a view has taken the drawing over.
    DocumentOutputJob& outputJob() { return m_outputJob; }
    double resolution() const { return m_resolution; }
    double width() const { return m_width; }
    double height() const { return m_height; }
    DocumentKind kind() const { return m_kind; }
    int32_t tablePosition() const { return m_tablePosition; }
    DataCoordinatePosition dataCoordinatePosition() const { return m_dataCoordinatePosition; }
    void setDataCoordinatePosition(DataCoordinatePosition position) {
        m_dataCoordinatePosition = position;
    }
    int32_t scaleDivisor() const { return m_scaleDivisor; }
    std::array<double, 4>& outputValues() { return m_outputValues; }

private:
    class OwnDrawing : public WorkingDrawing {
    public:
        explicit OwnDrawing(const CBrenvoxDoc& document)
            : m_document(document) {}
        const PenLayer* workingLayers() const override;
        const std::vector<PenListEntry>& workingPenList() const override;
        const std::vector<GroupEntry>& workingGroups() const override;

    private:
        const CBrenvoxDoc& m_document;
    };

    void adopt(DrawingOpening& opening);
    void readVectorAppendixOf(const std::string& path);
    void readBitmapAppendixOf(const std::string& path, int64_t pictureFileSize);
    std::optional<std::vector<uint8_t>> vectorFileBytes(SaveFilterEntry entry) const;
    std::optional<std::vector<uint8_t>> bitmapFileBytes() const;

    // The rectangle areas of a bitmap document, in picture pixels.
    std::vector<DRect> m_rectangles;
    // The corner points of all line-area polygons, polygon after polygon.
    std::vector<DPoint> m_linePoints;
    // How many of the line-area points belong to each polygon, in order.
    std::vector<int32_t> m_linePointCounts;
    // The block-to-group entries, as the group settings produce them.
    std::vector<GroupEntry> m_groups;
    // The pen list of a vector document, one entry per layer in ring order.
    std::vector<PenListEntry> m_penList;
    // The picture of a bitmap document (present only then), its pixel buffer, and the palette
    // buffer allocated with the document.
    std::optional<Picture> m_picture;
    std::vector<uint8_t> m_pixels;
    std::unique_ptr<Palette> m_palette;
    // The parameter table, allocated with the document, freed when it closes.
    std::unique_ptr<EngraveParamTable> m_params;
    // The output job's first word and the ring the document owns.
    DocumentOutputJob m_outputJob;
    // Drawing units per inch. Starts at 1016 so that a cancelled resolution question at the first
    // opening leaves a usable value.
    double m_resolution = 1016.0;
    // The normalised drawing's extent in drawing units, or the picture's in pixels.
    double m_width = 0.0;
    double m_height = 0.0;
    // Empty until a file has been loaded completely, then Vector or Bitmap.
    DocumentKind m_kind = DocumentKind::Empty;
    // The parameter table's offset in a vector .carve file, from the file's last 4 bytes.
    int32_t m_tablePosition = 0;
    // Which point of the drawing's box goes to the machine's anchor, 1 to 9 in keypad order.
    // RegMsg keeps it in an 8-byte slot of which only the first byte means anything.
    DataCoordinatePosition m_dataCoordinatePosition = defaultDataCoordinatePosition;
    // Four values output processing keeps with the document between its runs; zero until then.
    std::array<double, 4> m_outputValues{};
    // The factor by which an oversized drawing was reduced on opening (1 when it was not).
    int32_t m_scaleDivisor = 1;

    // Where saving finds the drawing: the document's own until a view takes it over.
    OwnDrawing m_ownDrawing{*this};
    const WorkingDrawing* m_workingDrawing = &m_ownDrawing;
    // Set once a view took the drawing: the job's ring then holds output layers, never the
    // drawing, so the document has no drawing of its own left to save.
    bool m_drawingHandedOver = false;
};

} // namespace brenvox
