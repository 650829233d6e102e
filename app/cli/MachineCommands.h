// The machine commands: process a drawing into an .out file, send an .out file, trace the frame.
#pragma once

#include "OpenFlags.h"

#include <span>
#include <string>

namespace brenvox::cli {

// The layout options of the engraving output dialog, as typed (each text is read as the dialog
// reads it): "[--rows N] [--columns N] [--row-spacing MM] [--column-spacing MM] [--feed-count N]
// [--feed-length MM] [--closure MM] [--port N]". Options not given keep the dialog's opening
// values: one row and column, spacings of the drawing's size + 1 mm, the feed length of rows x
// row spacing, closure compensation and port from InterfaceMsg.
std::string_view layoutFlagsUsage();

// The process verb: with --out, runProcessToOut; otherwise the output JSON of runProcess.
ExitStatus runProcessVerb(std::span<const std::string> arguments, std::string& error);

// `process FILE [open flags] [processing options] [layout flags] [--anchor-current]
// --out OUT.out`: the data processing of the engraving output dialog (ProcessCommand.h), then
// "开始输出" into a file: the job filled from the layout flags, target 2, the anchor mode of
// "当前点为定位点" (--anchor-current, else InterfaceMsg's anchorAtCurrentPoint), handed to the
// driver library; waits for the library to finish and prints {"file", "total", "progress",
// "status", "estimateSeconds"}, the last the estimated machine time of the job when it runs on
// the machine (JobTimeEstimate.h). Fails when the drawing gives no output or the library does
// not complete the job.
ExitStatus runProcessToOut(std::span<const std::string> arguments, std::string& error);

// `send OUT.out [--port N]`: the file job of the .out file to the driver library (sending from a
// file); waits for the library to finish and prints the progress as process does, with
// "machineSeconds", the machine time the simulated machine took, instead of the estimate.
ExitStatus runSend(std::span<const std::string> arguments, std::string& error);

// `frame FILE [open flags] [layout flags]`: the frame trace of the drawing's job (its size as the
// dialog takes it when it opens) with the frame settings of InterfaceMsg; prints {"width",
// "height", "port"}. Ports 1 and 2 are refused with "Port Number is error".
ExitStatus runFrame(std::span<const std::string> arguments, std::string& error);

} // namespace brenvox::cli
