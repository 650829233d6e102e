// The time the GRBL 1.1 firmware (its host simulator behind a pseudo-terminal) takes to run .out
// files, in the firmware's simulated clock, for scripts/machine-time-vs-grbl.py.
//
// Usage: bench_firmware_time TRAVEL_MM_S ACCELERATION_MM_S2 JUNCTION_MM FILE.out...
// prints one line per file: its name and the seconds from the start of its first move to the
// end of its last one.
#include "GrblSimulator.h"

#include "GrblLink.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The firmware's record of one block per line, written as the block ends (and one line as it
// stops): their times.
std::vector<double> blockEnds(const std::filesystem::path& steps) {
    std::vector<double> times;
    std::ifstream file(steps);
    for (std::string line; std::getline(file, line);) {
        double time = 0.0;
        if (!line.empty() && line[0] != '#' && std::istringstream(line) >> time)
            times.push_back(time);
    }
    return times;
}

// Runs the file after a marker: one step out along X and a dwell, so that the job's first move
// (back to the anchor, one step) starts from rest at a time the record shows.
double firmwareSeconds(const std::string& path, const std::vector<std::string>& settings) {
    brenvox::test::GrblSimulator simulator(settings, 1.0);
    if (!simulator.running()) {
        std::fprintf(stderr, "the firmware simulator did not start\n");
        return -1.0;
    }
    motrask::GrblRequests requests;
    motrask::GrblLink link(requests, 120);
    if (!link.connect(simulator.devicePath(), 115200, 5.0)) {
        std::fprintf(stderr, "%s\n", link.failure().c_str());
        return -1.0;
    }
    const double step = 1.0 / brenvox::test::GrblSimulator::stepsPerMm;
    std::vector<std::string> lines = {"G91G0X" + std::to_string(step), "G4P0.2", "G90"};
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        const auto comment = line.find(';');
        line = line.substr(0, comment);
        if (line.find_first_not_of(" \t\r") != std::string::npos)
            lines.push_back(line);
    }
    int64_t unit = 0;
    for (const std::string& line : lines) {
        if (!link.stream(line, unit++)) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), link.failure().c_str());
            return -1.0;
        }
    }
    if (!link.finish()) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), link.failure().c_str());
        return -1.0;
    }
    link.close();
    simulator.executedMoves(); // ends the firmware, which writes its record out
    const std::vector<double> ends = blockEnds(simulator.folder() / "steps.txt");
    // The marker, the step back, the job's blocks, the line written as the firmware stopped.
    if (ends.size() < 4)
        return 0.0;
    return ends[ends.size() - 2] - ends[1];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s TRAVEL ACCELERATION JUNCTION FILE.out...\n", argv[0]);
        return 2;
    }
    const double travel = std::atof(argv[1]), acceleration = std::atof(argv[2]);
    const std::string junction = argv[3];
    const std::vector<std::string> settings = {
        "$32=1",
        "$30=1000",
        "$100=" + std::to_string(brenvox::test::GrblSimulator::stepsPerMm),
        "$101=" + std::to_string(brenvox::test::GrblSimulator::stepsPerMm),
        "$110=" + std::to_string(travel * 60.0),
        "$111=" + std::to_string(travel * 60.0),
        "$112=" + std::to_string(travel * 60.0),
        "$120=" + std::to_string(acceleration),
        "$121=" + std::to_string(acceleration),
        "$122=" + std::to_string(acceleration),
        "$11=" + junction,
    };
    int status = 0;
    for (int i = 4; i < argc; ++i) {
        // On a busy machine the simulator may fall too far behind the link's patience: again.
        double seconds = -1.0;
        for (int attempt = 0; attempt < 3 && seconds < 0.0; ++attempt)
            seconds = firmwareSeconds(argv[i], settings);
        if (seconds < 0.0)
            status = 1;
        std::printf("%s %.6f\n", argv[i], seconds);
        std::fflush(stdout);
    }
    return status;
}
