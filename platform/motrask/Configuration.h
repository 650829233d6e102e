// The library's settings: a plain-text file beside the library and two environment variables.
#pragma once

#include <cstdint>
#include <string>

namespace motrask {

// Defaults for what a job leaves open, and what the library records. The file is read afresh at
// every call that starts machine work, so a changed file takes effect without reloading.
struct Configuration {
    std::string backend = "simulated"; // the only back end so far
    std::string logPath;               // call log; MOTRASK_LOG overrides
    std::string picturePath;           // picture of the last run (.png); MOTRASK_PICTURE overrides
    double pictureScalePxPerMm = 4.0;  // picture pixels per millimetre, at most 4096 per side
    double defaultSpeedMmPerS = 20.0;  // for layers with speed 0
    double travelSpeedMmPerS = 100.0;  // moves with the laser off
    int32_t defaultMaxPower = 6000;    // for layers whose depths are both 0
    int32_t defaultMinPower = 1000;
    double defaultDotTimeMs = 10.0; // for dots with dot time 0
    int32_t spindleMax = 1000;      // S value of full power in .out files (the controller's $30)
    bool mirrorX = false;           // the machine's X axis runs leftwards
    bool mirrorY = false;           // the machine's Y axis runs downwards
    int64_t maxUnits = 50'000'000;  // larger jobs are refused
};

// The configuration file: MOTRASK_CONFIG when set, otherwise "Motrask.conf" in the library's
// folder. Lines "key = value"; "#" starts a comment; unknown keys and unreadable values are
// passed over.
std::string configurationPath();

// The file's settings over the defaults, then the environment variables.
Configuration readConfiguration();

// Parses configuration text over `configuration`.
void applyConfigurationText(const std::string& text, Configuration& configuration);

} // namespace motrask
