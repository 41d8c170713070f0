#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes a history file as the release with quality flags and without job records wrote it
(format 1): its three tables exactly as that release created them, user_version 1, WAL mode,
with real rows: two days of minute rows (some with suspect and failed seconds, the older ones
without sums), their hour rows and the last hour of seconds rows (some judged suspect or
failed, calms without a direction).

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
    if (t // 60) % 89 == 0:
        return 0.0
    return round(5.0 + 2.0 * math.sin(t / 4800.0) + math.sin(t / 41.0) ** 2, 3)


def direction_at(t):
    return int(240 + 50 * math.sin(t / 6000.0)) % 360


def main():
    path, end = sys.argv[1], int(sys.argv[2])
    db = sqlite3.connect(path, isolation_level=None)
    db.execute("PRAGMA journal_mode=WAL")
    db.executescript(SCHEMA)
    db.execute("PRAGMA user_version=1")
    db.execute("BEGIN")
    for t in range(end - 3600, end):
        s = speed_at(t)
        qc_speed = 4 if t % 500 == 0 else (3 if t % 170 == 0 else 1)
        reasons = 2 if qc_speed == 4 else (4 if qc_speed == 3 else 0)
        if s == 0.0:
            row = (t, 0.0, 0.0, 0.0, 4, 0.0, 0.0, 0, qc_speed, 2, reasons | 64, 0)
        else:
            d = math.radians(direction_at(t))
            row = (t, s, s * 1.1, s * 0.9, 4, 4 * math.sin(d), 4 * math.cos(d), 4, qc_speed,
                   1, reasons, t % 3 == 0)
        db.execute("INSERT INTO seconds VALUES(?,?,?,?,?,?,?,?,?,?,?,?)", row)
    hours = {}
    for t in range(end - 2 * 86400, end, 60):
        mean = speed_at(t)
        calm = mean == 0.0
        recent = t >= end - 86400
        row = (t, mean, None if calm else mean * 1.4, None if calm else mean * 0.6, mean * 1.5,
               mean * 0.5, None if calm else float(direction_at(t)), None if calm else 0.9, 240,
               t % 7 == 0, t % 11 == 0, 60 if recent else None,
               mean * 60 if recent else None, mean * mean * 60 if recent else None,
               mean ** 3 * 60 if recent else None)
        db.execute("INSERT INTO minutes VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", row)
        hours.setdefault(t - t % 3600, []).append(row)
    for h, rows in sorted(hours.items()):
        dirs = [r[6] for r in rows if r[6] is not None]
        known = all(r[11] is not None for r in rows)
        db.execute("INSERT INTO hours VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                   (h, sum(r[1] for r in rows) / len(rows), min(r[1] for r in rows),
                    max(r[1] for r in rows), max(r[1] for r in rows) * 1.4,
                    min(r[1] for r in rows) * 0.6,
                    sum(math.sin(math.radians(d)) for d in dirs),
                    sum(math.cos(math.radians(d)) for d in dirs), len(dirs), len(rows),
                    sum(r[8] for r in rows), sum(r[9] for r in rows), sum(r[10] for r in rows),
                    sum(r[11] for r in rows) if known else None,
                    sum(r[12] for r in rows) if known else None,
                    sum(r[13] for r in rows) if known else None,
                    sum(r[14] for r in rows) if known else None))
    db.execute("COMMIT")
    db.close()


if __name__ == "__main__":
    main()
