/* The setup library: writes the start-parameter file for the program that calls it. */
#include "Kestrup.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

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

    /* Binary mode with explicit line ends: the format's lines end in CR LF on every platform. */
    FILE* file = fopen(path, "wb");
    free(path);
    if (!file)
        return 0;
    const int written = fprintf(file, "%s\r\n%d\r\n&&\r\n", text ? text : "", (int)number);
    const int closed = fclose(file);
    return written >= 0 && closed == 0 ? 1 : 0;
}
