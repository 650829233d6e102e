// Streaming to the GRBL 1.1 firmware (its host simulator behind a pseudo-terminal): lines per
// second with character counting against one line per "ok", on a job of short moves, over a
// pseudo-terminal that answers at once and over one that holds the answers back as a USB serial
// adapter does.
//
// Usage: bench_grbl_stream [MOVES] [LATENCY_MS]   (10000 moves and 16 ms by default: the latency
// timer with which common USB serial adapters send what they received)
#include "GrblSimulator.h"

#include "GrblLink.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

enum class Flow { CharacterCounting, OneLinePerOk };

// Streams `moves` relative moves of 0.5 mm at 100 mm/s (lines of 5 bytes) and waits for the
// machine to stand; returns lines per second, or 0 when the link failed. (Shorter moves would
// show the difference more, but the simulator's steppers then stop now and then, reporting Run
// and not moving, a race between its two threads that a controller does not have.)
double linesPerSecond(Flow flow, int moves, double latencyMs) {
    brenvox::test::GrblSimulator simulator;
    if (!simulator.running()) {
        std::fprintf(stderr, "the firmware simulator did not start\n");
        return 0;
    }
    simulator.setAnswerLatency(std::chrono::microseconds(std::llround(latencyMs * 1000.0)));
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
    std::printf("%-18s answers after %4.1f ms: %6d lines in %6.2f s: %6.0f lines/s, at most "
                "%3zu bytes in flight\n",
                flow == Flow::CharacterCounting ? "character counting" : "one line per ok",
                latencyMs, moves, seconds, moves / seconds, link.mostBytesInFlight());
    return moves / seconds;
}

} // namespace

int main(int argc, char** argv) {
    const int moves = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const double latencyMs = argc > 2 ? std::max(0.0, std::atof(argv[2])) : 16.0;
    if (brenvox::test::GrblSimulator::program().empty()) {
        std::fprintf(stderr, "no firmware simulator in this build\n");
        return 1;
    }
    // A run in which the simulator stalled is run again on a fresh one, at most three times.
    const auto measured = [&](Flow flow, double latency) {
        for (int attempt = 0; attempt < 3; ++attempt)
            if (const double rate = linesPerSecond(flow, moves, latency); rate > 0)
                return rate;
        return 0.0;
    };
    for (const double latency : {0.0, latencyMs}) {
        const double counting = measured(Flow::CharacterCounting, latency);
        const double pingPong = measured(Flow::OneLinePerOk, latency);
        if (counting <= 0 || pingPong <= 0)
            return 1;
        std::printf("answers after %.1f ms: character counting streams %.1fx the lines of one "
                    "line per ok\n",
                    latency, counting / pingPong);
    }
    return 0;
}
