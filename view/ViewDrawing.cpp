// The view's working drawing and its first update.
#include "ViewDrawing.h"

namespace brenvox {

// Takes a document's drawing over into the view, sets up the geometry for it and gathers what the
// painter needs. firstUpdate moves the handed-over data into this object and registers it as the
// document's working drawing, which the destructor ends. scene then lends out pointers to this
// data and the document's, so it belongs after firstUpdate, as renderAfterFirstUpdate shows.
ViewDrawing::ViewDrawing()
    : m_params(std::make_unique<EngraveParamTable>()) {}

ViewDrawing::~ViewDrawing() {
    // Null when no drawing was taken over, as for an empty document; there is nothing to give back
    // then.
    if (m_document)
        m_document->releaseWorkingDrawing(*this);
}

ScrollSizes ViewDrawing::firstUpdate(CBrenvoxDoc& document, ViewGeometry& geometry) {
    // Holds for a document that is neither vector nor bitmap; the branches below replace it.
    geometry.extentWidth = fitClientSize.width();
    geometry.extentHeight = fitClientSize.height();
    if (const EngraveParamTable* params = document.params())
        *m_params = *params;
    if (document.kind() == DocumentKind::Vector) {
        HandedOverDrawing drawing = document.handOverDrawing(*this);
        m_document = &document;
        for (PenListEntry& entry : drawing.penList)
            m_penList.push_back(std::move(entry));
        m_layers = std::move(drawing.layers);
        firstUpdateVector(geometry, m_layers.head());
    } else if (document.kind() == DocumentKind::Bitmap) {
        HandedOverDrawing drawing = document.handOverDrawing(*this);
        m_document = &document;
        m_blockFilter.clear();
        m_groups.insert(m_groups.end(), drawing.groups.begin(), drawing.groups.end());
        // Without a picture both sizes are 0, so the scroll total is just the 40-pixel margin.
        const Picture* picture = document.picture() ? &*document.picture() : nullptr;
        firstUpdateBitmap(geometry, picture ? picture->width : 0, picture ? picture->height : 0);
    }
    return scrollSizes(geometry, ScrollMargin::Standard);
}

ViewScene ViewDrawing::scene(const CBrenvoxDoc& document) const {
    ViewScene scene;
    scene.layers = m_layers.head();
    scene.penList = &m_penList;
    scene.params = document.params();
    scene.rectangles = &document.rectangles();
    scene.linePoints = &document.linePoints();
    scene.linePointCounts = &document.linePointCounts();
    // Picture, pixels and palette are set together or not at all.
    if (document.picture() && document.palette()) {
        scene.picture = &*document.picture();
        scene.pixels = document.pixels();
        scene.palette = document.palette();
    }
    return scene;
}

QImage renderAfterFirstUpdate(CBrenvoxDoc& document, QSize client) {
    ViewGeometry geometry;
    ViewDrawing drawing;
    drawing.firstUpdate(document, geometry);
    QImage image =
        paintView(geometry, drawing.scene(document), ViewInteraction{}, client, QPoint(0, 0));
    // An empty client size keeps the null image, since no pixels could be filled.
    if (image.isNull() && !client.isEmpty()) {
        image = QImage(client, QImage::Format_RGB32);
        image.fill(ViewWindowColour);
    }
    return image;
}

} // namespace brenvox
