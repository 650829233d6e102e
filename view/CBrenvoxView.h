// The drawing view window: a document's drawing, zoomed and scrolled, with the view's tools.
#pragma once

#include "ViewDrawing.h"
#include "ViewGeometry.h"
#include "ViewPainter.h"

#include "document/BrenvoxDoc.h"
#include "platform/ui/ResourceSet.h"
#include "platform/ui/ScrollView.h"

namespace brenvox {

// The view of one document window. From its first update on it owns the working drawing
// (ViewDrawing: the layer ring, pen list, block-to-group list and working parameter table)
// that saving and output use; the document's areas stay in the document. It paints through
// one off-screen image per paint (paintView).
class CBrenvoxView : public platform::ScrollView {
public:
    // Command ids of the view.
    static constexpr int commandArrow = 32775;
    static constexpr int commandRestorePicture = 32776;
    static constexpr int commandZoomIn = 32777;
    static constexpr int commandZoomOut = 32778;
    static constexpr int commandPrint = 32839;
    static constexpr int commandPrintSetup = 32840;
    static constexpr int commandPrintPreview = 32841;

    // Cursor resource numbers of the tools.
    static constexpr int cursorZoomOut = 219;
    static constexpr int cursorZoomIn = 221;
    static constexpr int cursorLineArea = 227;
    static constexpr int cursorRectangleArea = 228;
    static constexpr int cursorAdjustLine = 229;
    static constexpr int cursorAdjustRectangle = 230;

    // `resources` gives the cursors; it may be null (every cursor is then the arrow).
    CBrenvoxView(CBrenvoxDoc& document, const platform::ResourceSet* resources,
                 QWidget* parent = nullptr);
    ~CBrenvoxView() override;

    CBrenvoxDoc& brenvoxDocument() const { return m_document; }
    const ViewGeometry& geometry() const { return m_geometry; }
    ViewDrawing& drawing() { return m_drawing; }
    ViewTool tool() const { return m_interaction.tool; }
    void setTool(ViewTool tool);

    void onInitialUpdate() override;

    // The tools' effects, applied where the left button is released.
    void zoomInAt(QPoint client);
    void zoomOutAt(QPoint client);
    void restorePicture();

    // What the view paints now, as the window shows it.
    QImage paintedImage() const;

    // The cursor resource number for the current state; 0 is the standard arrow.
    int cursorResourceNumber() const;

protected:
    void onDraw(QPainter& painter) override;
    void onLButtonDown(QPoint client, Qt::KeyboardModifiers modifiers) override;
    void onLButtonUp(QPoint client, Qt::KeyboardModifiers modifiers) override;
    void onMouseMove(QPoint client, Qt::MouseButtons buttons) override;
    QCursor cursorAt(QPoint client) const override;

private:
    CBrenvoxDoc& m_document;
    const platform::ResourceSet* m_resources;
    ViewGeometry m_geometry;
    ViewDrawing m_drawing;
    ViewInteraction m_interaction;
};

} // namespace brenvox
