// Fuzz target: the driver library's reading of a file job's .out bytes and the simulated run.
#include "GcodeFile.h"
#include "SimulatedMachine.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    motrask::Configuration configuration;
    configuration.maxUnits = 100000;
    motrask::MachinePlan plan;
    if (motrask::readGcode({data, size}, configuration, plan) == motrask::GcodeReadStatus::Read) {
        motrask::SimulatedMachine machine;
        machine.configure(configuration);
        std::atomic<bool> stop{false};
        motrask::runPlan(plan, machine, stop, [](int64_t) {});
    }
    return 0;
}
