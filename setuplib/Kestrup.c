/* The setup library: writes the start-parameter file for the program that calls it. */
#include "Kestrup.h"

#define _POSIX_C_SOURCE 200809L

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static const char fileName[] = "startParam.pkp";

/* A copy of `text` without one trailing separator; null when out of memory. */
static char* copyTrimmed(const char* text) {
    const size_t length = strlen(text);
    char* copy = malloc(length + 1);
    if (!copy)
        return NULL;
    memcpy(copy, text, length + 1);
    if (length > 0 && (copy[length - 1] == '\\' || copy[length - 1] == '/'))
        copy[length - 1] = '\0';
    return copy;
}

/* Writes all of `bytes` to `fd`; 0 on any error (a full disk included). */
static int writeAll(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t done = write(fd, bytes, size);
        if (done < 0)
            return 0;
        bytes += done;
        size -= (size_t)done;
    }
    return 1;
}

/* Replaces the file at `path` with the three lines through a temporary file beside it that is
 * renamed over it once it is written whole, so that a full disk or a failed write keeps the old
 * file. Binary, with explicit line ends: the format's lines end in CR LF on every platform.
 * 1 when the file was written. */
static int replaceWithLines(const char* path, const char* text, int32_t number) {
    const size_t textLength = strlen(text);
    const size_t contentSize = textLength + 32;
    char* content = malloc(contentSize);
    const size_t temporarySize = strlen(path) + 32;
    char* temporary = malloc(temporarySize);
    int result = 0;
    if (content && temporary) {
        const int length = snprintf(content, contentSize, "%s\r\n%d\r\n&&\r\n", text, (int)number);
        /* Named after the process, so that two callers never share one; created with the
         * permissions the caller's umask gives a new file, as the file itself would get. */
        snprintf(temporary, temporarySize, "%s.%ld.tmp", path, (long)getpid());
        const int fd =
            length >= 0 ? open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666) : -1;
        if (fd >= 0) {
            const int written = writeAll(fd, content, (size_t)length) && fsync(fd) == 0;
            const int closed = close(fd) == 0;
            if (written && closed && rename(temporary, path) == 0)
                result = 1;
            else
                unlink(temporary);
        }
    }
    free(content);
    free(temporary);
    return result;
}

int32_t QX_Setup(const char* unused, const char* directory, int32_t number, const char* text) {
    if (!directory)
        return 0;
    if (unused) {
        /* Taken and trimmed like the directory, but nothing depends on it. */
        free(copyTrimmed(unused));
    }
    char* folder = copyTrimmed(directory);
    if (!folder)
        return 0;
    const size_t pathSize = strlen(folder) + 1 + sizeof fileName;
    char* path = malloc(pathSize);
    if (!path) {
        free(folder);
        return 0;
    }
    snprintf(path, pathSize, "%s/%s", folder, fileName);
    free(folder);
    const int written = replaceWithLines(path, text ? text : "", number);
    free(path);
    return written;
}
