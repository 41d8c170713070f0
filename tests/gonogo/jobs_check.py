#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads what the program wrote, independently of it.

jobs_check.py chain HISTORY   each sealed job record's SHA-256 worked out again from the file
                              (previous hash, a line feed, the content): "id:ok" or "id:bad" per
                              record in sealing order
jobs_check.py csv FILE        the job CSV as the csv module reads it: the job's name, the start
                              of its hash, the table's lines and the second state change's reason
"""
import csv
import hashlib
import sqlite3
import sys


def chain(path):
    db = sqlite3.connect(path)
    out = []
    for id_, content, prev, h in db.execute(
            "SELECT id, content, prev_hash, hash FROM jobs WHERE seq IS NOT NULL ORDER BY seq"):
        mine = hashlib.sha256(prev.encode() + b"\n" + bytes(content)).hexdigest()
        out.append("%d:%s" % (id_, "ok" if mine == h else "bad"))
    print(" ".join(out))


def read_csv(path):
    rows = list(csv.reader(open(path, newline="", encoding="utf-8")))
    facts = {r[0]: r[1] for r in rows if len(r) == 2}
    table = [r for r in rows if len(r) == 8]
    print(facts["Job"], "|", facts["This record's SHA-256"][:12], "|", len(table) - 1, "|",
          [r[7] for r in table if r[1] == "state"][1])


if __name__ == "__main__":
    {"chain": chain, "csv": read_csv}[sys.argv[1]](sys.argv[2])
