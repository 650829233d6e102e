#!/usr/bin/python3
"""Reads a .out file with the G-code module of bCNC (Debian package bcnc) and prints, as JSON,
every motion bCNC computed for it together with the laser state, and every rule of GRBL 1.1's
dialect and laser mode ($32=1) that a line breaks.

Laser mode: the laser fires only in G1/G2/G3 motion mode, never in G0 (not even during a dwell);
M4 scales the power with the speed and is off while standing, so only M3 fires during a dwell;
S0 is off. A G92 offset set by a job must be cleared (G92.1) before its end, or it outlives the
job and displaces the next one.

Usage: bcnc_check.py FILE.out
"""
import contextlib
import json
import os
import re
import sys

BCNC = "/usr/share/bcnc/bCNC"
sys.path.insert(0, BCNC)
sys.path.insert(0, os.path.join(BCNC, "lib"))
with contextlib.redirect_stdout(sys.stderr):  # bCNC announces its configuration on import
    import CNC  # noqa: E402  bCNC's G-code parser

# A word as GRBL takes it: a letter and a decimal number, no exponent, no expression.
WORD = re.compile(r"^([A-Z])([+-]?(\d+(\.\d*)?|\.\d+))$")
# The letters GRBL 1.1 knows (any other is its error 20) and the codes a laser job may use.
LETTERS = set("FGIJKLMNPRSTXYZ")
G_CODES = {0, 1, 4, 21, 54, 90, 91, 92, 92.1}
M_CODES = {2, 3, 4, 5}
MAX_LINE = 80  # GRBL's line buffer


def main(path):
    cnc = CNC.CNC()
    cnc.initPath()
    errors = []
    moves = []
    dwells = []
    laser = "off"
    s = 0.0
    motion = 0  # GRBL starts in G0
    g92 = None  # the line that set a G92 offset still in effect
    for number, raw in enumerate(open(path, encoding="ascii"), 1):
        line = raw.rstrip("\n")
        if len(line) > MAX_LINE:
            errors.append("%d: longer than %d characters" % (number, MAX_LINE))
        compiled = CNC.CNC.compileLine(line)
        if compiled is None:
            continue
        if not isinstance(compiled, str):
            errors.append("%d: not plain words: %r" % (number, line))
            continue
        words = CNC.CNC.breakLine(compiled)
        motion_words = 0
        dwell = None
        for word in words:
            match = WORD.match(word.upper())
            if not match or match.group(1) not in LETTERS:
                errors.append("%d: bad word %r" % (number, word))
                continue
            letter, value = match.group(1), float(match.group(2))
            if letter == "G":
                if value not in G_CODES:
                    errors.append("%d: G%g is not used by GRBL laser jobs" % (number, value))
                if value in (0, 1, 2, 3):
                    motion_words += 1
                    motion = int(value)
                if value == 4:
                    dwell = 0.0
                if value == 92:
                    g92 = number
                if value == 92.1:
                    g92 = None
            elif letter == "M":
                if value not in M_CODES:
                    errors.append("%d: M%g is not used by GRBL laser jobs" % (number, value))
                laser = {3: "constant", 4: "dynamic", 5: "off", 2: "off"}.get(int(value), laser)
            elif letter == "S":
                s = value
            elif letter == "P" and dwell is not None:
                dwell = value
        if motion_words > 1:
            errors.append("%d: two motion words" % number)
        cnc.motionStart(words)
        path_points = cnc.motionPath()
        if path_points and cnc.gcode in (0, 1):
            fires = cnc.gcode in (1, 2, 3) and laser != "off" and s > 0
            moves.append({"g": cnc.gcode, "from": list(path_points[0][:2]),
                          "to": list(path_points[-1][:2]), "s": s, "laser": laser,
                          "feed": cnc.feed, "fires": fires})
        if dwell is not None:
            fires = motion in (1, 2, 3) and laser == "constant" and s > 0
            dwells.append({"at": [cnc.x, cnc.y], "seconds": dwell, "s": s, "laser": laser,
                           "motion": motion, "fires": fires})
        cnc.motionEnd()
    if g92 is not None:
        errors.append("%d: the G92 offset set here is still in effect at the end" % g92)
    print(json.dumps({"errors": errors, "moves": moves, "dwells": dwells}))


if __name__ == "__main__":
    main(sys.argv[1])
