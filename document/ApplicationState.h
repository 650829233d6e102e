// What the application keeps for its documents, before the application object exists.
#pragma once

namespace brenvox {

// The application's state that documents change. One per process (applicationState()).
class ApplicationState {
public:
    // Set by every successful document opening; never cleared.
    bool documentOpened() const { return m_documentOpened; }
    void setDocumentOpened() { m_documentOpened = true; }

private:
    bool m_documentOpened = false;
};

ApplicationState& applicationState();

} // namespace brenvox
