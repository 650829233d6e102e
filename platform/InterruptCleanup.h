// Temporary files that an interrupted or killed run would leave beside its target.
#pragma once

#include <string>

namespace brenvox::platform {

// While it lives, an interrupt (SIGINT, SIGTERM or SIGHUP) first removes the file at `path`
// and then ends the process with that signal, as the signal's default action would. The
// previous actions of the three signals come back when it goes. One at a time per process.
class InterruptCleanup {
public:
    explicit InterruptCleanup(const std::string& path);
    ~InterruptCleanup();
    InterruptCleanup(const InterruptCleanup&) = delete;
    InterruptCleanup& operator=(const InterruptCleanup&) = delete;
};

// The temporary file through which the driver library writes `target` in this process:
// TARGET.part<pid>, renamed over the target when the file is complete.
std::string outputTemporaryPath(const std::string& target);

// Removes the temporaries TARGET.part<pid> that runs which no longer exist left behind (a
// killed run cannot remove its own); those of running processes stay. Returns how many went.
int removeStaleOutputTemporaries(const std::string& target);

} // namespace brenvox::platform
