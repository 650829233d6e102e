// The trajectory editor (281) without its window: the direction, the cutting order and the
// start point of the paths of the view's drawing.
#pragma once

#include "model/PenLayer.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace brenvox {

// Reverses a path: every stretch's start and end and its two attributes exchanged and the
// ring's direction reversed. An open path starts with its former last stretch; a closed one
// keeps its head stretch, now run the other way. Twice gives the path back.
void reverseTrajectory(Path& path);

// Moves the head of a closed path (the end of its last stretch equals the start of its first)
// `steps` stretches forward along the ring; open paths are left unchanged. False when nothing
// moved.
bool moveStartPoint(Path& path, int32_t steps);

// Exchanges what two paths hold (points, box and flags), leaving both in their places in the
// ring: the first path's drawing moves to the second's place in the cutting order.
void exchangePaths(Path& first, Path& second);

// The editor works directly on the view's layer ring: every change is a change of the drawing,
// and `modified` is called after each one (the document becomes modified, the view repaints).
class TrajectoryEditor {
public:
    static constexpr int dialogId = 281;

    static constexpr int layerListId = 1316;
    static constexpr int pathListId = 1310;
    static constexpr int reverseId = 1311;
    static constexpr int orderId = 1312;
    static constexpr int orderButtonId = 1313;
    static constexpr int stepId = 1314;
    static constexpr int startPointId = 1315;
    static constexpr int okId = 1;
    static constexpr int overviewAreaId = 1308;
    static constexpr int currentAreaId = 1309;
    static constexpr int layerLabelId = 1317;
    static constexpr int pathLabelId = 1319;
    static constexpr int orderGroupId = 1320;
    static constexpr int stepGroupId = 1321;

    // The title is set 100 ms after opening.
    static constexpr int titleTimer = 1;
    static constexpr int titleTimerMs = 100;

    // The limits of the start step.
    static constexpr int32_t minStep = 1;
    static constexpr int32_t maxStep = 500;

    TrajectoryEditor(PenLayer* layers, std::function<void()> modified);

    // The layer list, the first layer chosen, its paths numbered, both edits "1".
    void initDialog();

    QString title() const;
    QString controlText(int id) const;

    // The pen numbers of the layers, in ring order.
    const std::vector<int32_t>& layerPens() const { return m_pens; }
    int layerIndex() const { return m_layerIndex; }
    // Choosing a layer renumbers the path list and makes path 1 current.
    void chooseLayer(int index);
    // The path list: "1" to the number of paths of the chosen layer.
    std::vector<QString> pathNumbers() const;
    int pathCount() const { return int(m_paths.size()); }
    // 0-based; -1 when the layer has no path.
    int pathIndex() const { return m_pathIndex; }
    // Makes the path current and shows its number in the order edit.
    void choosePath(int index);
    Path* currentPath() const;

    QString orderText() const { return m_orderText; }
    void setOrderText(const QString& text) { m_orderText = text; }
    QString stepText() const { return m_stepText; }
    void setStepText(const QString& text) { m_stepText = text; }

    // "切割方向".
    void reverse();
    // "确定" of the order: an order number below 1 or beyond the number of paths resets the
    // edit to the current path's number; otherwise the current path moves to that place and
    // stays current there.
    void applyOrder();
    // "起点位置": the step clamped to 1..500 and written back; a closed path's start moves.
    void applyStartStep();

    // The left area: every path of the layer fitted to the size, numbered, the current one in a
    // colour of its own.
    QImage paintOverview(QSize size) const;
    // The right area: the current path enlarged, its start and its direction.
    QImage paintCurrent(QSize size) const;

private:
    void collectPaths();
    void changed();

    PenLayer* m_layers;
    std::function<void()> m_modified;
    std::vector<int32_t> m_pens;
    int m_layerIndex = -1;
    std::vector<Path*> m_paths;
    int m_pathIndex = -1;
    QString m_orderText = QStringLiteral("1");
    QString m_stepText = QStringLiteral("1");
};

} // namespace brenvox
