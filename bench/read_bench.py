#!/usr/bin/env python3
"""What `tolvenar-data read` costs on a SWORD Bible module, and that the other commands never
load the SWORD library.

Times `read --bible MODULE` of a few plan days (the output no terminal, as with PAGER=cat)
RUNS times each and prints the medians, beside `read` from the bible program when it is
installed; then lists the shared libraries of tolvenar-data (ldd) and the files today, status,
mark and show open (strace -f -e trace=openat), and says whether libsword is among them.

usage: read_bench.py TOOL DATA_DIR [MODULE] [RUNS]

Prints figures only; nothing here passes or fails.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def timed(argv):
    start = time.perf_counter()
    subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return time.perf_counter() - start


def opened_libsword(argv):
    """Whether the command, and every process it starts, opens a libsword file."""
    if shutil.which("strace") is None:
        return "strace not installed"
    trace = subprocess.run(["strace", "-f", "-e", "trace=openat", *argv],
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                           check=False)
    opens = [line for line in trace.stderr.splitlines() if "openat(" in line]
    sword = [line for line in opens if "libsword" in line]
    return f"{'opens libsword' if sword else 'no libsword'} ({len(opens)} files opened)"


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    tool, data = sys.argv[1], sys.argv[2]
    module = sys.argv[3] if len(sys.argv) > 3 else "engWEB2015eb"
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 30
    helper = os.path.join(os.path.dirname(os.path.abspath(tool)), "tolvenar-sword")
    with tempfile.TemporaryDirectory() as folder:
        for name in ("splift.pas", "readings"):
            shutil.copy(os.path.join(data, name), folder)
        with open(os.path.join(folder, "marker"), "w", encoding="ascii") as marker:
            marker.write(" 99 ")
        # Day 1 and two long days of the whole-Bible plan.
        days = ("1", "100", "366")
        commands = {}
        if os.access(helper, os.X_OK):
            for day in days:
                commands[f"read --bible {module} --day {day}"] = [
                    tool, "read", folder, "--bible", module, "--day", day]
        else:
            print(f"no {helper}: built without the SWORD library")
        if shutil.which("bible"):
            for day in days:
                commands[f"read (bible-kjv) --day {day}"] = [
                    tool, "read", folder, "--bible", "bible-kjv", "--day", day]
        if os.access(helper, os.X_OK):
            commands["tolvenar-sword list"] = [helper, "list"]
        times = {name: [] for name in commands}
        for _ in range(runs):
            for name, argv in commands.items():
                times[name].append(timed(argv))
        print(f"{'command':44} {'median':>10}   ({runs} runs each)")
        for name, samples in times.items():
            print(f"{name:44} {statistics.median(samples) * 1000:8.1f}ms")

        libraries = subprocess.run(["ldd", tool], capture_output=True, text=True, check=False)
        linked = "links libsword" if "libsword" in libraries.stdout else "does not link libsword"
        print(f"\nldd {os.path.basename(tool)}: {linked}")
        for argv in (["today", folder], ["status", folder], ["mark", folder, "99"],
                     ["show", folder]):
            print(f"{' '.join(['tolvenar-data', argv[0]]):44} {opened_libsword([tool, *argv])}")
        if os.access(helper, os.X_OK):
            print(f"{'tolvenar-data read --bible ' + module:44} "
                  f"{opened_libsword([tool, 'read', folder, '--bible', module, '--day', '1'])}")


if __name__ == "__main__":
    main()
