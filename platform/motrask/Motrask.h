/* Motrask, the machine driver library: the C interface that the library and its callers share. */
#ifndef MOTRASK_H
#define MOTRASK_H

/*
 * Records cross this interface in their in-memory layout. Integers are 32-bit little-endian,
 * reals IEEE doubles, pointers 8 bytes; every size and offset is fixed by the asserts at the end
 * of this header. Lengths are millimetres, speeds mm/s, powers hundredths of a percent
 * (0 to 10000) unless a field says otherwise. Ports are the serial ports COM1 to COM8 as 1 to 8.
 *
 * Threads: the functions may be called from any one thread at a time. QX_DataProcess returns as
 * soon as it has taken the job's data; the job then runs on a thread of the library, which
 * posts its progress (see MotraskHost). QX_StopNow ends a running job and waits for it.
 */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define MOTRASK_EXPORT __attribute__((visibility("default")))
#else
#define MOTRASK_EXPORT
#endif

/* The drawing records as the system's model holds them (a corner, a stretch, a path, a pen
 * layer). Rings are circular doubly linked lists reached through a head; a lone node points at
 * itself. The library only reads them. */
typedef struct MotraskPointRecord {
    double x;
    double y;
    int32_t extra[2];
} MotraskPointRecord;

/* One straight stretch of a path. For sweep layers one stretch is one scan segment whose
 * attributes are the grey levels (1 to 255) at its two ends. */
typedef struct MotraskPathPoint {
    uint16_t state;
    uint16_t startAttribute;
    uint16_t endAttribute;
    uint16_t padding;
    MotraskPointRecord start;
    MotraskPointRecord end;
    struct MotraskPathPoint* prev;
    struct MotraskPathPoint* next;
} MotraskPathPoint;

/* One polyline; `dot` 1 means the path stands for one laser dot at its first point. */
typedef struct MotraskPath {
    int32_t closed;
    int32_t dot;
    MotraskPointRecord boxMin;
    MotraskPointRecord boxMax;
    MotraskPathPoint* points;
    int32_t word;
    int32_t padding;
    struct MotraskPath* prev;
    struct MotraskPath* next;
} MotraskPath;

/* Output kinds of a layer. */
#define MOTRASK_KIND_NONE 0
#define MOTRASK_KIND_OUTLINE 1
#define MOTRASK_KIND_SWEEP 2

/* One output layer: `speed` in mm/s (both the same; 0 the configured default), `maxDepth` and
 * `minDepth` read as powers in hundredths of a percent (both 0: the configured default),
 * `dotTime` the bits of a 32-bit float in milliseconds. */
typedef struct MotraskPenLayer {
    uint16_t pen;
    uint16_t padding0;
    int32_t orderKey;
    uint8_t outputKind;
    uint8_t sweepDirection;
    uint16_t padding1;
    float speed[2];
    int16_t maxDepth;
    int16_t minDepth;
    uint32_t dotTime;
    int32_t state[2];
    int32_t padding2;
    MotraskPath* paths;
    struct MotraskPenLayer* prev;
    struct MotraskPenLayer* next;
} MotraskPenLayer;

/* Targets of a job. */
#define MOTRASK_TARGET_MACHINE 0
#define MOTRASK_TARGET_FILE 2

/* Anchor modes of a job. */
#define MOTRASK_ANCHOR_STORED 0  /* the stored anchor point ("当前点为定位点" clear) */
#define MOTRASK_ANCHOR_CURRENT 1 /* the machine's current point is the anchor */
#define MOTRASK_ANCHOR_STORED_CLEARED 2 /* the stored anchor, the box cleared in the dialog */

/* Longest .out file name and path, in bytes, without their terminating zero. */
#define MOTRASK_FILE_NAME_MAX 47
#define MOTRASK_FILE_PATH_MAX 147

/* The job: placed output layers in millimetres from the reference point of the drawing's box
 * and how to run them. The library reads it during QX_DataProcess only. */
typedef struct OutputJob {
    int32_t firstWord; /* 0 */
    int32_t target;    /* MOTRASK_TARGET_... */
    char fileName[48]; /* .out name without folder, zero-terminated */
    uint16_t reserved56;
    char filePath[148]; /* .out full path, zero-terminated */
    uint16_t reserved206;
    double widthMm; /* the drawing's size */
    double heightMm;
    int32_t zero224[2];
    double offsetXMm; /* -width / 2 for the middle column, else 0 */
    double offsetYMm; /* -height / 2 for the middle row, else 0 */
    int32_t zero248[2];
    int32_t anchorMode; /* MOTRASK_ANCHOR_... */
    int32_t port;       /* 1 to 8 */
    int32_t arrayFlag;  /* 1 when rows > 1 or columns > 1 */
    int32_t rows;       /* at least 1 */
    int32_t columns;    /* at least 1 */
    int32_t unused276;
    double columnSpacingMm; /* whole millimetres, at least 0 */
    double rowSpacingMm;
    int32_t feedCount; /* 0 to 5,000,000 */
    int32_t unused300;
    double feedLengthMm;          /* 0 to 50,000,000 */
    double closureCompensationMm; /* -1 to 1 */
    MotraskPenLayer* layers;      /* head of the ring of output layers, may be null */
} OutputJob;

/* Sources of a job. */
#define MOTRASK_SOURCE_JOB 0      /* the OutputJob in memory */
#define MOTRASK_SOURCE_FILE_JOB 1 /* a file job */

/* A file job is a buffer of MOTRASK_FILE_JOB_HEADER_SIZE + n bytes: an OutputJob whose fields
 * other than the file name, the file path, the two reserved words around them and the port are
 * zero (the layers pointer null), followed by the n bytes of a .out file. */
#define MOTRASK_FILE_JOB_HEADER_SIZE 328

/* The control record of a job. Window handles are 32-bit ids of the program's window message
 * registry. */
typedef struct DriverControl {
    int32_t zero0;
    char owner[6]; /* "owner" with its terminating zero */
    uint8_t notSet10[46];
    int32_t zero56;
    int32_t source;                 /* MOTRASK_SOURCE_... */
    int32_t fileJobSize;            /* MOTRASK_FILE_JOB_HEADER_SIZE + n, for file jobs */
    int32_t shortestPath;           /* 1: the library orders the paths of each layer */
    int32_t dataCoordinatePosition; /* 1 to 9, the reference point after the mirror switches */
    uint32_t window;                /* window that receives the progress messages */
    uint32_t message;               /* their message number (1125) */
} DriverControl;

/* Progress of a job, the first parameter of the message named in its DriverControl. */
#define MOTRASK_PROGRESS_TOTAL 3    /* second parameter: the total units of the job */
#define MOTRASK_PROGRESS_DONE 2     /* second parameter: the units done so far */
#define MOTRASK_PROGRESS_FINISHED 0 /* second parameter: 0 the job ran, 1 it failed or stopped */
#define MOTRASK_PROGRESS_TIME_LEFT                                                                 \
    4 /* second parameter: seconds the machine still needs (serial                                 \
         controllers, about once a second) */

/* The state message of the machine panel and its first parameters. */
#define MOTRASK_STATE_MESSAGE 1126
#define MOTRASK_STATE_RUNNING 2
#define MOTRASK_STATE_DONE 0

/* Kinds of a MachinePointRecord. */
#define MOTRASK_POINT_HOME 0
#define MOTRASK_POINT_ANCHOR 1
#define MOTRASK_POINT_NONE 255

/* One stored machine point: coordinates of X, Y, Z, U, V, W in mm. */
typedef struct MachinePointRecord {
    uint8_t kind; /* MOTRASK_POINT_... */
    uint8_t unused[3];
    int32_t number; /* 0: the current point of that kind */
    double coordinates[6];
} MachinePointRecord;

typedef struct MachinePointTable {
    MachinePointRecord records[10];
} MachinePointTable;

/* QX_SetPos codes: 0 stores the current position as anchor point; 3 to 11 set a new home point
 * from the machine origin, the anchor point, the current position, or one coordinate (X to W)
 * of the current position. */
#define MOTRASK_SETPOS_ANCHOR 0
#define MOTRASK_SETPOS_HOME_ORIGIN 3
#define MOTRASK_SETPOS_HOME_ANCHOR 4
#define MOTRASK_SETPOS_HOME_CURRENT 5
#define MOTRASK_SETPOS_HOME_X 6 /* 6 to 11: X, Y, Z, U, V, W */

/* Axes of QX_SoloAxisMove: 1 to 6 X, Y, Z, U, V, W; 7 the feed axis. */
#define MOTRASK_AXIS_FEED 7

/* Frame trace command bytes of QX_WriteData (data bytes are below 0x80, 7 bits each). */
#define MOTRASK_COMMAND_POWER 0xC0 /* 0x01 p1 (2 bytes), 0x02 p2 (2 bytes), or 0x00 0x00 0x00 */
#define MOTRASK_COMMAND_SPEED 0xC5 /* 0x02 v (5 bytes, um/s), or 0x00 0x00 */
#define MOTRASK_COMMAND_MOVE 0xD2  /* axis (0 X, 1 Y), mode (3 cut, 2 move), distance (5, um) */

/* Results: 1 (non-zero) for success, 0 for a call that was refused. The caller uses them only
 * where the interface says so. */

/* Takes the job (an OutputJob for source 0, a file job of control->fileJobSize bytes for
 * source 1) and runs it: on the machine, or into the .out file for target 2. Returns 0 without
 * posting anything for a null control or job. */
MOTRASK_EXPORT int32_t QX_DataProcess(DriverControl* control, void* job);
/* Sends frame trace command bytes. */
MOTRASK_EXPORT int32_t QX_WriteData(int32_t port, const uint8_t* bytes, int32_t count);
MOTRASK_EXPORT int32_t QX_SoloAxisMove(int32_t axis, double distanceMm, int32_t laserOn,
                                       int32_t power, double speedMmPerS, int32_t port,
                                       int32_t reserved);
MOTRASK_EXPORT int32_t QX_SetPos(int32_t code, int32_t pointNumber, int32_t port, int32_t reserved);
/* Non-zero: the stored points were requested and may be read with QX_GetMachinePosData. */
MOTRASK_EXPORT int32_t QX_LookMachinePos(int32_t port, int32_t reserved);
/* Non-zero: the table is filled. */
MOTRASK_EXPORT int32_t QX_GetMachinePosData(MachinePointTable* table, int32_t* ignored);
MOTRASK_EXPORT int32_t QX_StopNow(void);
MOTRASK_EXPORT int32_t QX_GetDataStatus(void);

/* What the program offers the library: posting a window message to a window id, from any
 * thread; the message is delivered on the receiving window's thread. Returns 0 when no window
 * has that id. */
typedef int32_t (*MotraskPostMessage)(uint32_t window, uint32_t message, int64_t first,
                                      int64_t second);
typedef struct MotraskHost {
    MotraskPostMessage postMessage;
} MotraskHost;

/* Why the last job, jog, point command or frame trace did not complete: copies a zero-terminated
 * UTF-8 sentence naming the file or device and the cause ("cannot write /a/b.out: No space left on
 * device") into `text` (at most `capacity` bytes, cut short when longer) and returns its full
 * length in bytes; 0 (and an empty text) when the last one ran or none was started. Valid once the
 * finishing message was posted. */
MOTRASK_EXPORT int32_t MotraskJobFailure(char* text, int32_t capacity);

/* Feed hold and resume of a job running on a serial controller (GRBL's '!' and '~'); nothing
 * for the simulated machine. Return 1 when a job was running. */
MOTRASK_EXPORT int32_t MotraskPause(void);
MOTRASK_EXPORT int32_t MotraskResume(void);

/* Connects the library to the program's window message registry; a null host disconnects.
 * Without a host the library posts nothing. */
MOTRASK_EXPORT void MotraskConnectHost(const MotraskHost* host);
/* The window (0: none) that receives the state message MOTRASK_STATE_MESSAGE of machine
 * operations (axis moves, frame traces, machine points). */
MOTRASK_EXPORT void MotraskSetStateWindow(uint32_t window);

/* The motion of the machine, for callers that estimate how long a job will take. */
typedef struct MotraskMotion {
    double travelSpeed;       /* mm/s: travels, and the most any axis moves */
    double defaultSpeed;      /* mm/s for layers with speed 0 */
    double defaultDotTime;    /* ms for dots without a dot time */
    double acceleration[3];   /* mm/s^2 of X, Y and the feed axis */
    double junctionDeviation; /* mm: how far a corner taken at speed may deviate */
    int32_t plannerBlocks;    /* moves the planner looks ahead */
    int32_t reserved;         /* 0 */
} MotraskMotion;

/* Fills `motion` with what jobs on `port` run with: the configuration's speeds, dot time,
 * accelerations, junction deviation and planner look-ahead (for a port with a serial controller
 * the configuration's values too, not the controller's own settings). Returns 0 for a null
 * `motion`. */
MOTRASK_EXPORT int32_t MotraskMotionSettings(int32_t port, MotraskMotion* motion);
/* The machine time in seconds of the last job the simulated machine ran (a stopped job: up to
 * the stop), computed from its moves as a controller with the configured motion would take for
 * them. Returns 1 and sets `seconds`; 0 when the last job did not run on the simulated machine
 * (it was written to a file, ran on a serial controller or was refused) or none ran yet. Valid
 * once the finishing message was posted. */
MOTRASK_EXPORT int32_t MotraskMachineTime(double* seconds);

/* The function types, for callers that look the functions up by name. */
typedef int32_t (*QX_DataProcessFunction)(DriverControl*, void*);
typedef int32_t (*QX_WriteDataFunction)(int32_t, const uint8_t*, int32_t);
typedef int32_t (*QX_SoloAxisMoveFunction)(int32_t, double, int32_t, int32_t, double, int32_t,
                                           int32_t);
typedef int32_t (*QX_SetPosFunction)(int32_t, int32_t, int32_t, int32_t);
typedef int32_t (*QX_LookMachinePosFunction)(int32_t, int32_t);
typedef int32_t (*QX_GetMachinePosDataFunction)(MachinePointTable*, int32_t*);
typedef int32_t (*QX_StopNowFunction)(void);
typedef int32_t (*QX_GetDataStatusFunction)(void);
typedef void (*MotraskConnectHostFunction)(const MotraskHost*);
typedef int32_t (*MotraskJobFailureFunction)(char*, int32_t);
typedef void (*MotraskSetStateWindowFunction)(uint32_t);
typedef int32_t (*MotraskMotionSettingsFunction)(int32_t, MotraskMotion*);
typedef int32_t (*MotraskMachineTimeFunction)(double*);

#ifdef __cplusplus
} /* extern "C" */
#define MOTRASK_ASSERT(condition) static_assert(condition, #condition)
#else
#define MOTRASK_ASSERT(condition) _Static_assert(condition, #condition)
#endif

MOTRASK_ASSERT(sizeof(MotraskPointRecord) == 24);
MOTRASK_ASSERT(sizeof(MotraskPathPoint) == 72);
MOTRASK_ASSERT(offsetof(MotraskPathPoint, startAttribute) == 2);
MOTRASK_ASSERT(offsetof(MotraskPathPoint, endAttribute) == 4);
MOTRASK_ASSERT(offsetof(MotraskPathPoint, start) == 8);
MOTRASK_ASSERT(offsetof(MotraskPathPoint, end) == 32);
MOTRASK_ASSERT(offsetof(MotraskPathPoint, prev) == 56);
MOTRASK_ASSERT(offsetof(MotraskPathPoint, next) == 64);
MOTRASK_ASSERT(sizeof(MotraskPath) == 88);
MOTRASK_ASSERT(offsetof(MotraskPath, dot) == 4);
MOTRASK_ASSERT(offsetof(MotraskPath, boxMin) == 8);
MOTRASK_ASSERT(offsetof(MotraskPath, boxMax) == 32);
MOTRASK_ASSERT(offsetof(MotraskPath, points) == 56);
MOTRASK_ASSERT(offsetof(MotraskPath, word) == 64);
MOTRASK_ASSERT(offsetof(MotraskPath, prev) == 72);
MOTRASK_ASSERT(offsetof(MotraskPath, next) == 80);
MOTRASK_ASSERT(sizeof(MotraskPenLayer) == 64);
MOTRASK_ASSERT(offsetof(MotraskPenLayer, orderKey) == 4);
MOTRASK_ASSERT(offsetof(MotraskPenLayer, outputKind) == 8);
MOTRASK_ASSERT(offsetof(MotraskPenLayer, sweepDirection) == 9);
MOTRASK_ASSERT(offsetof(MotraskPenLayer, speed) == 12);
MOTRASK_ASSERT(offsetof(MotraskPenLayer, maxDepth) == 20);
MOTRASK_ASSERT(offsetof(MotraskPenLayer, minDepth) == 22);
MOTRASK_ASSERT(offsetof(MotraskPenLayer, dotTime) == 24);
MOTRASK_ASSERT(offsetof(MotraskPenLayer, state) == 28);
MOTRASK_ASSERT(offsetof(MotraskPenLayer, paths) == 40);
MOTRASK_ASSERT(offsetof(MotraskPenLayer, prev) == 48);
MOTRASK_ASSERT(offsetof(MotraskPenLayer, next) == 56);

MOTRASK_ASSERT(sizeof(OutputJob) == 328);
MOTRASK_ASSERT(offsetof(OutputJob, target) == 4);
MOTRASK_ASSERT(offsetof(OutputJob, fileName) == 8);
MOTRASK_ASSERT(offsetof(OutputJob, reserved56) == 56);
MOTRASK_ASSERT(offsetof(OutputJob, filePath) == 58);
MOTRASK_ASSERT(offsetof(OutputJob, reserved206) == 206);
MOTRASK_ASSERT(offsetof(OutputJob, widthMm) == 208);
MOTRASK_ASSERT(offsetof(OutputJob, heightMm) == 216);
MOTRASK_ASSERT(offsetof(OutputJob, zero224) == 224);
MOTRASK_ASSERT(offsetof(OutputJob, offsetXMm) == 232);
MOTRASK_ASSERT(offsetof(OutputJob, offsetYMm) == 240);
MOTRASK_ASSERT(offsetof(OutputJob, zero248) == 248);
MOTRASK_ASSERT(offsetof(OutputJob, anchorMode) == 256);
MOTRASK_ASSERT(offsetof(OutputJob, port) == 260);
MOTRASK_ASSERT(offsetof(OutputJob, arrayFlag) == 264);
MOTRASK_ASSERT(offsetof(OutputJob, rows) == 268);
MOTRASK_ASSERT(offsetof(OutputJob, columns) == 272);
MOTRASK_ASSERT(offsetof(OutputJob, unused276) == 276);
MOTRASK_ASSERT(offsetof(OutputJob, columnSpacingMm) == 280);
MOTRASK_ASSERT(offsetof(OutputJob, rowSpacingMm) == 288);
MOTRASK_ASSERT(offsetof(OutputJob, feedCount) == 296);
MOTRASK_ASSERT(offsetof(OutputJob, unused300) == 300);
MOTRASK_ASSERT(offsetof(OutputJob, feedLengthMm) == 304);
MOTRASK_ASSERT(offsetof(OutputJob, closureCompensationMm) == 312);
MOTRASK_ASSERT(offsetof(OutputJob, layers) == 320);
MOTRASK_ASSERT(sizeof(((OutputJob*)0)->layers) == 8);
MOTRASK_ASSERT(MOTRASK_FILE_JOB_HEADER_SIZE == sizeof(OutputJob));

MOTRASK_ASSERT(sizeof(DriverControl) == 84);
MOTRASK_ASSERT(offsetof(DriverControl, owner) == 4);
MOTRASK_ASSERT(offsetof(DriverControl, notSet10) == 10);
MOTRASK_ASSERT(offsetof(DriverControl, zero56) == 56);
MOTRASK_ASSERT(offsetof(DriverControl, source) == 60);
MOTRASK_ASSERT(offsetof(DriverControl, fileJobSize) == 64);
MOTRASK_ASSERT(offsetof(DriverControl, shortestPath) == 68);
MOTRASK_ASSERT(offsetof(DriverControl, dataCoordinatePosition) == 72);
MOTRASK_ASSERT(offsetof(DriverControl, window) == 76);
MOTRASK_ASSERT(offsetof(DriverControl, message) == 80);

MOTRASK_ASSERT(sizeof(MachinePointRecord) == 56);
MOTRASK_ASSERT(offsetof(MachinePointRecord, number) == 4);
MOTRASK_ASSERT(offsetof(MachinePointRecord, coordinates) == 8);
MOTRASK_ASSERT(sizeof(MachinePointTable) == 560);

MOTRASK_ASSERT(sizeof(MotraskMotion) == 64);
MOTRASK_ASSERT(offsetof(MotraskMotion, acceleration) == 24);
MOTRASK_ASSERT(offsetof(MotraskMotion, plannerBlocks) == 56);

#undef MOTRASK_ASSERT

#endif /* MOTRASK_H */
