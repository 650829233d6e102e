#!/usr/bin/env python3
"""The simulated machine's time for a job against the GRBL 1.1 firmware's own, side by side.

For each job the script has an .out file (outlines: a drawing processed by brenvox-cli, and
circles; sweeps and dots: G-code generated here in the form the driver library writes it), and
prints

  - the estimate of brenvox-cli `process --out` (outlines only: the estimator reads output
    layers, not files),
  - the machine time of the driver library's simulated machine (brenvox-cli `send`),
  - the time the firmware's host simulator (grbl_sim.exe, built into the build folder from
    ../shared/grbl-sim) takes to run the file, measured in its simulated clock from the start of
    the first block to the end of the last one,

with the firmware set to the same motion as the library's configuration ($110-$112 the travel
speed, $120-$122 the acceleration, $11 the junction deviation).

Usage: scripts/machine-time-vs-grbl.py [BUILD_DIR]   (default build/release)
"""

import fcntl
import json
import math
import os
import select
import subprocess
import sys
import tempfile
import termios
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = Path(sys.argv[1]).resolve() if len(sys.argv) > 1 else ROOT / "build" / "release"
CLI = BUILD / "bin" / "brenvox-cli"
FIRMWARE = BUILD / "grbl-sim" / "grbl_sim.exe"
TRAVEL, ACCELERATION, DEVIATION = 100.0, 1000.0, 0.01  # the library's defaults
TIME_FACTOR = float(os.environ.get("GRBL_TIME_FACTOR", "10"))  # the firmware's clock speed-up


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


def sweep_gcode(lines, length, pitch, speed):
    """Scan lines both ways; every other one ramped in 32 pieces of its power."""
    out = header()
    feed = f"F{mm(speed * 60)}"
    for i in range(lines):
        y = -i * pitch
        start, end = (length, 0.0) if i % 2 else (0.0, length)
        out.append(f"G0X{mm(start)}Y{mm(y)}")
        pieces = 32 if i % 2 else 1
        for k in range(1, pieces + 1):
            x = start + (end - start) * k / pieces
            s = 100 + round(500 * (k - 0.5) / pieces) if pieces > 1 else 600
            out.append(f"G1X{mm(x)}S{s}{feed if k == 1 else ''}")
    return out + footer()


def circles_gcode(count, corners, speed):
    """Circles of 5 mm radius in a row, each cut along its corners."""
    out = header()
    feed = f"F{mm(speed * 60)}"
    for c in range(count):
        cx = 12.0 * c
        points = [(cx + 5 * math.cos(2 * math.pi * k / corners),
                   -5 * math.sin(2 * math.pi * k / corners)) for k in range(corners + 1)]
        out.append(f"G0X{mm(points[0][0])}Y{mm(points[0][1])}")
        for k, (x, y) in enumerate(points[1:]):
            out.append(f"G1X{mm(x)}Y{mm(y)}S600{feed if k == 0 else ''}")
    return out + footer()


def dots_gcode(side, pitch, dwell_ms):
    out = header()
    for i in range(side * side):
        out.append(f"G0X{mm(i % side * pitch)}Y{mm(-(i // side) * pitch)}")
        out += ["G1M3S600", f"G4P{mm(dwell_ms / 1000.0)}", "M4S0"]
    return out + footer()


def firmware_seconds(out_file, folder):
    """Runs the file on the firmware: the bytes go in one at a time, each once the firmware has
    read the one before (it reads through stdio, which would otherwise hold bytes back), and the
    input stays open until the firmware has answered the last line, so that it never sees the
    end of its input in the middle of a job."""
    settings = ["$32=1", "$30=1000", "$100=250", "$101=250", "$102=250"]
    settings += [f"${n}={TRAVEL * 60:g}" for n in (110, 111, 112)]
    settings += [f"${n}={ACCELERATION:g}" for n in (120, 121, 122)]
    settings += [f"$11={DEVIATION:g}"]
    text = "\n".join(settings + Path(out_file).read_text().splitlines() + ["G4P0", "$I"]) + "\n"
    steps = folder / "steps.txt"
    # Its answers through a terminal, which its C library flushes line by line (a pipe would hold
    # them back); its own records of the blocks go nowhere but the step file.
    master, slave = os.openpty()
    # The step record at every millisecond of motion: its first line is the first block's start.
    firmware = subprocess.Popen([str(FIRMWARE), "-n", "-t", str(TIME_FACTOR), "-s", str(steps),
                                 "-r", "0.001", "-b", "/dev/null"],
                                stdin=subprocess.PIPE, stdout=slave, cwd=folder)
    os.close(slave)
    os.set_blocking(master, False)
    answers = b""

    def take_answers():
        nonlocal answers
        try:
            while True:
                chunk = os.read(master, 4096)
                if not chunk:
                    break
                answers += chunk
        except (BlockingIOError, OSError):
            pass

    unread = bytearray(4)
    for byte in text.encode():
        firmware.stdin.write(bytes([byte]))
        firmware.stdin.flush()
        while True:
            fcntl.ioctl(firmware.stdin.fileno(), termios.FIONREAD, unread)
            if int.from_bytes(unread, "little") == 0:
                break
            take_answers()
            time.sleep(0.0002)
    deadline = time.time() + 600
    while b"[VER:" not in answers and time.time() < deadline:
        select.select([master], [], [], 0.5)
        take_answers()
    firmware.stdin.close()  # the end of its input: it stops, writing its step file out
    firmware.wait(timeout=60)
    os.close(master)
    refused = [line for line in answers.decode(errors="replace").splitlines()
               if line.startswith("error:") and line.strip() != "error:7"]  # 7: a fresh EEPROM
    if refused:
        raise RuntimeError(f"the firmware refused lines of {out_file}: {refused}")
    # The last line is the position as the firmware stopped; the one before it was written as
    # its last block ended.
    times = [float(line.split()[0]) for line in steps.read_text().splitlines()
             if line.strip() and not line.startswith("#")]
    return times[-2] - times[0]


def main():
    if not FIRMWARE.exists():
        sys.exit(f"no firmware simulator at {FIRMWARE} (build the grbl_sim target)")
    with tempfile.TemporaryDirectory() as work:
        work = Path(work)
        jobs = []
        for name, drawing in [("outlines: house", ROOT / "samples" / "house.plt")]:
            out = work / (drawing.stem + ".out")
            report = cli("process", str(drawing), "--plot-resolution", "1016", "--out", str(out),
                         home=work)
            jobs.append((name, out, report.get("estimateSeconds")))
        for name, lines in [("outlines: 12 circles of 72 stretches", circles_gcode(12, 72, 30)),
                            ("sweeps: 60 lines of 40 mm at 150 mm/s", sweep_gcode(60, 40, 0.2, 150)),
                            ("sweeps: 200 lines of 1.5 mm at 200 mm/s",
                             sweep_gcode(200, 1.5, 0.1, 200)),
                            ("dots: 15 x 15, 2 mm apart, 20 ms", dots_gcode(15, 2.0, 20))]:
            out = work / (name.split(":")[0] + str(len(jobs)) + ".out")
            out.write_text("\n".join(lines) + "\n")
            jobs.append((name, out, None))
        print(f"{'job':44} {'estimate':>9} {'simulated':>10} {'firmware':>9} {'sim/fw':>7}")
        for name, out, estimate in jobs:
            simulated = cli("send", str(out), "--port", "3", home=work)["machineSeconds"]
            folder = work / ("fw-" + out.stem)
            folder.mkdir()
            firmware = firmware_seconds(out, folder)
            shown = f"{estimate:9.2f}" if estimate is not None else f"{'-':>9}"
            print(f"{name:44} {shown} {simulated:10.2f} {firmware:9.2f} "
                  f"{(simulated / firmware - 1) * 100:+6.1f}%")


if __name__ == "__main__":
    main()
