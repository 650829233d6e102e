// The drawing view window: a document's drawing, zoomed and scrolled, with the view's tools.
#pragma once

#include "Selection.h"
#include "ToolDispatcher.h"
#include "ViewDrawing.h"
#include "ViewGeometry.h"
#include "ViewPainter.h"

#include "document/BrenvoxDoc.h"
#include "platform/ui/ResourceSet.h"
#include "platform/ui/ScrollView.h"

#include <array>
#include <functional>
#include <optional>
#include <span>

namespace brenvox {

// The view of one document window. From its first update on it owns the working drawing
// (ViewDrawing: the layer ring, pen list, block-to-group list and working parameter table)
// that saving and output use; the document's areas stay in the document. It paints through
// one off-screen image per paint (paintView); the picture and layers of that image are kept
// while only areas and the rubber band change.
//
// Mouse and timer messages go to the tool dispatcher (ToolDispatcher), whose handlers hold
// the rules; the window translates the messages and carries out what the handlers ask
// (repaints, capture, the auto-scroll timer, scrolling, the document's modified flag).
class CBrenvoxView : public platform::ScrollView {
public:
    // Command ids of the view.
    static constexpr int commandArrow = 32775;
    static constexpr int commandRestorePicture = 32776;
    static constexpr int commandZoomIn = 32777;
    static constexpr int commandZoomOut = 32778;
    static constexpr int commandRectangleArea = 32779;
    static constexpr int commandLineArea = 32780;
    static constexpr int commandRemoveBlock = 32783;
    static constexpr int commandAddPen = 32823;
    static constexpr int commandUndoPlot = 32825;
    static constexpr int commandDeletePlot = 32826;
    static constexpr int commandImport = 32835;
    static constexpr int commandAdjustLine = 32795;
    static constexpr int commandGroupSettings = 32797;
    static constexpr int commandAdjustRectangle = 32800;
    static constexpr int commandPrint = 32839;
    static constexpr int commandPrintSetup = 32840;
    static constexpr int commandPrintPreview = 32841;

    // The auto-scroll timer of a drag: identifier 1, every 10 milliseconds.
    static constexpr int autoScrollTimer = 1;
    static constexpr int autoScrollIntervalMs = 10;

    // Cursor resource numbers of the tools and handles.
    static constexpr int cursorVerticalSize = 181;
    static constexpr int cursorDiagonalDownSize = 182; // top left to bottom right
    static constexpr int cursorHorizontalSize = 183;
    static constexpr int cursorZoomOut = 219;
    static constexpr int cursorZoomIn = 221;
    static constexpr int cursorMove = 224;
    static constexpr int cursorDiagonalUpSize = 226; // top right to bottom left
    static constexpr int cursorLineArea = 227;
    static constexpr int cursorRectangleArea = 228;
    static constexpr int cursorAdjustLine = 229;
    static constexpr int cursorAdjustRectangle = 230;
    static constexpr int cursorImportPlacement = 268;

    // What runs the group sheet modally for the blocks of the filter (empty: every block). The
    // sheet commits to or reverts the view's working table and block-to-group list itself and
    // answers whether it was confirmed. Set once by the program; until then Group settings
    // stays disabled.
    using GroupSheetRunner = std::function<bool(CBrenvoxView& view, std::span<const int32_t>)>;
    static void setGroupSheetRunner(GroupSheetRunner runner);
    // What asks the plot resolution of an imported file (as opening asks it): the chosen
    // units per inch, nothing when cancelled (the file then counts as 1016 per inch). The
    // import resolution dialog unless replaced.
    using ResolutionAsker = std::function<std::optional<int>()>;
    static void setImportResolutionAsker(ResolutionAsker asker);

    // `resources` gives the cursors; it may be null (every cursor is then the arrow).
    CBrenvoxView(CBrenvoxDoc& document, const platform::ResourceSet* resources,
                 QWidget* parent = nullptr);
    ~CBrenvoxView() override;

    CBrenvoxDoc& brenvoxDocument() const { return m_document; }
    const ViewGeometry& geometry() const { return m_geometry; }
    ViewDrawing& drawing() { return m_drawing; }
    const SelectionState& selection() const { return m_selection; }
    ViewTool tool() const { return m_selection.tool; }
    void setTool(ViewTool tool);
    // Where later editing adds the handlers of its tools.
    ToolDispatcher& dispatcher() { return m_dispatcher; }

    void onInitialUpdate() override;

    // The tools' effects, applied where the left button is released.
    void zoomInAt(QPoint client);
    void zoomOutAt(QPoint client);
    void restorePicture();

    // Remove block: every area under the context-menu point goes, with its group pairs.
    void removeBlock();
    // The context-menu point (zoomed pixels) and the blocks under it, for Group settings.
    QPoint contextMenuPoint() const { return m_selection.contextMenuPoint; }
    void setContextMenuPoint(QPoint zoomed) { m_selection.contextMenuPoint = zoomed; }
    std::vector<int32_t> blocksAtContextMenuPoint() const;

    // Pen editing of a vector drawing (nothing in other documents). Add pen and Delete take the
    // paths wholly inside the selection under the context-menu point; Undo puts back the paths
    // of the newest extraction.
    void addPen();
    void deletePlot();
    void undoPlot();
    const PenEditor& penEditor() const { return m_penEditor; }

    // Import: a plot file chosen in the file dialog waits, with the mouse captured, for the
    // click that places it as a new layer. Escape, or the window losing the mouse, cancels.
    void importPlot();
    void cancelImport();
    // Ends the tie of the imported layer to the last rectangle area, removing that rectangle
    // when asked; the layer stays as an ordinary one.
    void endImportTie(bool removeRectangle);
    const ImportState& importState() const { return m_import; }
    const RotationOverlay& rotationOverlay() const { return m_rotation; }
    // Group settings' steps around the sheet: the block filter from the context-menu point
    // (which is then reset to (0, 0)); afterwards the filter is emptied, and a confirmed sheet
    // marks the document modified.
    std::span<const int32_t> beginGroupSettings();
    void endGroupSettings(bool confirmed);

    // Ends a drag or polygon in progress as when the window loses the mouse.
    void abandonDrag(AbandonReason reason);

    // Drawing data changed outside the tools (paths edited, moved to other pens): the kept
    // picture and layers are painted anew. Changes of the ring's head, the pen colours and the
    // pens' work modes are noticed without it.
    void invalidateDrawing();

    // What the view paints now, as the window shows it.
    QImage paintedImage() const;

    // The cursor resource number for the current state; 0 is the standard arrow.
    int cursorResourceNumber() const;

protected:
    void onDraw(QPainter& painter) override;
    void onTimer(int id) override;
    void onLButtonDown(QPoint client, Qt::KeyboardModifiers modifiers) override;
    void onLButtonUp(QPoint client, Qt::KeyboardModifiers modifiers) override;
    void onRButtonDown(QPoint client) override;
    void onRButtonUp(QPoint client) override;
    void onMouseMove(QPoint client, Qt::MouseButtons buttons) override;
    QCursor cursorAt(QPoint client) const override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    ToolContext toolContext();
    void apply(const ToolEffects& effects);
    void registerToolCommands();
    void registerPenCommands();
    PenDrawing penDrawing();
    // The context menu at a right-button press.
    void openContextMenu(QPoint client);

    CBrenvoxDoc& m_document;
    const platform::ResourceSet* m_resources;
    ViewGeometry m_geometry;
    ViewDrawing m_drawing;
    SelectionState m_selection;
    ToolDispatcher m_dispatcher;
    PenEditor m_penEditor;
    ImportState m_import;
    RotationOverlay m_rotation;
    std::array<QImage, rotationMarkCount> m_rotationMarks; // from the resources
    mutable QPoint m_hover;                     // the client position the cursor was last asked for
    std::optional<PenDrawing> m_toolPenDrawing; // what the tool context of one event refers to

    // The kept picture and layers, and what they were painted for.
    struct BaseKey {
        float zoom = 0.0f;
        QPoint scroll;
        QSize client;
        PictureBounds bounds;
        unsigned generation = 0;
        std::size_t drawing = 0;
        bool operator==(const BaseKey&) const = default;
    };
    BaseKey baseKey() const;
    const QImage& base() const;
    mutable QImage m_base;
    mutable std::optional<BaseKey> m_baseKey;
    unsigned m_generation = 0;
};

} // namespace brenvox
