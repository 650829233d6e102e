// The printed page of the view: its picture as large as the page allows, aspect kept, centred.
#include "view/ViewPrinting.h"

#include <gtest/gtest.h>

namespace brenvox {
namespace {

TEST(ViewPrinting, ThePictureFitsThePageWithItsAspectKept) {
    struct Case {
        const char* name;
        QSize picture;
        QRect page;
        QRect fitted;
    };
    // The first case is limited by the page width: the height is 600 * 4960 / 850 = 3501 and the
    // top (7015 - 3501) / 2 = 1757. The one pixel line would scale to a height of 0.1, yet a
    // picture with content keeps at least one row. An empty picture or page gives an empty
    // rectangle.
    const Case cases[] = {
        {"wide on a tall page", {850, 600}, {0, 0, 4960, 7015}, {0, 1757, 4960, 3501}},
        {"tall on a wide page", {300, 600}, {0, 0, 1000, 500}, {375, 0, 250, 500}},
        {"same aspect", {100, 50}, {10, 20, 400, 200}, {10, 20, 400, 200}},
        {"smaller page", {1000, 1000}, {0, 0, 10, 10}, {0, 0, 10, 10}},
        {"one pixel line", {1000, 1}, {0, 0, 100, 100}, {0, 49, 100, 1}},
        {"empty picture", {0, 600}, {0, 0, 100, 100}, {}},
        {"empty page", {850, 600}, {0, 0, 0, 100}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect fitted = fittedPageRect(c.picture, c.page);
        EXPECT_EQ(fitted, c.fitted);
        // contains() is false for an empty rectangle, so the empty cases are let through before it
        // is asked.
        EXPECT_TRUE(fitted.isEmpty() || c.page.contains(fitted));
    }
}

TEST(ViewPrinting, ThePagePaintsThePictureIntoItsFittedPart) {
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int x = 0; x < 40; ++x)
        picture.setPixel(x, 10, qRgb(255, 0, 0)); // a red line across the middle
    QImage page(200, 300, QImage::Format_RGB32);
    page.fill(Qt::blue);
    {
        // The painter ends with this block, so painting is finished before the pixels are read.
        QPainter painter(&page);
        paintViewPage(painter, page.rect(), picture);
        paintViewPage(painter, page.rect(), QImage()); // paints nothing
    }
    // 40 x 20 scaled by 5 into 200 x 100, centred at y 100 to 199.
    EXPECT_EQ(page.pixel(100, 50), qRgb(0, 0, 255));
    EXPECT_EQ(page.pixel(100, 99), qRgb(0, 0, 255));
    EXPECT_EQ(page.pixel(0, 100), qRgb(255, 255, 255));
    EXPECT_EQ(page.pixel(199, 199), qRgb(255, 255, 255));
    // Row 10 covers y 100 + 10 * 5 = 150 to 154, with 152 in its middle; 144 is the last line of
    // row 8, clear of the red.
    EXPECT_EQ(page.pixel(100, 152), qRgb(255, 0, 0));
    EXPECT_EQ(page.pixel(100, 144), qRgb(255, 255, 255));
    EXPECT_EQ(page.pixel(100, 200), qRgb(0, 0, 255));
}

} // namespace
} // namespace brenvox
