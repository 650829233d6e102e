// Processing input built in a test.
#include "OutputFixture.h"

#include "RasterText.h"

namespace brenvox::test {

// The pen numbers come from the same specs the drawing is built from, so list and ring stay in
// step; kind and resolution keep their defaults, and tests set work modes afterwards through
// record().
OutputFixture OutputFixture::vector(const std::vector<LayerSpec>& layers) {
    OutputFixture fixture;
    fixture.layers = buildDrawing(layers);
    int32_t order = 1;
    for (const LayerSpec& layer : layers)
        fixture.penList.push_back({0, layer.pen, order++, "pen"});
    return fixture;
}

OutputFixture OutputFixture::bitmap(const std::vector<std::string>& rows, uint8_t wholeMode) {
    OutputFixture fixture;
    fixture.kind = DocumentKind::Bitmap;
    fixture.picture = rasterFromRows(rows, 40000);
    fixture.resolution = 1016.0;
    // Every record carries its own index as its number, so record(300) says 300.
    for (int number = 0; number < engraveParamCount; ++number)
        fixture.record(number).number = int16_t(number);
    fixture.record(0).workMode = wholeMode;
    return fixture;
}

// The layer head, parameter table and picture header are handed over as pointers into this
// fixture, so it must outlive the source. A vector source leaves picture and pixels at their
// defaults.
OutputSource OutputFixture::source() const {
    OutputSource source;
    source.kind = kind;
    source.resolution = resolution;
    source.layers = layers.head();
    source.penList = penList;
    source.groups = groups;
    source.params = params.get();
    if (kind == DocumentKind::Bitmap) {
        source.picture = &picture.header;
        source.pixels = picture.pixels;
    }
    source.rectangles = rectangles;
    source.linePoints = linePoints;
    source.linePointCounts = linePointCounts;
    return source;
}

std::string layerKinds(const PenLayer* layers) {
    std::string text;
    for (const PenLayer& layer : ringOf(layers)) {
        // The separator goes only between entries, so an empty ring gives "".
        if (!text.empty())
            text += ' ';
        text += std::to_string(layer.pen) + ":" + std::to_string(layer.outputKind);
    }
    return text;
}

} // namespace brenvox::test
