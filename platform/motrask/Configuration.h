// The library's settings: a plain-text file beside the library and two environment variables.
#pragma once

#include "MachineTime.h"

#include <cstdint>
#include <string>

namespace motrask {

// Defaults for what a job leaves open, and what the library records. The file is read afresh at
// every call that starts machine work, so a changed file takes effect without reloading.
struct Configuration {
    std::string backend = "simulated"; // the back end of ports without a serial device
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
    std::string feedAxis = "Y";     // the axis the material feeder is wired to: X, Y, Z or A
    // The motion of the simulated machine, for the machine time of its jobs: each axis's
    // acceleration (X, Y and the feed axis; `acceleration` sets all three, `accelerationX`,
    // `accelerationY` and `accelerationFeed` one each, whatever their order), the junction
    // deviation of corners and the blocks its planner looks ahead. `travelSpeed` is each axis's
    // maximum rate.
    double accelerationMmPerS2[3] = {1000.0, 1000.0, 1000.0};
    double junctionDeviationMm = 0.01;
    int32_t plannerBlocks = 15;

    // A GRBL 1.1 controller on a serial device, per port number 1 to 8 (COM1 to COM8); a port
    // without a device drives the simulated machine.
    struct SerialPortSetting {
        std::string device; // "/dev/ttyUSB0"; empty: the simulated machine
        int32_t baud = 115200;
    };
    SerialPortSetting ports[8];
    bool requireLaserMode = true; // refuse jobs when the controller's $32 is 0
    double connectTimeoutS = 5.0; // waiting for the controller's banner after a reset
    int32_t receiveBuffer = 127;  // bytes of unanswered lines the controller's buffer holds

    // The limits the machine time of a simulated job is computed with.
    MotionLimits motionLimits() const;

    // The serial setting of a port number, or null when it has no device (or is out of range).
    const SerialPortSetting* serialPort(int32_t port) const {
        if (port < 1 || port > 8 || ports[port - 1].device.empty())
            return nullptr;
        return &ports[port - 1];
    }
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
