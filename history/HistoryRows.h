// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "wind/WindSecond.h"
#include "wind/WindSummary.h"

#include <QVector>

// One row of the minutes table: the summary of one minute (t = its first second, UTC).
struct MinuteRow {
    qint64 t = 0;
    WindSummary summary;
};

// What the recorder hands to the writer once a second.
struct HistoryBatch {
    QVector<WindSecond> seconds;
    QVector<MinuteRow> minutes;
    bool Empty() const { return seconds.isEmpty() && minutes.isEmpty(); }
};
