#!/usr/bin/env python3
"""Peak memory and output per day step of the program, side by side with a bare ncursesw
program, each run on its own 80x25 pseudo-terminal (xterm-256color, UTF-8).

usage: pty_bench.py PROGRAM DATA_DIR BARE_PROGRAM [STEPS]

Prints figures only; nothing here passes or fails.
"""
import fcntl
import os
import select
import struct
import sys
import termios
import time

RIGHT = b"\x1bOC"  # xterm in keypad mode
ESC = b"\x1b"


def drain(fd, quiet):
    """Reads until nothing has come for `quiet` seconds; returns the byte count."""
    total = 0
    while True:
        ready, _, _ = select.select([fd], [], [], quiet)
        if not ready:
            return total
        try:
            data = os.read(fd, 65536)
        except OSError:
            return total
        if not data:
            return total
        total += len(data)


def run(argv, cwd, steps):
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    pid = os.fork()
    if pid == 0:
        os.close(master)
        os.setsid()
        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
        for fd in (0, 1, 2):
            os.dup2(slave, fd)
        os.chdir(cwd)
        env = {k: v for k, v in os.environ.items() if k not in ("COLUMNS", "LINES")}
        env.update(TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        os.execve(argv[0], argv, env)
    os.close(slave)
    start = drain(master, 1.0)  # past the title pause
    per_step = []
    for _ in range(steps):
        os.write(master, RIGHT)
        per_step.append(drain(master, 0.3))
    # The high-water mark of the program's own memory (the fork's copy of this script before the
    # exec does not count, as it would in the rusage of the child).
    peak_kb = 0
    with open(f"/proc/{pid}/status") as status_file:
        for line in status_file:
            if line.startswith("VmHWM:"):
                peak_kb = int(line.split()[1])
    os.write(master, ESC)
    drain(master, 0.5)
    _, status = os.waitpid(pid, 0)
    os.close(master)
    return start, per_step, peak_kb, status


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    program, data_dir, bare = (os.path.abspath(a) for a in sys.argv[1:4])
    steps = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    rows = []
    for name, argv in (("tolvenar", [program]), ("bare ncursesw", [bare])):
        start, per_step, peak_kb, status = run(argv, data_dir, steps)
        later = per_step[1:] or per_step
        rows.append((name, peak_kb))
        print(f"{name:14} peak RSS {peak_kb / 1024:5.2f} MB  start-up {start:5d} bytes  "
              f"first step {per_step[0]:5d} bytes  later steps {min(later)}-{max(later)} bytes"
              f"  (exit {os.waitstatus_to_exitcode(status)})")
    print(f"peak RSS ratio tolvenar / bare: {rows[0][1] / rows[1][1]:.2f}")


if __name__ == "__main__":
    main()
