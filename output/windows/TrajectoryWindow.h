// The window of the trajectory editor (281) over its logic.
#pragma once

#include "output/TrajectoryEditor.h"
#include "platform/ui/DialogBase.h"

namespace brenvox {

class PaintArea;

class TrajectoryWindow : public platform::DialogBase {
public:
    explicit TrajectoryWindow(TrajectoryEditor& editor, QWidget* parent = nullptr);

protected:
    void onInitDialog() override;
    void onTimer(int id) override;

private:
    void showPaths();
    void showCurrent();

    TrajectoryEditor& m_editor;
    PaintArea* m_overview = nullptr;
    PaintArea* m_current = nullptr;
};

} // namespace brenvox
