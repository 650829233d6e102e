/* A driver library whose machine never answers a reading of its stored points: the request is
 * taken, every table read returns 0. It writes the call log as the real library does, for the
 * calls the machine panel makes. */
#include "platform/motrask/Motrask.h"

#include <stdio.h>
#include <stdlib.h>

static void logLine(const char* line) {
    const char* path = getenv("MOTRASK_LOG");
    if (!path || !*path)
        return;
    FILE* file = fopen(path, "a");
    if (!file)
        return;
    fprintf(file, "%s\n", line);
    fclose(file);
}

MOTRASK_EXPORT int32_t QX_SoloAxisMove(int32_t axis, double distanceMm, int32_t laserOn,
                                       int32_t power, double speedMmPerS, int32_t port,
                                       int32_t reserved) {
    (void)axis, (void)distanceMm, (void)laserOn, (void)power, (void)speedMmPerS, (void)port,
        (void)reserved;
    logLine("QX_SoloAxisMove");
    return 1;
}

MOTRASK_EXPORT int32_t QX_SetPos(int32_t code, int32_t pointNumber, int32_t port,
                                 int32_t reserved) {
    (void)code, (void)pointNumber, (void)port, (void)reserved;
    logLine("QX_SetPos");
    return 1;
}

MOTRASK_EXPORT int32_t QX_LookMachinePos(int32_t port, int32_t reserved) {
    char line[64];
    snprintf(line, sizeof line, "QX_LookMachinePos port=%d reserved=%d", (int)port, (int)reserved);
    logLine(line);
    return 1;
}

MOTRASK_EXPORT int32_t QX_GetMachinePosData(MachinePointTable* table, int32_t* ignored) {
    (void)table, (void)ignored;
    logLine("QX_GetMachinePosData table=set ignored=set");
    return 0;
}

MOTRASK_EXPORT int32_t QX_StopNow(void) {
    logLine("QX_StopNow");
    return 1;
}
