// "开始输出" step 1 and the job's .out file.
#include "OutputJobFilling.h"

#include "model/Numeric.h"
#include "platform/MessageService.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace brenvox {

// Turns dialog texts into the numbers of an OutputJob and puts a .out path into it.
// openingDialogTexts makes the first texts, feedLengthText renews one of them, and fillOutputJob
// reads them through dialogInteger and dialogReal and limits the values. For the file,
// chooseJobFile calls setJobFile and shows jobFileMessage on a refusal. Texts are copied before
// conversion because the C functions need a closing zero, and integers are read in 64 bits so that
// "3000000000" becomes 2147483647.
int32_t dialogInteger(std::string_view text) {
    const std::string copy(text);
    errno = 0;
    const long long value = std::strtoll(copy.c_str(), nullptr, 10);
    return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

double dialogReal(std::string_view text) {
    const std::string copy(text);
    const double value = std::strtod(copy.c_str(), nullptr);
    // strtod accepts the word "nan", and std::clamp would pass such a value through its limits.
    // Infinity may stay, since clamping handles it.
    return std::isnan(value) ? 0.0 : value;
}

namespace {

std::string formatted(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

OutputDialogTexts openingDialogTexts(double widthMm, double heightMm,
                                     const InterfaceSettings& settings) {
    OutputDialogTexts texts;
    // A drawing may be wider than any integer (a coordinate beyond the range of doubles).
    texts.rowSpacing = std::to_string(saturatingCast<int>(heightMm + 1));
    texts.columnSpacing = std::to_string(saturatingCast<int>(widthMm + 1));
    // Read back from the text just made, so the two edits agree: "121" gives "121.00", as
    // feedLengthText would for one row.
    texts.feedLength = formatted("%.2f", dialogInteger(texts.rowSpacing));
    texts.closureCompensation =
        formatted("%.2f", std::clamp(settings.closureCompensation, -1.0, 1.0));
    // Ports count from 1, selections from 0: port 3 selects 2, and fillOutputJob adds the 1 again.
    texts.portSelection = std::clamp(settings.port - 1, 0, 7);
    return texts;
}

std::string feedLengthText(std::string_view rows, std::string_view rowSpacing) {
    // Multiplied as doubles, because 100000 rows of 50000 mm already exceed 32 bits.
    return formatted("%.2f", static_cast<double>(dialogInteger(rows)) * dialogInteger(rowSpacing));
}

void fillOutputJob(const OutputDialogTexts& texts, OutputJob& job) {
    job.closureCompensationMm = std::clamp(dialogReal(texts.closureCompensation), -1.0, 1.0);
    job.port = texts.portSelection + 1;
    job.rows = std::max(dialogInteger(texts.rows), 1);
    job.columns = std::max(dialogInteger(texts.columns), 1);
    // Judged from the limited counts: rows "0" and columns "3" become 1 and 3, so the flag is 1.
    job.arrayFlag = job.rows > 1 || job.columns > 1 ? 1 : 0;
    job.columnSpacingMm = std::max(dialogInteger(texts.columnSpacing), 0);
    job.rowSpacingMm = std::max(dialogInteger(texts.rowSpacing), 0);
    job.feedCount = std::clamp(dialogInteger(texts.feedCount), 0, 5'000'000);
    job.feedLengthMm = std::clamp(dialogReal(texts.feedLength), 0.0, 50'000'000.0);
}

JobFileStatus setJobFile(OutputJob& job, const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A zero byte inside the path would end it early for a reader of C strings, so it counts as no
    // usable name.
    if (name.empty() || path.find('\0') != std::string::npos)
        return JobFileStatus::NoName;
    if (name.size() > MOTRASK_FILE_NAME_MAX)
        return JobFileStatus::NameTooLong;
    if (path.size() > MOTRASK_FILE_PATH_MAX)
        return JobFileStatus::PathTooLong;
    // Both lengths are checked before this first write, so a refusal leaves the old pair whole.
    // Clearing the full field removes the tail of a longer earlier name.
    std::memset(job.fileName, 0, sizeof job.fileName);
    std::memcpy(job.fileName, name.data(), name.size());
    std::memset(job.filePath, 0, sizeof job.filePath);
    std::memcpy(job.filePath, path.data(), path.size());
    return JobFileStatus::Stored;
}

std::string jobFileMessage(JobFileStatus status, const std::string& path) {
    switch (status) {
    case JobFileStatus::Stored:
        return {};
    case JobFileStatus::NameTooLong:
        return "The file name is too long (at most 47 bytes): " + path;
    case JobFileStatus::PathTooLong:
        return "The file path is too long (at most 147 bytes): " + path;
    case JobFileStatus::NoName:
        return "No file name: " + path;
    }
    return {};
}

bool chooseJobFile(OutputJob& job, const std::string& path) {
    const JobFileStatus status = setJobFile(job, path);
    if (status == JobFileStatus::Stored)
        return true;
    platform::showMessage(QString::fromStdString(jobFileMessage(status, path)));
    return false;
}

} // namespace brenvox
