// The machine driver library loaded by name.
#include "DriverLibrary.h"

#include "platform/MessageService.h"
#include "platform/ProgramDirectory.h"
#include "platform/WindowMessages.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <vector>

namespace brenvox {

namespace {

// Opens a shared library by name at run time and turns its entry points into member calls. Loading
// tries a list of paths in order, keeps the first handle that opens and resolves the symbols of
// the requested set; releasing closes the handle and clears every pointer taken from it. The call
// wrappers test their own pointer first, so a call before loading, after release or to an entry
// point the library lacks has no effect and gives false, an empty string or no value.
template <class Function>
Function lookUp(void* handle, const char* name) {
    return reinterpret_cast<Function>(dlsym(handle, name));
}

// Static storage keeps the address passed to MotraskConnectHost valid after `load` returns, and
// every DriverLibrary object hands over the same one.
const MotraskHost host{&brenvoxPostWindowMessage};

} // namespace

DriverLibrary::~DriverLibrary() {
    release();
}

DriverLoadStatus DriverLibrary::load(DriverFunctionSet set, const std::string& name) {
    // Closes an old handle without calling QX_StopNow, since the default is StopFirst::No. It also
    // clears the pointers of both sets, so loading Panel after Output leaves no QX_WriteData
    // pointer from the closed library behind.
    release();
    const std::string fileName = "lib" + name + ".so";
    std::vector<std::string> candidates;
    candidates.push_back(platform::programFile(fileName));
    if (const std::string directory = platform::executableDirectory(); !directory.empty()) {
        candidates.push_back(platform::joinPath(directory, fileName));
#ifdef BRENVOX_INSTALLED_LIBRARY_FOLDER
        // An installed program keeps its libraries in a folder of their own beside bin/.
        candidates.push_back(platform::joinPath(
            platform::joinPath(directory, BRENVOX_INSTALLED_LIBRARY_FOLDER), fileName));
#endif
    }
    candidates.push_back(fileName); // the system's search
    // The first candidate that opens wins. A file that exists but cannot be opened does not end
    // the search; the next path is tried, down to the bare name.
    for (const std::string& candidate : candidates) {
        // A name with a "/" is loaded from that path only.
        if (candidate != fileName && !std::filesystem::exists(candidate))
            continue;
        // RTLD_NOW resolves the library's function references here, so an unresolved one fails the
        // load instead of surfacing in the middle of a job. RTLD_LOCAL keeps its symbols from
        // satisfying references of libraries loaded later.
        if (void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            m_handle = handle;
            m_path = candidate;
            break;
        }
    }
    if (!m_handle) {
        platform::showMessage(QStringLiteral("Load Dll error"), QStringLiteral("Message"));
        return DriverLoadStatus::Missing;
    }
    // dlsym gives null for a name the library lacks. That does not fail the load: the status is
    // Loaded once the library itself has opened, and callers must check the single functions.
    m_dataProcess = lookUp<QX_DataProcessFunction>(m_handle, "QX_DataProcess");
    m_stopNow = lookUp<QX_StopNowFunction>(m_handle, "QX_StopNow");
    m_getDataStatus = lookUp<QX_GetDataStatusFunction>(m_handle, "QX_GetDataStatus");
    m_jobFailure = lookUp<MotraskJobFailureFunction>(m_handle, "MotraskJobFailure");
    if (set == DriverFunctionSet::Output) {
        m_writeData = lookUp<QX_WriteDataFunction>(m_handle, "QX_WriteData");
        m_motionSettings = lookUp<MotraskMotionSettingsFunction>(m_handle, "MotraskMotionSettings");
        m_machineTime = lookUp<MotraskMachineTimeFunction>(m_handle, "MotraskMachineTime");
    } else {
        m_soloAxisMove = lookUp<QX_SoloAxisMoveFunction>(m_handle, "QX_SoloAxisMove");
        m_setPos = lookUp<QX_SetPosFunction>(m_handle, "QX_SetPos");
        m_lookMachinePos = lookUp<QX_LookMachinePosFunction>(m_handle, "QX_LookMachinePos");
        m_getMachinePosData =
            lookUp<QX_GetMachinePosDataFunction>(m_handle, "QX_GetMachinePosData");
        m_setStateWindow = lookUp<MotraskSetStateWindowFunction>(m_handle, "MotraskSetStateWindow");
    }
    if (const auto connect = lookUp<MotraskConnectHostFunction>(m_handle, "MotraskConnectHost"))
        connect(&host);
    return DriverLoadStatus::Loaded;
}

void DriverLibrary::release(StopFirst stop) {
    if (!m_handle)
        return;
    // Must come before dlclose, because the call runs code inside the library.
    if (stop == StopFirst::Yes)
        stopNow();
    // After this the library's code may be unmapped, so each pointer below has to be cleared along
    // with the handle; the wrappers and the has... checks rely on null meaning "not callable".
    dlclose(m_handle);
    m_handle = nullptr;
    m_path.clear();
    m_dataProcess = nullptr;
    m_writeData = nullptr;
    m_soloAxisMove = nullptr;
    m_setPos = nullptr;
    m_lookMachinePos = nullptr;
    m_getMachinePosData = nullptr;
    m_stopNow = nullptr;
    m_getDataStatus = nullptr;
    m_setStateWindow = nullptr;
    m_jobFailure = nullptr;
    m_motionSettings = nullptr;
    m_machineTime = nullptr;
}

bool DriverLibrary::dataProcess(DriverControl& control, void* job) const {
    return m_dataProcess && m_dataProcess(&control, job) != 0;
}

bool DriverLibrary::writeData(int32_t port, std::span<const uint8_t> bytes) const {
    // The entry point takes a signed 32-bit length. A longer span is refused whole rather than
    // passed with a length that wrapped round.
    if (!m_writeData || bytes.size() > static_cast<std::size_t>(INT32_MAX))
        return false;
    return m_writeData(port, bytes.data(), static_cast<int32_t>(bytes.size())) != 0;
}

bool DriverLibrary::soloAxisMove(int32_t axis, double distanceMm, int32_t laserOn, int32_t power,
                                 double speedMmPerS, int32_t port) const {
    return m_soloAxisMove &&
           m_soloAxisMove(axis, distanceMm, laserOn, power, speedMmPerS, port, 0) != 0;
}

bool DriverLibrary::setPos(int32_t code, int32_t pointNumber, int32_t port) const {
    return m_setPos && m_setPos(code, pointNumber, port, 0) != 0;
}

bool DriverLibrary::lookMachinePos(int32_t port) const {
    return m_lookMachinePos && m_lookMachinePos(port, 0) != 0;
}

bool DriverLibrary::getMachinePosData(MachinePointTable& table) const {
    int32_t ignored = 0;
    return m_getMachinePosData && m_getMachinePosData(&table, &ignored) != 0;
}

std::string DriverLibrary::jobFailure() const {
    if (!m_jobFailure)
        return {};
    char text[1024];
    m_jobFailure(text, sizeof text);
    return text;
}

bool DriverLibrary::stopNow() const {
    return m_stopNow && m_stopNow() != 0;
}

void DriverLibrary::setStateWindow(uint32_t window) const {
    if (m_setStateWindow)
        m_setStateWindow(window);
}

std::optional<MotraskMotion> DriverLibrary::motionSettings(int32_t port) const {
    MotraskMotion motion{};
    // A zero answer means the library gave no settings, so the struct is dropped and the caller
    // gets no value instead of zeros that look like real ones.
    if (!m_motionSettings || m_motionSettings(port, &motion) == 0)
        return std::nullopt;
    return motion;
}

std::optional<double> DriverLibrary::machineSeconds() const {
    double seconds = 0.0;
    if (!m_machineTime || m_machineTime(&seconds) == 0)
        return std::nullopt;
    return seconds;
}

} // namespace brenvox
