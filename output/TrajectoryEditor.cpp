// The trajectory editor's logic.
#include "TrajectoryEditor.h"

#include "DialogNumbers.h"

#include "model/Ring.h"
#include "texts/TextTable.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <utility>

namespace brenvox {

namespace {

// Edits the paths of a pen layer in place and paints them for two preview areas. initDialog lists
// the pens and chooses the first layer; chooseLayer then collects pointers to that layer's paths,
// and choosePath selects the one that reversing, reordering and start moves act on. Those pointers
// lead into the caller's ring, so it must outlive the editor, and the list must be collected again
// if paths are added or removed. Successful edits report through the `modified` callback. A path
// counts as closed by its flag or by coinciding ends.
bool closedRing(const Path& path) {
    if (!path.points)
        return false;
    const PointRecord& start = path.points->start;
    const PointRecord& end = path.points->prev->end;
    return path.closed == 1 || (start.x == end.x && start.y == end.y);
}

// Maps drawing units into an area with a margin, keeping the proportions.
struct Fit {
    double scale = 1.0;
    double offsetX = 0.0;
    double offsetY = 0.0;
    QPointF operator()(const PointRecord& point) const {
        return {offsetX + point.x * scale, offsetY + point.y * scale};
    }
};

// Uses the smaller of the two scales and centres the other axis. A box of x 10 to 110 and y 0 to
// 50 in 224 x 224 with margin 12 gets scale min(200 / 100, 200 / 50) = 2 and offsets -8 and 62, so
// x runs from 12 to 212 and y from 62 to 162.
Fit fitTo(double minX, double minY, double maxX, double maxY, QSize size, int margin) {
    Fit fit;
    // A perfectly horizontal or vertical path has a box without height or width; the tiny minimum
    // keeps the divisions below finite.
    const double width = std::max(maxX - minX, 1e-9);
    const double height = std::max(maxY - minY, 1e-9);
    const double availableX = std::max(1, size.width() - 2 * margin);
    const double availableY = std::max(1, size.height() - 2 * margin);
    fit.scale = std::min(availableX / width, availableY / height);
    fit.offsetX = margin + (availableX - width * fit.scale) / 2.0 - minX * fit.scale;
    fit.offsetY = margin + (availableY - height * fit.scale) / 2.0 - minY * fit.scale;
    return fit;
}

void drawPath(QPainter& painter, const Path& path, const Fit& fit) {
    for (const PathPoint& stretch : ringOf(path.points))
        painter.drawLine(fit(stretch.start), fit(stretch.end));
}

} // namespace

void reverseTrajectory(Path& path) {
    PathPoint* first = path.points;
    if (!first)
        return;
    // Must be decided before the loop. Once an open path A-B, B-C is reversed, its old head starts
    // at B and the stretch before it ends at B, so the test would call it closed.
    const bool closed = closedRing(path);
    PathPoint* point = first;
    do {
        std::swap(point->start, point->end);
        // The attributes belong to the ends of the stretch, so they have to travel with the
        // points.
        std::swap(point->startAttribute, point->endAttribute);
        std::swap(point->prev, point->next);
        point = point->prev; // the former next
    } while (point != first);
    // Open A-B, B-C becomes C-B, B-A with the former last stretch as head. A closed path keeps its
    // head stretch, so A-B, B-C, C-A becomes B-A, A-C, C-B and now starts at B.
    if (!closed)
        path.points = first->next; // the former last stretch
}

bool moveStartPoint(Path& path, int32_t steps) {
    if (!closedRing(path) || steps <= 0)
        return false;
    PathPoint* head = path.points;
    // Steps beyond the ring's length simply go round again: 6 steps on a ring of 4 stretches end 2
    // past the old head. The nodes are not relinked; the head pointer alone changes.
    for (int32_t i = 0; i < steps; ++i)
        head = head->next;
    path.points = head;
    return true;
}

// The ring links are deliberately left out of the exchange. Both Path objects stay where they are,
// so the pointers in m_paths remain valid and still stand in cutting order. A new data field in
// Path would have to be exchanged here too.
void exchangePaths(Path& first, Path& second) {
    std::swap(first.closed, second.closed);
    std::swap(first.dot, second.dot);
    std::swap(first.boxMin, second.boxMin);
    std::swap(first.boxMax, second.boxMax);
    std::swap(first.points, second.points);
    std::swap(first.word, second.word);
}

TrajectoryEditor::TrajectoryEditor(PenLayer* layers, std::function<void()> modified)
    : m_layers(layers)
    , m_modified(std::move(modified)) {}

void TrajectoryEditor::initDialog() {
    m_pens.clear();
    for (const PenLayer& layer : ringOf(m_layers))
        m_pens.push_back(layer.pen);
    m_orderText = QStringLiteral("1");
    m_stepText = QStringLiteral("1");
    // The pens must be listed first, because chooseLayer checks the index against m_pens. With no
    // layers, -1 leaves both the layer and the path unchosen.
    chooseLayer(m_pens.empty() ? -1 : 0);
}

QString TrajectoryEditor::title() const {
    return interfaceText(24, 0);
}

QString TrajectoryEditor::controlText(int id) const {
    switch (id) {
    case layerLabelId:
        return interfaceText(24, 1);
    case pathLabelId:
        return interfaceText(24, 2);
    case reverseId:
        return interfaceText(24, 3);
    case orderGroupId:
        return interfaceText(24, 4);
    case orderButtonId:
        return interfaceText(24, 5);
    case stepGroupId:
        return interfaceText(24, 6);
    case startPointId:
        return interfaceText(24, 7);
    case okId:
        return interfaceText(24, 8);
    default:
        return {};
    }
}

void TrajectoryEditor::collectPaths() {
    m_paths.clear();
    // The list is cleared before this test, so an unchosen layer leaves no pointers from the
    // previous one.
    if (m_layerIndex < 0)
        return;
    int index = 0;
    for (PenLayer& layer : ringOf(m_layers)) {
        if (index++ != m_layerIndex)
            continue;
        for (Path& path : ringOf(layer.paths))
            m_paths.push_back(&path);
        break;
    }
}

void TrajectoryEditor::chooseLayer(int index) {
    m_layerIndex = index >= 0 && index < int(m_pens.size()) ? index : -1;
    collectPaths();
    // Has to follow collectPaths: until it runs, m_pathIndex may still refer to the old list and
    // currentPath() could index past the new one. For a layer without paths it sets -1 and leaves
    // the order text as it was.
    choosePath(0);
}

std::vector<QString> TrajectoryEditor::pathNumbers() const {
    std::vector<QString> numbers;
    for (std::size_t i = 0; i < m_paths.size(); ++i)
        numbers.push_back(QString::number(i + 1));
    return numbers;
}

void TrajectoryEditor::choosePath(int index) {
    m_pathIndex = index >= 0 && index < pathCount() ? index : -1;
    if (m_pathIndex >= 0)
        m_orderText = QString::number(m_pathIndex + 1);
}

// Indexes without a bounds check, relying on choosePath to have set m_pathIndex within the list or
// to -1. Callers must handle null.
Path* TrajectoryEditor::currentPath() const {
    return m_pathIndex >= 0 ? m_paths[std::size_t(m_pathIndex)] : nullptr;
}

void TrajectoryEditor::changed() {
    // Calling an empty std::function throws, so an editor created without a callback is allowed
    // for here.
    if (m_modified)
        m_modified();
}

void TrajectoryEditor::reverse() {
    if (Path* path = currentPath()) {
        reverseTrajectory(*path);
        changed();
    }
}

void TrajectoryEditor::applyOrder() {
    Path* path = currentPath();
    if (!path)
        return;
    const int32_t place = dialogTextInteger(m_orderText);
    if (place < 1 || place > pathCount()) {
        // The rejected entry is replaced by the current place, and neither the drawing nor the
        // modified state is touched.
        m_orderText = QString::number(m_pathIndex + 1);
        return;
    }
    if (place - 1 != m_pathIndex) {
        // The two places trade contents; paths between them do not shift. With path 2 current and
        // "4" entered, the drawing at 2 goes to 4 and the one at 4 comes to 2, while 3 stays.
        exchangePaths(*path, *m_paths[std::size_t(place - 1)]);
        changed();
    }
    // Following the new place keeps the same drawing current after the exchange. It also rewrites
    // the edit when the place did not change.
    choosePath(place - 1);
}

void TrajectoryEditor::applyStartStep() {
    // The clamped value is written back even when the path is open and nothing moves, so 900 shows
    // as 500 either way.
    const int32_t step = std::clamp(dialogTextInteger(m_stepText), minStep, maxStep);
    m_stepText = QString::number(step);
    if (Path* path = currentPath(); path && moveStartPoint(*path, step))
        changed();
}

QImage TrajectoryEditor::paintOverview(QSize size) const {
    // A QImage without width or height is null and cannot be painted on, so the size is raised to
    // at least 1 x 1.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::white);
    if (m_paths.empty())
        return image;
    double minX = m_paths.front()->boxMin.x, minY = m_paths.front()->boxMin.y;
    double maxX = m_paths.front()->boxMax.x, maxY = m_paths.front()->boxMax.y;
    for (const Path* path : m_paths) {
        minX = std::min(minX, path->boxMin.x);
        minY = std::min(minY, path->boxMin.y);
        maxX = std::max(maxX, path->boxMax.x);
        maxY = std::max(maxY, path->boxMax.y);
    }
    // The scale comes from the stored boxes, not from the points, so a path whose box is out of
    // date would be drawn off place. Reversing or moving the start leaves the corners, and so the
    // box, valid.
    const Fit fit = fitTo(minX, minY, maxX, maxY, size, 12);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (std::size_t i = 0; i < m_paths.size(); ++i) {
        const Path& path = *m_paths[i];
        const bool current = int(i) == m_pathIndex;
        painter.setPen(QPen(current ? QColor(220, 0, 0) : QColor(0, 0, 160), current ? 2 : 1));
        drawPath(painter, path, fit);
        if (path.points) {
            painter.setPen(QColor(0, 110, 0));
            // Image y grows downwards, so (3, -3) puts the number to the upper right of the start
            // point.
            painter.drawText(fit(path.points->start) + QPointF(3, -3), QString::number(i + 1));
        }
    }
    return image;
}

QImage TrajectoryEditor::paintCurrent(QSize size) const {
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::white);
    const Path* path = currentPath();
    if (!path || !path->points)
        return image;
    const Fit fit = fitTo(path->boxMin.x, path->boxMin.y, path->boxMax.x, path->boxMax.y, size, 16);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(220, 0, 0), 2));
    drawPath(painter, *path, fit);
    // The start, and the direction of the first stretch long enough to show one.
    const QPointF start = fit(path->points->start);
    painter.setPen(QPen(QColor(0, 110, 0), 2));
    painter.drawEllipse(start, 5, 5);
    for (const PathPoint& stretch : ringOf(path->points)) {
        const double dx = stretch.end.x - stretch.start.x;
        const double dy = stretch.end.y - stretch.start.y;
        // The limit is in drawing units, before scaling, so the stretch that carries the arrow
        // does not depend on the size of the area. If no stretch is longer than 10, no arrow is
        // drawn.
        if (std::hypot(dx, dy) <= 10.0)
            continue;
        const QPointF from = fit(stretch.start);
        const QPointF to = fit(stretch.end);
        const QPointF middle = (from + to) / 2.0;
        // Taken from the fitted points, so the angle is already in image coordinates.
        const double angle = std::atan2(to.y() - from.y(), to.x() - from.x());
        const double length = 12.0;
        QPainterPath arrow;
        arrow.moveTo(middle);
        // The two strokes run back from the tip at 0.45 radians to either side. For a stretch
        // pointing right they end about 10.8 pixels behind the middle and 5.2 above or below it.
        arrow.lineTo(middle - QPointF(std::cos(angle - 0.45), std::sin(angle - 0.45)) * length);
        arrow.moveTo(middle);
        arrow.lineTo(middle - QPointF(std::cos(angle + 0.45), std::sin(angle + 0.45)) * length);
        painter.drawPath(arrow);
        break;
    }
    return image;
}

} // namespace brenvox
