// Review aid, not a test: draws a stitch file as the readers see it, one colour per pen, into a
// PNG, and prints the layer and path counts. Usage: render_stitches dst|dsb FILE OUT.png
#include "formats/StitchReader.h"
#include "model/RingOps.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace brenvox;

// Reads the file in the chosen format, normalises it and scales it onto a square image, counting
// paths and stretches as it draws. A first argument other than "dsb" means DST. The exit code is 2
// for a wrong argument count, 1 when the file is not read or the image not saved, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    const StitchReader reader;
    LayerRing layers;
    const bool dsb = std::strcmp(argv[1], "dsb") == 0;
    if (!(dsb ? reader.readDsb(argv[2], layers) : reader.readDst(argv[2], layers))) {
        std::fprintf(stderr, "not read\n");
        return 1;
    }
    const DrawingSize size = reader.normaliseStitches(layers.head());
    const int imageSize = 1000;
    // Leaves 10 pixels free on either side and fits the longer side into 980: a 490 x 245 drawing
    // gets scale 2.
    const double scale = (imageSize - 20) / std::max(size.width, size.height);
    QImage image(imageSize, imageSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    std::size_t pathCount = 0;
    std::size_t stretchCount = 0;
    for (const PenLayer& layer : layers.nodes()) {
        // Steps of 67 degrees keep neighbouring pens apart in hue: pen 1 gets 67, pen 2 gets 134,
        // pen 6 wraps to 42.
        painter.setPen(QPen(QColor::fromHsv((layer.pen * 67) % 360, 230, 200), 1.0));
        std::size_t paths = 0;
        for (const Path& path : ringOf(layer.paths)) {
            ++paths;
            for (const PathPoint& point : ringOf(path.points)) {
                ++stretchCount;
                painter.drawLine(QPointF(10 + point.start.x * scale, 10 + point.start.y * scale),
                                 QPointF(10 + point.end.x * scale, 10 + point.end.y * scale));
            }
        }
        std::printf("pen %d: %zu paths\n", layer.pen, paths);
        pathCount += paths;
    }
    // The painter must let go of the image before it is saved.
    painter.end();
    std::printf("%zu layers, %zu paths, %zu stretches, %g x %g units\n", ringSize(layers.head()),
                pathCount, stretchCount, size.width, size.height);
    return image.save(argv[3]) ? 0 : 1;
}
