#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes a history file as the release with quality flags (format 1) wrote it: its tables
exactly as that release created them, user_version 1, in WAL mode, with real rows: two days of
minute rows with their counts and their sums in m/s (floating point), the hour rows summed from
them, and the last hour of seconds rows with their flags.

Usage: format1_history.py FILE END
END: UTC seconds since 1970, a multiple of 3600; the rows lie before it.
"""
import math
import sqlite3
import sys

# The schema of that release, word for word.
SCHEMA = """
CREATE TABLE seconds(t INTEGER PRIMARY KEY, mean REAL NOT NULL, max REAL NOT NULL,
    min REAL NOT NULL, n INTEGER NOT NULL, dir_sin REAL NOT NULL, dir_cos REAL NOT NULL,
    dir_n INTEGER NOT NULL, qc_speed INTEGER NOT NULL DEFAULT 2,
    qc_direction INTEGER NOT NULL DEFAULT 2, qc_reasons INTEGER NOT NULL DEFAULT 0,
    failed_n INTEGER NOT NULL DEFAULT 0);
CREATE TABLE minutes(t INTEGER PRIMARY KEY, mean REAL NOT NULL, gust REAL,
    lull REAL, max REAL NOT NULL, min REAL NOT NULL, dir REAL, steadiness REAL,
    n INTEGER NOT NULL, suspect_seconds INTEGER NOT NULL DEFAULT 0,
    failed_seconds INTEGER NOT NULL DEFAULT 0, good_seconds INTEGER, sum_speed REAL,
    sum_speed2 REAL, sum_speed3 REAL);
CREATE TABLE hours(t INTEGER PRIMARY KEY, mean REAL NOT NULL,
    mean_low REAL NOT NULL, mean_high REAL NOT NULL, gust REAL, lull REAL, dir_x REAL NOT NULL,
    dir_y REAL NOT NULL, dir_n INTEGER NOT NULL, minutes INTEGER NOT NULL, n INTEGER NOT NULL,
    suspect_seconds INTEGER NOT NULL DEFAULT 0, failed_seconds INTEGER NOT NULL DEFAULT 0,
    good_seconds INTEGER, sum_speed REAL, sum_speed2 REAL, sum_speed3 REAL);
"""


def speed_at(t):
    return 4.0 + 2.5 * math.sin(t / 5400.0) + 1.5 * math.sin(t / 37.0) ** 2


def main():
    path, end = sys.argv[1], int(sys.argv[2])
    db = sqlite3.connect(path, isolation_level=None)
    db.execute("PRAGMA journal_mode=WAL")
    db.execute("PRAGMA synchronous=NORMAL")
    db.executescript(SCHEMA)
    db.execute("PRAGMA user_version=1")
    db.execute("BEGIN")
    for t in range(end - 3600, end):
        v = speed_at(t)
        d = math.radians(200 + 60 * math.sin(t / 7200.0))
        db.execute("INSERT INTO seconds VALUES(?,?,?,?,?,?,?,?,?,?,?,?)",
                   (t, v, v * 1.1, v * 0.9, 5, 5 * math.sin(d), 5 * math.cos(d), 5,
                    1, 1 if t % 7 else 3, 0, 0))
    hours = {}
    for m in range(end - 2 * 86400, end, 60):
        speeds = [speed_at(t) for t in range(m, m + 60)]
        s1, s2, s3 = sum(speeds), sum(v * v for v in speeds), sum(v ** 3 for v in speeds)
        mean = s1 / 60
        suspect = sum(1 for t in range(m, m + 60) if t % 7 == 0)
        db.execute("INSERT INTO minutes VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                   (m, mean, max(speeds) * 1.05, min(speeds) * 0.95, max(speeds) * 1.1,
                    min(speeds) * 0.9, 215.0, 0.93, 300, suspect, 0, 60, s1, s2, s3))
        h = hours.setdefault(m - m % 3600, [0.0, 0, 0, 0.0, 0.0, 0.0, 1e9, 0.0])
        h[0] += mean
        h[1] += 1
        h[2] += suspect
        h[3] += s1
        h[4] += s2
        h[5] += s3
        h[6] = min(h[6], mean)
        h[7] = max(h[7], mean)
    for t, h in sorted(hours.items()):
        db.execute("INSERT INTO hours VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                   (t, h[0] / h[1], h[6], h[7], None, None, 0.5 * h[1], -0.7 * h[1], h[1],
                    h[1], 300 * h[1], h[2], 0, 60 * h[1], h[3], h[4], h[5]))
    db.execute("COMMIT")
    db.close()


if __name__ == "__main__":
    main()
