// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "wind/Quality.h"

#include <QDateTime>
#include <QString>

// What the station made of one accepted line: the display sensor's statistics in the user's
// unit, and the direction after calibration, inversion, adjustment and smoothing.
struct StationReading {
    QDateTime time; // when the line was taken in, in UTC
    double speed = 0;
    double maxSpeed = 0;
    double averageSpeed = 0;
    double minSpeed = 0;
    QDateTime maxTime;
    QDateTime minTime;
    QDateTime since; // the statistics' last reset
    QString units;
    double unitsPerMps = 1.0; // the unit's value of 1 m/s
    qint32 directionDegrees = 0;
    QString directionText;
    bool alarm = false; // the speed alarm is latched
    // The line's speed field as the board sent it (the rotor period), for an output that keeps
    // speed statistics of its own (the wind log's sensor averages by the chosen method).
    QString speedField;
    // The quality verdict on this reading's second so far (the range check is immediate; a
    // spike is known only when the next second arrives). The described read-outs above show
    // what the board said whatever the verdict.
    wind::QcVerdict qc;
};
