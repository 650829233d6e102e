// The exception the file helpers raise when a file cannot be opened.
#pragma once

#include <stdexcept>
#include <string>

namespace brenvox::platform {

class FileException : public std::runtime_error {
public:
    FileException(const std::string& path, int error)
        : std::runtime_error("cannot open " + path)
        , m_path(path)
        , m_error(error) {}
    const std::string& path() const { return m_path; }
    // The errno value of the failed call.
    int error() const { return m_error; }

private:
    std::string m_path;
    int m_error;
};

} // namespace brenvox::platform
