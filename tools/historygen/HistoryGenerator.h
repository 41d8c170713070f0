// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QtGlobal>

// Writes a made-up but realistic wind history into a store: minute rows for `days` days
// ending at `end` (UTC seconds) and seconds rows for the last `secondDays` of them. The wind
// follows weather systems of a few days, a daily rhythm (stronger afternoons, calmer nights),
// gusts 30-60 % above the mean and a vane that veers with the systems; the program is "off"
// now and then (hours, and once a whole week), leaving gaps. Each minute row carries the sums
// of its seconds' speeds, squares and cubes (from the seconds where those are written).
struct HistoryGeneratorOptions {
    qint64 end = 0;
    int days = 365;
    int secondDays = 7;
    quint32 seed = 1;
};

struct HistoryGeneratorResult {
    qint64 minutes = 0;
    qint64 seconds = 0;
    QString error; // empty on success
};

HistoryGeneratorResult GenerateHistory(const QString& path, const HistoryGeneratorOptions& options);
