// Rectangle areas and polygon corner points of a document, in drawing units.
#pragma once

namespace brenvox {

// A rectangle of a bitmap document's selection: left, top, right, bottom. Width is right minus
// left, height bottom minus top. All four zero is the empty rectangle that ends a stored list.
struct DRect {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;

    double width() const { return right - left; }
    double height() const { return bottom - top; }
    bool isEmpty() const { return left == 0.0 && top == 0.0 && right == 0.0 && bottom == 0.0; }
};

// One corner of a polygon drawn with the line tool.
struct DPoint {
    double x = 0.0;
    double y = 0.0;
};

} // namespace brenvox
