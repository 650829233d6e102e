// Removing temporary files on interrupts and after killed runs.
#include "InterruptCleanup.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <signal.h>
#include <unistd.h>

namespace brenvox::platform {

namespace {

constexpr int interruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The handler may only use what is safe in a signal handler: a fixed buffer, unlink, raise.
char removedOnInterrupt[4096];
struct sigaction previousActions[std::size(interruptSignals)];

extern "C" void removeAndEnd(int signal) {
    if (removedOnInterrupt[0] != '\0')
        ::unlink(removedOnInterrupt);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

} // namespace

InterruptCleanup::InterruptCleanup(const std::string& path) {
    // A path that does not fit is not removed; the next run's clean-up takes it.
    if (path.size() < sizeof removedOnInterrupt) {
        std::memcpy(removedOnInterrupt, path.c_str(), path.size() + 1);
    } else {
        removedOnInterrupt[0] = '\0';
    }
    struct sigaction action {};
    action.sa_handler = removeAndEnd;
    sigemptyset(&action.sa_mask);
    for (const int signal : interruptSignals)
        sigaddset(&action.sa_mask, signal);
    for (std::size_t i = 0; i < std::size(interruptSignals); ++i)
        ::sigaction(interruptSignals[i], &action, &previousActions[i]);
}

InterruptCleanup::~InterruptCleanup() {
    for (std::size_t i = 0; i < std::size(interruptSignals); ++i)
        ::sigaction(interruptSignals[i], &previousActions[i], nullptr);
    removedOnInterrupt[0] = '\0';
}

std::string outputTemporaryPath(const std::string& target) {
    return target + ".part" + std::to_string(::getpid());
}

int removeStaleOutputTemporaries(const std::string& target) {
    namespace fs = std::filesystem;
    const fs::path path(target);
    const std::string prefix = path.filename().string() + ".part";
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error)
        return 0;
    int removed = 0;
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const char* digits = name.c_str() + prefix.size();
        const char* end = name.c_str() + name.size();
        pid_t pid = 0;
        const std::from_chars_result parsed = std::from_chars(digits, end, pid);
        if (parsed.ec != std::errc() || parsed.ptr != end || pid <= 0)
            continue;
        // A process that runs (or that runs under another user: EPERM) may still write it.
        if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        if (entry.is_regular_file(error) && fs::remove(entry.path(), error))
            ++removed;
    }
    return removed;
}

} // namespace brenvox::platform
