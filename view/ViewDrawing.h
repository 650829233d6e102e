// The drawing a view works on after its first update, and the first update itself.
#pragma once

#include "ViewGeometry.h"
#include "ViewPainter.h"

#include "document/BrenvoxDoc.h"

#include <memory>
#include <vector>

namespace brenvox {

// What a view owns once it has taken the document's drawing over: the layer ring, the pen list
// (entry i for the i-th layer), the block-to-group list and block filter of a bitmap document,
// and the working copy of the parameter table. It answers for the working drawing until it goes,
// then hands the answering back to the document, which must outlive it.
class ViewDrawing : public WorkingDrawing {
public:
    ViewDrawing();
    ~ViewDrawing() override;
    ViewDrawing(const ViewDrawing&) = delete;
    ViewDrawing& operator=(const ViewDrawing&) = delete;

    const PenLayer* workingLayers() const override { return m_layers.head(); }
    const std::vector<PenListEntry>& workingPenList() const override { return m_penList; }
    const std::vector<GroupEntry>& workingGroups() const override { return m_groups; }

    // The first update's steps after the framework's: the extent (850, 600), the working
    // table copied from the document, the takeover of the drawing and the fit (vector) or the
    // picture bounds (bitmap). Returns the scroll sizes with the standard margin.
    ScrollSizes firstUpdate(CBrenvoxDoc& document, ViewGeometry& geometry);

    // What painting needs, borrowed from this drawing and the document.
    ViewScene scene(const CBrenvoxDoc& document) const;

    LayerRing& layers() { return m_layers; }
    std::vector<PenListEntry>& penList() { return m_penList; }
    std::vector<GroupEntry>& groups() { return m_groups; }
    std::vector<int32_t>& blockFilter() { return m_blockFilter; }
    EngraveParamTable& params() { return *m_params; }

private:
    CBrenvoxDoc* m_document = nullptr; // set by the takeover
    LayerRing m_layers;
    std::vector<PenListEntry> m_penList;
    std::vector<GroupEntry> m_groups;
    std::vector<int32_t> m_blockFilter;
    std::unique_ptr<EngraveParamTable> m_params; // as constructed until the first update
};

// The view's painting of a document right after its first update, at client size `client`
// and scroll position (0, 0), without a window: what brenvox-cli render writes. Takes the
// document's drawing over as the view does. A document that paints nothing gives an image of
// the window colour.
QImage renderAfterFirstUpdate(CBrenvoxDoc& document, QSize client);

} // namespace brenvox
