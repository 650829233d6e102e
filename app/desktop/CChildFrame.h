// The frame of one document window: maximises itself right after it is shown.
#pragma once

#include "document/BrenvoxDoc.h"
#include "platform/ui/MdiChildFrame.h"

#include <memory>

namespace brenvox {

class CChildFrame : public platform::MdiChildFrame {
public:
    // The timer that maximises the window, started with 1 ms when the window is first shown.
    static constexpr int maximiseTimer = 100;
    static constexpr int commandClose = 57602;

    explicit CChildFrame(std::unique_ptr<platform::Document> document, QWidget* parent = nullptr);

    CBrenvoxDoc& brenvoxDocument() const { return static_cast<CBrenvoxDoc&>(document()); }
    platform::CommandTarget* documentCommands() override { return &m_documentCommands; }

protected:
    void onShowWindow() override;
    void onTimer(int id) override;

private:
    // The document's commands: Save and Save As.
    platform::CommandTarget m_documentCommands;
    bool m_maximiseStarted = false;
};

} // namespace brenvox
