#!/usr/bin/env python3
"""What `tolvenar-data today` costs at every login, against `cat` of the three files it reads:
both run RUNS times, in turn, on a reading folder made from the sample data; the median of
each and their ratio are printed. Then the same in a home folder used as the reading folder:
200,000 other entries and no marker yet (the state before the first mark), RUNS/10 times.

usage: today_bench.py TOOL DATA_DIR [RUNS]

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
    subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    tool, data = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 200
    measure(tool, data, runs, extra_entries=0, marker=" 99 ")
    measure(tool, data, max(5, runs // 10), extra_entries=200_000, marker=None)


def measure(tool, data, runs, extra_entries, marker):
    with tempfile.TemporaryDirectory() as folder:
        for name in ("splift.pas", "readings"):
            shutil.copy(os.path.join(data, name), folder)
        names = ["splift.pas", "readings"]
        if marker is not None:
            with open(os.path.join(folder, "marker"), "w", encoding="ascii") as file:
                file.write(marker)
            names.append("marker")
        for n in range(extra_entries):
            open(os.path.join(folder, f"entry{n:06}"), "w", encoding="ascii").close()
        files = [os.path.join(folder, name) for name in names]
        commands = {
            f"cat of the {len(files)} files": ["cat", *files],
            "tolvenar-data today": [tool, "today", folder],
            "tolvenar-data today --text": [tool, "today", folder, "--text"],
        }
        times = {name: [] for name in commands}
        for _ in range(runs):
            for name, argv in commands.items():
                times[name].append(timed(argv))
    base = statistics.median(next(iter(times.values())))
    where = f"{extra_entries} other entries, no marker" if extra_entries else "the sample data"
    print(f"{'command':30} {'median':>10} {'vs cat':>8}   ({runs} runs each, {where})")
    for name, samples in times.items():
        median = statistics.median(samples)
        print(f"{name:30} {median * 1000:8.2f}ms {median / base:7.1f}x")


if __name__ == "__main__":
    main()
