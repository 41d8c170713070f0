#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes a history file as the release before quality flags wrote it: its three tables
exactly as that release created them (no format version), in WAL mode, with real rows: three
days of minute rows (calms without a direction, minutes without a gust), the hour rows summed
from them, and the last two hours of seconds rows (rows with and without a direction).

Usage: previous_history.py FILE END
END: UTC seconds since 1970, a multiple of 3600; the rows lie before it.
"""
import math
import sqlite3
import sys

# The schema of that release, word for word.
SCHEMA = """
CREATE TABLE IF NOT EXISTS seconds(t INTEGER PRIMARY KEY, mean REAL NOT NULL, max REAL NOT NULL,
    min REAL NOT NULL, n INTEGER NOT NULL, dir_sin REAL NOT NULL, dir_cos REAL NOT NULL,
    dir_n INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS minutes(t INTEGER PRIMARY KEY, mean REAL NOT NULL, gust REAL,
    lull REAL, max REAL NOT NULL, min REAL NOT NULL, dir REAL, steadiness REAL,
    n INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS hours(t INTEGER PRIMARY KEY, mean REAL NOT NULL,
    mean_low REAL NOT NULL, mean_high REAL NOT NULL, gust REAL, lull REAL, dir_x REAL NOT NULL,
    dir_y REAL NOT NULL, dir_n INTEGER NOT NULL, minutes INTEGER NOT NULL, n INTEGER NOT NULL);
"""


def speed_at(t):
    # A wind of a few m/s with a daily rhythm and gusts; a calm every 97th minute.
    if (t // 60) % 97 == 0:
        return 0.0
    return round(4.0 + 2.5 * math.sin(t / 5400.0) + 1.5 * math.sin(t / 37.0) ** 2, 3)


def direction_at(t):
    return int(200 + 60 * math.sin(t / 7200.0)) % 360


def main():
    path, end = sys.argv[1], int(sys.argv[2])
    db = sqlite3.connect(path, isolation_level=None)
    db.execute("PRAGMA journal_mode=WAL")
    db.execute("PRAGMA synchronous=NORMAL")
    db.executescript(SCHEMA)
    db.execute("BEGIN")
    # Seconds: the last two hours, five readings each, no direction in a calm.
    for t in range(end - 7200, end):
        speeds = [speed_at(t) * (0.9 + 0.05 * i) for i in range(5)]
        if speeds[0] == 0.0:
            row = (t, 0.0, 0.0, 0.0, 5, 0.0, 0.0, 0)
        else:
            d = math.radians(direction_at(t))
            row = (t, sum(speeds) / 5, max(speeds), min(speeds), 5, 5 * math.sin(d),
                   5 * math.cos(d), 5)
        db.execute("INSERT INTO seconds VALUES(?,?,?,?,?,?,?,?)", row)
    # Minutes: three days, a gap of an hour on the first day.
    hours = {}
    for t in range(end - 3 * 86400, end, 60):
        if end - 3 * 86400 + 7200 <= t < end - 3 * 86400 + 10800:
            continue
        mean = speed_at(t)
        calm = mean == 0.0
        gust = None if calm or (t // 60) % 11 == 0 else round(mean * 1.4, 3)
        lull = None if gust is None else round(mean * 0.6, 3)
        direction = None if calm else float(direction_at(t))
        steadiness = None if calm else 0.93
        row = (t, mean, gust, lull, mean * 1.5, mean * 0.5, direction, steadiness, 300)
        db.execute("INSERT INTO minutes VALUES(?,?,?,?,?,?,?,?,?)", row)
        hours.setdefault(t - t % 3600, []).append(row)
    for h, rows in sorted(hours.items()):
        gusts = [r[2] for r in rows if r[2] is not None]
        lulls = [r[3] for r in rows if r[3] is not None]
        dirs = [r[6] for r in rows if r[6] is not None]
        db.execute("INSERT INTO hours VALUES(?,?,?,?,?,?,?,?,?,?,?)",
                   (h, sum(r[1] for r in rows) / len(rows), min(r[1] for r in rows),
                    max(r[1] for r in rows), max(gusts) if gusts else None,
                    min(lulls) if lulls else None,
                    sum(math.sin(math.radians(d)) for d in dirs),
                    sum(math.cos(math.radians(d)) for d in dirs), len(dirs), len(rows),
                    sum(r[8] for r in rows)))
    db.execute("COMMIT")
    db.close()


if __name__ == "__main__":
    main()
