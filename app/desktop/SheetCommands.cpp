// The settings sheets opened from the operations menu, the accelerators and the toolbar.
#include "SheetCommands.h"

#include "CChildFrame.h"

#include "params/windows/GroupSheetWindow.h"
#include "params/windows/PenSheetWindow.h"
#include "params/windows/WholeSheetWindow.h"
#include "view/CBrenvoxView.h"

#include <QImage>

#include <cstring>

namespace brenvox {

namespace {

// Runs the settings sheets on a view's document. Each opener checks the document's kind, builds a
// logic object over the document's parameter table and, for the pen and group sheets, the view's
// working copy, then shows a sheet on it modally. Pen and whole-picture runs mark the document
// modified here, while a group run only returns its result to the caller. The frame's commands
// look their view up at each use.
PictureFacts pictureFacts(const CBrenvoxDoc& document) {
    PictureFacts facts;
    if (const std::optional<Picture>& picture = document.picture()) {
        facts.width = picture->width;
        facts.height = picture->height;
        facts.xPelsPerMeter = picture->xPelsPerMeter;
        facts.yPelsPerMeter = picture->yPelsPerMeter;
    }
    return facts;
}

// The document's 8-bit picture as an image, top row first, for the group sheet's thumbnail.
QImage pictureImage(const CBrenvoxDoc& document) {
    const std::optional<Picture>& picture = document.picture();
    const Palette* palette = document.palette();
    // Whatever fails these checks gives a null image, and the group sheet then runs without a
    // picture.
    if (!picture || !palette || picture->bitsPerPixel != 8 || picture->width <= 0 ||
        picture->height <= 0)
        return {};
    const std::vector<uint8_t>& pixels = document.pixels();
    const int64_t rowLength = picture->rowLength;
    // A stored row may be longer than the picture is wide, such as 12 bytes for 10 pixels. The
    // 64-bit product cannot overflow for large pictures, and the check keeps the copying below
    // inside the buffer.
    if (rowLength < picture->width || int64_t(pixels.size()) < rowLength * picture->height)
        return {};
    QImage image(picture->width, picture->height, QImage::Format_Indexed8);
    QList<QRgb> colours;
    for (int i = 0; i < 256; ++i) {
        const uint8_t* entry = palette->data() + 4 * i;
        // Palette entries take four bytes, blue first, while qRgb takes red first; the fourth byte
        // is not used.
        colours << qRgb(entry[2], entry[1], entry[0]);
    }
    image.setColorTable(colours);
    for (int y = 0; y < picture->height; ++y) {
        // Rows are stored bottom first: in a picture 100 rows high, image row 0 comes from stored
        // row 99.
        const uint8_t* row = pixels.data() + rowLength * (picture->height - 1 - y);
        std::memcpy(image.scanLine(y), row, std::size_t(picture->width));
    }
    return image;
}

// The repaint also follows a cancelled sheet; only the modified flag depends on a change.
void markModified(CBrenvoxView& view, bool changed) {
    if (changed)
        view.brenvoxDocument().SetModifiedFlag(true);
    view.viewport()->update();
}

void openPenSheet(CBrenvoxView& view, PenSheetUse use, QWidget* parent) {
    CBrenvoxDoc& document = view.brenvoxDocument();
    EngraveParamTable* table = document.params();
    ViewDrawing& drawing = view.drawing();
    // Without a parameter table or pens there is nothing to edit, so no sheet opens.
    if (!table || drawing.penList().empty())
        return;
    PenSheet logic(drawing.penList(), drawing.params(), *table, use);
    CPltSheet sheet(logic);
    markModified(view, sheet.run(parent));
}

CBrenvoxView* viewOf(CChildFrame& frame) {
    // Null when the frame has no view or one of another class, so callers test the result.
    return dynamic_cast<CBrenvoxView*>(frame.view());
}

} // namespace

void openWholeSettings(CBrenvoxView& view, QWidget* parent) {
    CBrenvoxDoc& document = view.brenvoxDocument();
    if (document.kind() == DocumentKind::Vector) {
        openPenSheet(view, PenSheetUse::WholeSettings, parent);
    } else if (document.kind() == DocumentKind::Bitmap && document.params()) {
        WholeSheet logic((*document.params())[0], pictureFacts(document));
        CWholeSheet sheet(logic);
        // The whole-picture sheet does not repaint the view. The view's working copy, which
        // output reads, follows the committed record.
        if (sheet.run(parent)) {
            view.drawing().params()[0] = (*document.params())[0];
            document.SetModifiedFlag(true);
        }
    }
}

void openImportSettings(CBrenvoxView& view, QWidget* parent) {
    if (view.brenvoxDocument().kind() == DocumentKind::Bitmap)
        openPenSheet(view, PenSheetUse::ImportSettings, parent);
}

bool runGroupSheet(CBrenvoxView& view, std::span<const int32_t> filter, QWidget* parent) {
    CBrenvoxDoc& document = view.brenvoxDocument();
    // False here looks the same to the caller as a cancelled sheet.
    if (document.kind() != DocumentKind::Bitmap || !document.params())
        return false;
    SheetBlocks blocks{document.rectangles(), document.linePoints(), document.linePointCounts()};
    ViewDrawing& drawing = view.drawing();
    // The filter is copied into a vector of its own, and an empty span gives an empty list.
    GroupSheet logic(drawing.params(), *document.params(), drawing.groups(), std::move(blocks),
                     pictureFacts(document), std::vector<int32_t>(filter.begin(), filter.end()));
    CGroupSheet sheet(logic, pictureImage(document));
    return sheet.run(parent);
}

void installGroupSheet() {
    CBrenvoxView::setGroupSheetRunner([](CBrenvoxView& view, std::span<const int32_t> filter) {
        return runGroupSheet(view, filter, view.window());
    });
}

void registerSheetCommands(CChildFrame& frame) {
    frame.onCommand(commandWholeSettings, [&frame] {
        if (CBrenvoxView* view = viewOf(frame))
            openWholeSettings(*view, frame.window());
    });
    frame.onCommand(commandImportSettings, [&frame] {
        if (CBrenvoxView* view = viewOf(frame))
            openImportSettings(*view, frame.window());
    });
    frame.onUpdateCommand(commandImportSettings, [&frame](platform::CommandState& state) {
        CBrenvoxView* view = viewOf(frame);
        // The view is tested first because the later conditions dereference it.
        state.enabled = view && view->brenvoxDocument().kind() == DocumentKind::Bitmap &&
                        !view->drawing().penList().empty();
    });
}

} // namespace brenvox
