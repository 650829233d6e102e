/* The setup library's one export: writing the start-parameter file "startParam.pkp". */
#ifndef BRENVOX_SETUPLIB_KESTRUP_H
#define BRENVOX_SETUPLIB_KESTRUP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define KESTRUP_EXPORT __attribute__((visibility("default")))
#else
#define KESTRUP_EXPORT
#endif

/* Writes `directory`/startParam.pkp, replacing an existing file, as three lines each ended by
 * carriage return and line feed: `text`, `number` in decimal, "&&". One trailing "\" or "/" of
 * the directory is trimmed before the name is joined with "/". `unused` is trimmed the same way
 * and not used further (callers pass it; its meaning lies with them).
 *
 * Result: 1 when the file was written, 0 when it could not be created or written (also for a
 * null directory). A null text writes an empty first line. C linkage and the platform's plain
 * C calling convention, so any caller can bind it by name. */
KESTRUP_EXPORT int32_t QX_Setup(const char* unused, const char* directory, int32_t number,
                                const char* text);

typedef int32_t (*QX_SetupFunction)(const char*, const char*, int32_t, const char*);

#ifdef __cplusplus
}
#endif

#endif
