// Streaming to the GRBL 1.1 firmware (its host simulator behind a pseudo-terminal): lines per
// second with character counting against one line per "ok", on a job of short moves.
//
// Usage: bench_grbl_stream [MOVES]   (10000 by default)
#include "GrblSimulator.h"

#include "GrblLink.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

enum class Flow { CharacterCounting, OneLinePerOk };

// Streams `moves` relative moves of 0.5 mm at 100 mm/s (lines of 5 bytes) and waits for the machine
// to stand; returns lines per second, or 0 when the link failed.
double linesPerSecond(Flow flow, int moves) {
    brenvox::test::GrblSimulator simulator;
    if (!simulator.running()) {
        std::fprintf(stderr, "the firmware simulator did not start\n");
        return 0;
    }
    motrask::GrblRequests requests;
    // A few bytes free, as in the firmware tests: the simulator reads nothing, real-time
    // commands included, while its receive buffer is full.
    motrask::GrblLink link(requests, 120);
    if (!link.connect(simulator.devicePath(), 115200, 5.0) || !link.command("G91G1F6000")) {
        std::fprintf(stderr, "%s\n", link.failure().c_str());
        return 0;
    }
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < moves; ++i) {
        const bool sent =
            flow == Flow::CharacterCounting ? link.stream("X0.5", i) : link.command("X0.5");
        if (!sent) {
            std::fprintf(stderr, "after %d lines (%s): %s\n", i, link.status().state.c_str(),
                         link.failure().c_str());
            return 0;
        }
    }
    if (!link.finish()) {
        std::fprintf(stderr, "%s\n", link.failure().c_str());
        return 0;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-20s %6d lines in %6.2f s: %7.0f lines/s, at most %zu bytes in flight\n",
                flow == Flow::CharacterCounting ? "character counting" : "one line per ok", moves,
                seconds, moves / seconds, link.mostBytesInFlight());
    return moves / seconds;
}

} // namespace

int main(int argc, char** argv) {
    const int moves = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    if (brenvox::test::GrblSimulator::program().empty()) {
        std::fprintf(stderr, "no firmware simulator in this build\n");
        return 1;
    }
    const double counting = linesPerSecond(Flow::CharacterCounting, moves);
    const double pingPong = linesPerSecond(Flow::OneLinePerOk, moves);
    if (counting <= 0 || pingPong <= 0)
        return 1;
    std::printf("character counting streams %.1fx the lines of one line per ok\n",
                counting / pingPong);
    return 0;
}
