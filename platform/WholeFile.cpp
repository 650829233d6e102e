// Whole-file reads and atomic replacement.
#include "WholeFile.h"

#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brenvox::platform {

namespace {

int openFlags(FileAccess access) {
    switch (access) {
    case FileAccess::Read:
        return O_RDONLY;
    case FileAccess::Write:
        return O_WRONLY;
    case FileAccess::ReadWrite:
        return O_RDWR;
    }
    return O_RDONLY;
}

// Opens an existing regular file; -1 with errno set otherwise (EISDIR for anything that is not
// a regular file).
int openRegular(const std::string& path, FileAccess access) {
    const int fd = ::open(path.c_str(), openFlags(access) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return -1;
    }
    return fd;
}

} // namespace

FileProbe probeFile(const std::string& path, FileAccess access) {
    const int fd = openRegular(path, access);
    if (fd < 0)
        return errno == ENOENT ? FileProbe::Missing : FileProbe::Unavailable;
    ::close(fd);
    return FileProbe::Opened;
}

std::optional<QByteArray> readWholeFile(const std::string& path, FileAccess access,
                                        qint64 maxBytes) {
    const int fd = openRegular(path, access);
    if (fd < 0)
        return std::nullopt;
    const bool whole = maxBytes < 0;
    QByteArray bytes;
    if (whole) {
        struct stat status {};
        if (::fstat(fd, &status) != 0 || status.st_size > wholeFileLimitBytes) {
            ::close(fd);
            return std::nullopt;
        }
        // One byte more than the limit shows a file that grew while it was read.
        maxBytes = wholeFileLimitBytes + 1;
        // Room for the whole file (and the byte that shows the end) from the start: growing
        // block by block would copy a large file several times over.
        bytes.reserve(static_cast<qsizetype>(status.st_size) + 1);
    }
    char buffer[65536];
    for (;;) {
        qint64 wanted = sizeof buffer;
        if (maxBytes >= 0)
            wanted = std::min<qint64>(wanted, maxBytes - bytes.size());
        if (wanted <= 0)
            break;
        const ssize_t got = ::read(fd, buffer, static_cast<size_t>(wanted));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // An unreadable file counts as one that cannot be opened.
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        bytes.append(buffer, got);
    }
    ::close(fd);
    if (whole && bytes.size() > wholeFileLimitBytes)
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> readFileFrom(const std::string& path, qint64 offset) {
    const int fd = openRegular(path, FileAccess::Read);
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    const qint64 start = std::max<qint64>(offset, 0);
    const qint64 length = std::max<qint64>(qint64(status.st_size) - start, 0);
    if (length > wholeFileLimitBytes) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes(length, Qt::Uninitialized);
    qint64 done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd, bytes.data() + done, static_cast<size_t>(length - done),
                                    static_cast<off_t>(start + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break; // the file was cut short while it was read
        done += got;
    }
    ::close(fd);
    bytes.truncate(done);
    return bytes;
}

bool replaceFile(const std::string& path, QByteArrayView bytes, ReplaceMode mode) {
    QSaveFile file(QString::fromStdString(path));
    file.setDirectWriteFallback(mode == ReplaceMode::DirectWriteFallback);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // QSaveFile keeps a small file in its buffer until commit(), whose own flush error is lost
    // (the rename then replaces the old file with an empty one); flushing here reports it.
    if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush() ||
        file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace brenvox::platform
