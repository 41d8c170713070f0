#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Bytes per minute row of the history: the first format, with the flag counts, with the sums
as REAL (the current format) and with the same sums as scaled integers. 100,000 rows of a
made-up wind, file size after VACUUM. Prints one line."""
import os
import random
import sqlite3
import tempfile
cols0="t INTEGER PRIMARY KEY, mean REAL NOT NULL, gust REAL, lull REAL, max REAL NOT NULL, min REAL NOT NULL, dir REAL, steadiness REAL, n INTEGER NOT NULL"
cols1=cols0+", suspect_seconds INTEGER NOT NULL DEFAULT 0, failed_seconds INTEGER NOT NULL DEFAULT 0"
sums=", good_seconds INTEGER, sum_speed REAL, sum_speed2 REAL, sum_speed3 REAL"
N=100000
random.seed(1)
rows=[]
for i in range(N):
    v=random.weibullvariate(7,2)
    secs=[max(0,v+random.gauss(0,0.15*v+0.2)) for _ in range(60)]
    rows.append((1700000000+60*i, v, v*1.4, v*0.6, v*1.5, v*0.5, random.uniform(0,360), random.random(), 240, 0,0, 60, sum(secs), sum(s*s for s in secs), sum(s**3 for s in secs)))
def size(cols, width, f=lambda r:r):
    p=os.path.join(tempfile.mkdtemp(), 'minutes.sqlite')
    if os.path.exists(p): os.remove(p)
    db=sqlite3.connect(p); db.execute("create table minutes(%s)"%cols)
    db.executemany("insert into minutes values(%s)"%",".join("?"*width), (f(list(r))[:width] for r in rows))
    db.commit(); db.execute("vacuum"); db.close()
    return os.path.getsize(p)/N
def scaled(r):
    r[12]=float(round(r[12]*1000)); r[13]=float(round(r[13]*1000)); r[14]=float(round(r[14]*100)); return r
f0=size(cols0,9); f1=size(cols1,11); real=size(cols1+sums,15); ints=size(cols1+sums,15,scaled)
print("first format %.1f B/row; flag counts +%.1f; sums as REAL +%.1f; sums as scaled integers +%.1f"%(f0,f1-f0,real-f1,ints-f1))
