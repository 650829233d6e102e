#!/usr/bin/env python3
"""The simulated machine's time for a job against the GRBL 1.1 firmware's own, side by side.

For each job the script has an .out file (outlines: a drawing processed by brenvox-cli, and
circles; sweeps and dots: G-code generated here in the form the driver library writes it), and
prints

  - the estimate of brenvox-cli `process --out` (outlines only: the estimator reads output
    layers, not files),
  - the machine time of the driver library's simulated machine (brenvox-cli `send`),
  - the time the firmware's host simulator (grbl_sim.exe, built into the build folder from
    ../shared/grbl-sim) takes to run the file, streamed to it by the library's serial link
    (bench_firmware_time), measured in its simulated clock from the start of the first move to
    the end of the last one,

with the firmware set to the same motion as the library's configuration ($110-$112 the travel
speed, $120-$122 the acceleration, $11 the junction deviation).

Usage: scripts/machine-time-vs-grbl.py [BUILD_DIR]   (default build/release)
"""

import json
import math
import os
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = Path(sys.argv[1]).resolve() if len(sys.argv) > 1 else ROOT / "build" / "release"
CLI = BUILD / "bin" / "brenvox-cli"
FIRMWARE = BUILD / "grbl-sim" / "grbl_sim.exe"
FIRMWARE_TIME = BUILD / "bin" / "bench_firmware_time"  # runs files on it (bench/)
TRAVEL, ACCELERATION, DEVIATION = 100.0, 1000.0, 0.01  # the library's defaults


def cli(*arguments, home):
    config = home / "Motrask.conf"
    config.write_text(f"travelSpeed = {TRAVEL}\nacceleration = {ACCELERATION}\n"
                      f"junctionDeviation = {DEVIATION}\n")
    environment = dict(os.environ, BRENVOX_HOME=str(home), QT_QPA_PLATFORM="offscreen",
                       MOTRASK_CONFIG=str(config))
    done = subprocess.run([str(CLI), *arguments], capture_output=True, text=True, env=environment)
    if done.returncode != 0:
        raise RuntimeError(f"brenvox-cli {' '.join(arguments)}: {done.stderr.strip()}")
    return json.loads(done.stdout)


def header():
    return ["; Motrask .out 1 spindle-max=1000 feed-axis=Y anchor=stored",
            "; GRBL 1.1 in laser mode ($32=1), millimetres", "G21", "G90", "G54", "M5",
            "G0X0Y0", "M4S0"]


def footer():
    return ["M5", "G0X0Y0"]


def mm(value):
    return f"{round(value, 3):g}"


def sweep_gcode(lines, length, pitch, speed, ramp_pieces=32):
    """Scan lines both ways; every other one ramped in pieces of its power."""
    out = header()
    feed = f"F{mm(speed * 60)}"
    for i in range(lines):
        y = -i * pitch
        start, end = (length, 0.0) if i % 2 else (0.0, length)
        out.append(f"G0X{mm(start)}Y{mm(y)}")
        pieces = ramp_pieces if i % 2 else 1
        for k in range(1, pieces + 1):
            x = start + (end - start) * k / pieces
            s = 100 + round(500 * (k - 0.5) / pieces) if pieces > 1 else 600
            out.append(f"G1X{mm(x)}S{s}{feed if k == 1 else ''}")
    return out + footer()


def circles_gcode(count, corners, speed, radius=25.0):
    """Circles in a row, each cut along its corners."""
    out = header()
    feed = f"F{mm(speed * 60)}"
    for c in range(count):
        cx = (2 * radius + 5) * c
        points = [(cx + radius * math.cos(2 * math.pi * k / corners),
                   -radius * math.sin(2 * math.pi * k / corners)) for k in range(corners + 1)]
        out.append(f"G0X{mm(points[0][0])}Y{mm(points[0][1])}")
        for k, (x, y) in enumerate(points[1:]):
            out.append(f"G1X{mm(x)}Y{mm(y)}S600{feed if k == 0 else ''}")
    return out + footer()


def dots_gcode(side, pitch, dwell_ms):
    # A feed rate first: the firmware refuses G1 (the dots' motion mode) before one is set.
    out = header() + ["F1200"]
    for i in range(side * side):
        out.append(f"G0X{mm(i % side * pitch)}Y{mm(-(i // side) * pitch)}")
        out += ["G1M3S600", f"G4P{mm(dwell_ms / 1000.0)}", "M4S0"]
    return out + footer()


def main():
    if not FIRMWARE.exists() or not FIRMWARE_TIME.exists():
        sys.exit(f"no firmware simulator at {FIRMWARE} or no {FIRMWARE_TIME} (a build with "
                 "BRENVOX_BENCH=ON and ../shared/grbl-sim)")
    with tempfile.TemporaryDirectory() as work:
        work = Path(work)
        jobs = []
        for name, drawing in [("outlines: house", ROOT / "samples" / "house.plt")]:
            out = work / (drawing.stem + ".out")
            report = cli("process", str(drawing), "--plot-resolution", "1016", "--out", str(out),
                         home=work)
            jobs.append((name, out, report.get("estimateSeconds")))
        # The firmware's serial line is relayed one byte at a time and takes some 25 to 100 lines
        # a second: every line here lasts 60 ms or more, so that the firmware's planner is never
        # starved and its time is the planner's, not the relay's.
        for name, lines in [("outlines: 6 circles of 72 stretches", circles_gcode(6, 72, 30)),
                            ("sweeps: 60 lines of 40 mm, ramps in 4 pieces",
                             sweep_gcode(60, 40, 0.2, 100, 4)),
                            ("dots: 10 x 10, 10 mm apart, 200 ms", dots_gcode(10, 10.0, 200))]:
            out = work / (name.split(":")[0] + str(len(jobs)) + ".out")
            out.write_text("\n".join(lines) + "\n")
            jobs.append((name, out, None))
        # The firmware runs in about real time, one file after the other.
        done = subprocess.run([str(FIRMWARE_TIME), str(TRAVEL), str(ACCELERATION), str(DEVIATION),
                               *[str(out) for _, out, _ in jobs]], capture_output=True, text=True)
        if done.returncode != 0:
            sys.exit(f"the firmware did not run every file: {done.stderr.strip()}")
        firmware = dict(line.rsplit(" ", 1) for line in done.stdout.splitlines())
        print(f"{'job':44} {'estimate':>9} {'simulated':>10} {'firmware':>9} {'sim/fw':>7}")
        for name, out, estimate in jobs:
            simulated = cli("send", str(out), "--port", "3", home=work)["machineSeconds"]
            seconds = float(firmware[str(out)])
            shown = f"{estimate:9.2f}" if estimate is not None else f"{'-':>9}"
            print(f"{name:44} {shown} {simulated:10.2f} {seconds:9.2f} "
                  f"{(simulated / seconds - 1) * 100:+6.1f}%")


if __name__ == "__main__":
    main()
