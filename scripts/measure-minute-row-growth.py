#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""How many bytes the sums (good seconds, Σv, Σv², Σv³) add to a minute row of the history.

    measure-minute-row-growth.py HISTORY.sqlite

HISTORY.sqlite: a history file of the current format, e.g. one ventaro-make-history wrote (a
year of made-up wind). Measured on copies with SQLite's dbstat table (payload bytes per row):
the rows as stored (sums in thousandths as whole numbers), the same sums in m/s as floating
point (how the format with flags stored them), and without the four columns."""
import os
import shutil
import sqlite3
import sys
import tempfile

SUMS = ["good_seconds", "sum_speed", "sum_speed2", "sum_speed3"]


def payload_per_row(path, change=()):
    db = sqlite3.connect(path)
    for sql in change:
        db.execute(sql)
    db.commit()
    db.execute("VACUUM")
    rows = db.execute("SELECT count(*) FROM minutes").fetchone()[0]
    payload = db.execute("SELECT sum(payload) FROM dbstat WHERE name = 'minutes'").fetchone()[0]
    db.close()
    return rows, payload / rows


def main():
    source = sys.argv[1]
    with sqlite3.connect(source) as db:
        db.execute("PRAGMA wal_checkpoint(TRUNCATE)")
    with tempfile.TemporaryDirectory() as folder:
        def copy(name):
            path = os.path.join(folder, name)
            shutil.copy(source, path)
            return path
        rows, stored = payload_per_row(copy("stored.sqlite"))
        _, floating = payload_per_row(copy("floating.sqlite"), [
            "UPDATE minutes SET sum_speed = sum_speed / 1000.0, sum_speed2 = sum_speed2 / 1000.0,"
            " sum_speed3 = sum_speed3 / 1000.0"])
        _, without = payload_per_row(copy("without.sqlite"),
                                     [f"ALTER TABLE minutes DROP COLUMN {c}" for c in SUMS])
    print(f"{rows} minute rows: {without:.1f} bytes a row without the sums; "
          f"+{stored - without:.1f} with them as stored, "
          f"+{floating - without:.1f} with them in m/s as floating point")


if __name__ == "__main__":
    main()
