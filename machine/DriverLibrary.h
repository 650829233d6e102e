// The machine driver library loaded by name, with the functions its caller looks up.
#pragma once

#include "platform/motrask/Motrask.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace brenvox {

// Which functions a caller looks up: the engraving output dialog's set or the machine panel's.
enum class DriverFunctionSet {
    Output, // QX_DataProcess, QX_StopNow, QX_GetDataStatus, QX_WriteData
    Panel,  // every function but QX_WriteData
};

// What loading gave.
enum class DriverLoadStatus {
    Loaded,
    Missing, // no library of that name could be loaded; "Load Dll error" was shown
};

// One caller's hold on the driver library: its own handle and its own functions, looked up by
// name when it loads. A function the library lacks stays null and is never called: its call
// returns nothing (false or 0). The handle is released by `release` or the destructor; the
// library itself stays loaded while any other caller holds it.
//
// After loading, the library is connected to the platform's window message registry (its
// progress and state messages reach the window ids it is given) when it offers
// MotraskConnectHost.
class DriverLibrary {
public:
    // The library "Motrask" is libMotrask.so.
    static constexpr const char* defaultName = "Motrask";

    DriverLibrary() = default;
    ~DriverLibrary();
    DriverLibrary(const DriverLibrary&) = delete;
    DriverLibrary& operator=(const DriverLibrary&) = delete;

    // Loads lib<name>.so from the program directory first, then from the directory of the
    // running executable, then from the installed library folder beside its bin folder, then
    // by the system's library search. On failure shows "Load Dll error"
    // (caption "Message") and stays unloaded. A caller that was loaded releases first.
    DriverLoadStatus load(DriverFunctionSet set, const std::string& name = defaultName);
    bool loaded() const { return m_handle != nullptr; }
    // Where the library was found; empty when not loaded.
    const std::string& path() const { return m_path; }

    // Releases the handle; with StopFirst::Yes calls QX_StopNow before.
    enum class StopFirst { No, Yes };
    void release(StopFirst stop = StopFirst::No);

    // The calls. Each returns nothing when the function is missing (false, 0).
    bool hasDataProcess() const { return m_dataProcess != nullptr; }
    bool hasWriteData() const { return m_writeData != nullptr; }
    bool dataProcess(DriverControl& control, void* job) const;
    bool writeData(int32_t port, std::span<const uint8_t> bytes) const;
    bool soloAxisMove(int32_t axis, double distanceMm, int32_t laserOn, int32_t power,
                      double speedMmPerS, int32_t port) const;
    bool setPos(int32_t code, int32_t pointNumber, int32_t port) const;
    bool lookMachinePos(int32_t port) const;
    bool getMachinePosData(MachinePointTable& table) const;
    bool stopNow() const;
    // Why the last job did not complete, from a library that says (ours does); empty otherwise.
    // Read it after the finishing progress message.
    std::string jobFailure() const;
    // The panel's window for the library's state messages (1126), when the library takes one.
    void setStateWindow(uint32_t window) const;
    // What jobs on the port run with (speeds, accelerations, the planner), from a library that
    // says (ours does; the output set looks it up); none otherwise.
    std::optional<MotraskMotion> motionSettings(int32_t port) const;
    // The machine time of the last job, from a library that gives it (ours, for jobs on its
    // simulated machine); read it after the finishing progress message.
    std::optional<double> machineSeconds() const;

private:
    void* m_handle = nullptr;
    std::string m_path;
    QX_DataProcessFunction m_dataProcess = nullptr;
    QX_WriteDataFunction m_writeData = nullptr;
    QX_SoloAxisMoveFunction m_soloAxisMove = nullptr;
    QX_SetPosFunction m_setPos = nullptr;
    QX_LookMachinePosFunction m_lookMachinePos = nullptr;
    QX_GetMachinePosDataFunction m_getMachinePosData = nullptr;
    QX_StopNowFunction m_stopNow = nullptr;
    QX_GetDataStatusFunction m_getDataStatus = nullptr; // looked up, never called
    MotraskSetStateWindowFunction m_setStateWindow = nullptr;
    MotraskJobFailureFunction m_jobFailure = nullptr;
    MotraskMotionSettingsFunction m_motionSettings = nullptr;
    MotraskMachineTimeFunction m_machineTime = nullptr;
};

} // namespace brenvox
