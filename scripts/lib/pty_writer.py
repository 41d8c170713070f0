#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A board on a pseudo-terminal for measuring the receiver: valid instrument lines at a fixed
rate, framed one of several ways.

    pty_writer.py LINK RATE FRAMING

LINK becomes a symlink to the device; RATE is lines a second; FRAMING is one of
  lines             one line with its CR LF a write (what a board does)
  no-line-ends      one line without CR LF a write
  no-line-ends-600  the same bytes as no-line-ends, in writes of 600 bytes
  mid-line          lines with CR LF, every write ending 5 bytes into the next line
Runs until stopped (SIGTERM); prints the lines and bytes written when it stops."""
import os
import random
import signal
import sys
import time
import tty


def line(rng):
    period = rng.randint(800, 1600)
    vane = rng.randint(0, 1023)
    return b"%d,%d,110,%d" % (period, vane, period + vane + 110 + 132)


def main():
    link, rate, framing = sys.argv[1], float(sys.argv[2]), sys.argv[3]
    if framing not in ("lines", "no-line-ends", "no-line-ends-600", "mid-line"):
        sys.exit("pty_writer: unknown framing " + framing)
    master, slave = os.openpty()
    tty.setraw(master)
    tty.setraw(slave)
    if os.path.lexists(link):
        os.remove(link)
    os.symlink(os.ttyname(slave), link)
    stopped = []
    signal.signal(signal.SIGTERM, lambda *_: stopped.append(True))

    rng = random.Random(7)
    lines = written = 0
    pending = b""
    step = 1.0 / rate
    due = time.monotonic()
    while not stopped:
        delay = due - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        due += step
        if time.monotonic() - due > 1.0:
            due = time.monotonic()  # fell behind (the host did not read): no burst
        text = line(rng)
        lines += 1
        if framing == "lines":
            out = text + b"\r\n"
        elif framing == "no-line-ends":
            out = text
        elif framing == "no-line-ends-600":
            pending += text
            out, pending = (pending[:600], pending[600:]) if len(pending) >= 600 else (b"", pending)
        else:  # mid-line
            out = pending + text[:5]
            pending = text[5:] + b"\r\n"
        if out:
            try:
                written += os.write(master, out)
            except InterruptedError:
                pass
    os.remove(link)
    print("%d lines, %d bytes written" % (lines, written))


if __name__ == "__main__":
    main()
