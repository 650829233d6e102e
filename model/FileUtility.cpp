// The file utility on POSIX calls.
#include "FileUtility.h"

#include "platform/FileException.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brenvox {

namespace {

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd) {}
    ~Descriptor() {
        // A failed open leaves -1 here, so the callers' throw on that path must not reach close.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor number twice, and by then the number may belong to
    // another open file.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

bool fileExists(const std::string& path) {
    struct stat status {};
    // stat follows symbolic links, so a link whose target is gone counts as absent.
    return ::stat(path.c_str(), &status) == 0;
}

uint64_t fileSize(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return 0;
    return static_cast<uint64_t>(status.st_size);
}

std::size_t readFileRange(const std::string& path, uint64_t startOffset,
                          std::span<uint8_t> buffer) {
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.fd() < 0)
        throw platform::FileException(path, errno);
    struct stat status {};
    if (::fstat(file.fd(), &status) != 0)
        throw platform::FileException(path, errno);
    const uint64_t length = static_cast<uint64_t>(status.st_size);
    // Only an offset past the end wraps: with 100 bytes, offset 101 reads from 0, while offset 100
    // stays and yields 0 bytes.
    if (startOffset > length)
        startOffset = 0;
    const uint64_t available = length - startOffset;
    const std::size_t wanted =
        available < buffer.size() ? static_cast<std::size_t>(available) : buffer.size();
    std::size_t done = 0;
    // pread may deliver less than asked, so each pass continues at startOffset + done until the
    // wanted count is reached.
    while (done < wanted) {
        const ssize_t got = ::pread(file.fd(), buffer.data() + done, wanted - done,
                                    static_cast<off_t>(startOffset + done));
        // A signal arrived before any byte was transferred; the same range is requested again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

bool writeNewFile(const std::string& path, std::span<const uint8_t> bytes) {
    const Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (file.fd() < 0)
        throw platform::FileException(path, errno);
    std::size_t done = 0;
    // write may accept only part of the bytes, so the rest is offered again; an empty span skips
    // the loop and leaves an empty file.
    while (done < bytes.size()) {
        const ssize_t put = ::write(file.fd(), bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool deleteFile(const std::string& path) {
    if (!fileExists(path))
        return false;
    return ::unlink(path.c_str()) == 0;
}

} // namespace brenvox
