// Taking a document's drawing over without a view.
#include "HeldDrawing.h"

namespace brenvox {

HeldDrawing::HeldDrawing(CBrenvoxDoc& document)
    : m_document(document)
    , m_params(std::make_unique<EngraveParamTable>()) {
    if (document.params())
        *m_params = *document.params();
    m_drawing = document.handOverDrawing(*this);
}

HeldDrawing::~HeldDrawing() {
    m_document.releaseWorkingDrawing(*this);
}

} // namespace brenvox
