// The application's state that documents change.
#include "ApplicationState.h"

namespace brenvox {

ApplicationState& applicationState() {
    static ApplicationState state;
    return state;
}

} // namespace brenvox
