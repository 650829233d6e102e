// The library's settings.
#include "Configuration.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace motrask {

namespace {

// Settles the library's settings in layers: the defaults of Configuration, then the text of the
// configuration file, then the environment variables. readConfiguration runs these steps, and
// applyConfigurationText does the parsing line by line. The small readers here write their target
// only when the whole text is acceptable, so a bad value leaves the earlier layer's setting in
// place. Trimming also drops the carriage return of files with Windows line ends.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The number must fill the whole text: "4.0" is read, "4.0mm" is refused, and so are "inf" and
// "nan", which from_chars would accept.
bool readDouble(const std::string& text, double& value) {
    double parsed = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

// As readDouble, for whole numbers: "5.0" is refused because parsing stops at the point, and a
// number too large for the type is refused rather than wrapped.
template <class I>
bool readInteger(const std::string& text, I& value) {
    I parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size())
        return false;
    value = parsed;
    return true;
}

void readPositive(const std::string& text, double& value) {
    double parsed = 0.0;
    if (readDouble(text, parsed) && parsed > 0.0)
        value = parsed;
}

// Powers run from 0 to 10000; one outside is passed over, not clamped to the nearest end.
void readPower(const std::string& text, int32_t& value) {
    int32_t parsed = 0;
    if (readInteger(text, parsed) && parsed >= 0 && parsed <= 10000)
        value = parsed;
}

// The words are matched in lower case only; any other text leaves the switch as it was.
void readSwitch(const std::string& text, bool& value) {
    if (text == "1" || text == "yes" || text == "on" || text == "true")
        value = true;
    else if (text == "0" || text == "no" || text == "off" || text == "false")
        value = false;
}

} // namespace

std::string configurationPath() {
    if (const char* path = std::getenv("MOTRASK_CONFIG"); path && *path)
        return path;
    Dl_info info;
    // The address of a function of this file names the library the file is built into.
    if (dladdr(reinterpret_cast<void*>(&configurationPath), &info) == 0 || !info.dli_fname)
        return {};
    std::string library = info.dli_fname;
    const auto slash = library.rfind('/');
    // A library name without a slash gives "./Motrask.conf", relative to the working folder.
    return (slash == std::string::npos ? std::string(".") : library.substr(0, slash)) +
           "/Motrask.conf";
}

// Every axis gets the travel speed as its maximum rate, while accelerations are copied axis by
// axis in the same index order.
MotionLimits Configuration::motionLimits() const {
    MotionLimits limits;
    for (int i = 0; i < MotionLimits::axisCount; ++i) {
        limits.maxRateMmPerS[i] = travelSpeedMmPerS;
        limits.accelerationMmPerS2[i] = accelerationMmPerS2[i];
    }
    limits.junctionDeviationMm = junctionDeviationMm;
    limits.plannerBlocks = plannerBlocks;
    return limits;
}

// Settings that the text does not name keep what `configuration` already holds. When a key is
// repeated, its last acceptable line counts.
void applyConfigurationText(const std::string& text, Configuration& configuration) {
    std::istringstream lines(text);
    std::string line;
    // `acceleration` gives the axes that no line of their own names.
    double allAxesAcceleration = 0.0;
    bool axisAcceleration[3] = {false, false, false};
    while (std::getline(lines, line)) {
        // The comment is cut before the line is split, so a value cannot contain "#".
        if (const auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        // Split at the first "=", so a value may contain further ones. Lines without any, blank
        // ones included, are skipped.
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = trimmed(line.substr(0, equals));
        const std::string value = trimmed(line.substr(equals + 1));
        Configuration& c = configuration;
        if (key == "backend")
            c.backend = value;
        else if (key == "log")
            c.logPath = value;
        else if (key == "picture")
            c.picturePath = value;
        else if (key == "pictureScale")
            readPositive(value, c.pictureScalePxPerMm);
        else if (key == "defaultSpeed")
            readPositive(value, c.defaultSpeedMmPerS);
        else if (key == "travelSpeed")
            readPositive(value, c.travelSpeedMmPerS);
        else if (key == "defaultMaxPower")
            readPower(value, c.defaultMaxPower);
        else if (key == "defaultMinPower")
            readPower(value, c.defaultMinPower);
        else if (key == "defaultDotTime")
            readPositive(value, c.defaultDotTimeMs);
        else if (key == "spindleMax") {
            int32_t parsed = 0;
            if (readInteger(value, parsed) && parsed > 0)
                c.spindleMax = parsed;
        } else if (key == "mirrorX")
            readSwitch(value, c.mirrorX);
        else if (key == "mirrorY")
            readSwitch(value, c.mirrorY);
        else if (key == "feedAxis") {
            if (value == "X" || value == "Y" || value == "Z" || value == "A" || value == "x" ||
                value == "y" || value == "z" || value == "a")
                c.feedAxis = value;
        } else if (key == "requireLaserMode")
            readSwitch(value, c.requireLaserMode);
        else if (key == "receiveBuffer") {
            int32_t parsed = 0;
            // Outside 16 to 127 the earlier size stays: 128 is passed over, not lowered to 127.
            if (readInteger(value, parsed) && parsed >= 16 && parsed <= 127)
                c.receiveBuffer = parsed;
        } else if (key == "connectTimeout")
            readPositive(value, c.connectTimeoutS);
        else if (key.size() == 5 && key.compare(0, 4, "port") == 0 && key[4] >= '1' &&
                 key[4] <= '8') {
            // "portN = DEVICE [BAUD]"
            Configuration::SerialPortSetting& port = c.ports[key[4] - '1'];
            // Without a blank, `space` is npos and substr takes the whole value as the device.
            // "port3 = /dev/ttyUSB0 57600" fills ports[2] with that device and 57600.
            const auto space = value.find_first_of(" \t");
            port.device = value.substr(0, space);
            // Set anew for each port line, so that a later line without a readable rate does not
            // inherit the rate of an earlier one.
            port.baud = 115200;
            if (space != std::string::npos) {
                int32_t baud = 0;
                if (readInteger(trimmed(value.substr(space)), baud) && baud > 0)
                    port.baud = baud;
            }
        } else if (key == "acceleration") {
            // Only remembered here and applied after the last line, which makes the order of the
            // acceleration keys irrelevant.
            readPositive(value, allAxesAcceleration);
        } else if (key == "accelerationX" || key == "accelerationY" || key == "accelerationFeed") {
            const int axis = key == "accelerationX" ? 0 : key == "accelerationY" ? 1 : 2;
            // Starts at 0 so that a refused value is recognised below. The axis then counts as not
            // named and still takes the common acceleration.
            double parsed = 0.0;
            readPositive(value, parsed);
            if (parsed > 0.0) {
                c.accelerationMmPerS2[axis] = parsed;
                axisAcceleration[axis] = true;
            }
        } else if (key == "junctionDeviation") {
            double parsed = 0.0;
            // Zero is allowed here, unlike in the settings read by readPositive.
            if (readDouble(value, parsed) && parsed >= 0.0)
                c.junctionDeviationMm = parsed;
        } else if (key == "plannerBlocks") {
            int32_t parsed = 0;
            if (readInteger(value, parsed) && parsed >= 1 && parsed <= 1024)
                c.plannerBlocks = parsed;
        } else if (key == "maxUnits") {
            int64_t parsed = 0;
            if (readInteger(value, parsed) && parsed > 0)
                c.maxUnits = parsed;
        }
    }
    // With "accelerationX = 500" and "acceleration = 800" in either order, the axes get 500, 800
    // and 800. Without a common value nothing is changed here.
    for (int axis = 0; axis < 3; ++axis)
        if (allAxesAcceleration > 0.0 && !axisAcceleration[axis])
            configuration.accelerationMmPerS2[axis] = allAxesAcceleration;
    // Checked only after all lines, since either power may come first. The maximum gives way: a
    // minimum of 7000 with the default maximum of 6000 raises the maximum to 7000.
    if (configuration.defaultMaxPower < configuration.defaultMinPower)
        configuration.defaultMaxPower = configuration.defaultMinPower;
}

Configuration readConfiguration() {
    Configuration configuration;
    const std::string path = configurationPath();
    if (!path.empty()) {
        // Only a regular file: a FIFO would block the loading program, a device feed it for ever.
        struct stat status {};
        std::ifstream file;
        // When the path is missing or not a regular file, the stream stays closed and the defaults
        // remain.
        if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode))
            file.open(path);
        if (file.is_open()) {
            std::ostringstream text;
            text << file.rdbuf();
            applyConfigurationText(text.str(), configuration);
        }
    }
    // These come after the file so that they win over it; a variable set to empty text does not
    // override.
    if (const char* log = std::getenv("MOTRASK_LOG"); log && *log)
        configuration.logPath = log;
    if (const char* picture = std::getenv("MOTRASK_PICTURE"); picture && *picture)
        configuration.picturePath = picture;
    return configuration;
}

} // namespace motrask
