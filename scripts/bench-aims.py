#!/usr/bin/env python3
"""The list of aims at the end of `make bench`.

Reads each program's output (LOG_FOLDER/PROGRAM.txt, in the order given) and
prints every line that states an aim or a short set-up, with its verdict:
"met" or "missed" where the line says so; where it gives the figure and the
aim ("0.16 (aim at most 1.5)", "12.3 ms (aim under 50)", "(aim at most 2)
a / b = 1.2") the verdict is read from the two numbers and marked "met*" or "missed*"; "-" where neither can
be read. A benchmark that ended with an error (measured nothing) is listed as
"not measured".
Usage: bench-aims.py LOG_FOLDER PROGRAM ...
"""
import os
import re
import sys

ANSI = re.compile(r"\x1b\[[0-9;]*m")
# The figure read is the one just before the aim: a decimal number or one
# with its unit ("0.16", "5.82x", "12 ms", "37.2 frames a second"); a bare
# integer is a count or an index, not the figure.
UNIT = r"(?:x real time|frames a second|GiB/s|MB/s|ms|us|ns|s|x|%)"
FIGURE = r"(?<![0-9.,])(-?[0-9][0-9,]*\.[0-9]+\s*" + UNIT + r"?|-?[0-9][0-9,]*\s*" + UNIT + r")"
AIM = r"\s*\((?:[^()]*;\s*)?(?:the )?aims?:?\s*(at most|under|below|at least|over|above)\s*(-?[0-9][0-9,]*(?:\.[0-9]+)?)"
READ = re.compile(FIGURE + AIM)
# "what (CPU ms; aim at most 1.5)   a / b = ratio": the ratio after the aim.
RATIO_AFTER = re.compile(r"\((?:[^()]*;\s*)?aims?:?\s*(at most|under|below|at least|over|above)\s*(-?[0-9][0-9,]*(?:\.[0-9]+)?)\)\s+[^()]*=\s*(-?[0-9][0-9,]*(?:\.[0-9]+)?)\s*$")
# Asides in brackets other than the aim's, dropped before the figure is read.
ASIDE = re.compile(r"\((?![^()]*\baims?\b)[^()]*\)\s*")


def number(text):
    return float(re.match(r"-?[0-9][0-9,]*(?:\.[0-9]+)?", text).group(0).replace(",", ""))


def verdict(line):
    lower = line.lower()
    if "SET-UP SHORT" in line:
        return "SET-UP SHORT"
    if re.search(r"\b(missed|misses|not met|unmet)\b", lower):
        return "missed"
    if re.search(r"\bmet\b", lower):
        return "met"
    m = READ.search(ASIDE.sub("", line))
    after = RATIO_AFTER.search(line)
    if m or after:
        if m:
            figure, how, aim = number(m.group(1)), m.group(2), number(m.group(3))
        else:
            figure, how, aim = number(after.group(3)), after.group(1), number(after.group(2))
        low = how in ("at most", "under", "below")
        ok = (figure <= aim) if how == "at most" else (figure < aim) if low else (figure >= aim if how == "at least" else figure > aim)
        return "met*" if ok else "missed*"
    return "-"


def main():
    folder, programs = sys.argv[1], sys.argv[2:]
    counts = {}
    for program in programs:
        path = os.path.join(folder, program + ".txt")
        if not os.path.exists(path):
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = [ANSI.sub("", raw).strip() for raw in f]
        for line in lines:
            if line.startswith(("measures", "bench: set-up short")):
                continue
            if "ERROR OCCURRED" in line:
                v = "not measured"
            elif re.search(r"\baims?\b", line, re.IGNORECASE) or "SET-UP SHORT" in line:
                v = verdict(line)
            else:
                continue
            counts[v] = counts.get(v, 0) + 1
            name = program[len("bench_"):] if program.startswith("bench_") else program
            print(f"{v:<14} {name:<24} {line}")
    order = ["met", "met*", "missed", "missed*", "-", "not measured", "SET-UP SHORT"]
    print("aims: " + ", ".join(f"{counts.get(k, 0)} {k}" for k in order))
    print("(* read from the figure next to the aim; - no figure to read on the line)")


if __name__ == "__main__":
    main()
