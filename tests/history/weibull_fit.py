#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Fits a two-parameter Weibull distribution (location 0) to the 10-minute means of a survey
CSV with SciPy, independently of the program: the recovered records with a mean above 0.
Prints "k c"."""
import csv
import sys

from scipy.stats import weibull_min

with open(sys.argv[1], newline="") as f:
    speeds = [float(row["mean_mps"]) for row in csv.DictReader(f)
              if row["recovered"] == "1" and row["mean_mps"] and float(row["mean_mps"]) > 0]
k, _, c = weibull_min.fit(speeds, floc=0)
print(f"{k:.9f} {c:.9f}")
