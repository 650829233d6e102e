// A document's drawing taken over without a view, so that the command line and tests process
// a document as the engraving output dialog of a view does.
#pragma once

#include "document/BrenvoxDoc.h"

#include <memory>

namespace brenvox {

// Takes the drawing over at construction, as a view's first update does (the document's output
// job is then free for output layers), keeps a working copy of the parameters as the view does,
// and gives itself back to the document when it goes. The document must outlive it.
class HeldDrawing : public WorkingDrawing {
public:
    explicit HeldDrawing(CBrenvoxDoc& document);
    ~HeldDrawing() override;
    HeldDrawing(const HeldDrawing&) = delete;
    HeldDrawing& operator=(const HeldDrawing&) = delete;

    const PenLayer* workingLayers() const override { return m_drawing.layers.head(); }
    const std::vector<PenListEntry>& workingPenList() const override { return m_drawing.penList; }
    const std::vector<GroupEntry>& workingGroups() const override { return m_drawing.groups; }
    const EngraveParamTable& params() const { return *m_params; }
    EngraveParamTable& params() { return *m_params; }

private:
    CBrenvoxDoc& m_document;
    HandedOverDrawing m_drawing;
    std::unique_ptr<EngraveParamTable> m_params;
};

} // namespace brenvox
