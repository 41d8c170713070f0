// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QVector>
#include <QtGlobal>

// Maps a time range (UTC seconds) onto a horizontal pixel span and chooses its ticks: the
// smallest "round" step (1 s ... 3 months) that keeps labels at least `minSpacing` pixels
// apart, aligned on the local clock (given as its offset from UTC). Steps of a month or more
// follow the calendar (month starts). Where the day changes (local midnight on a clock axis),
// or the year (1 January on a month axis), the tick is major and its label says the date or
// the year.
class TimeAxis {
public:
    struct Tick {
        qint64 t = 0;
        double x = 0.0;
        QString label;
        bool major = false; // a new day (clock ticks) or a new year (month ticks)
    };

    TimeAxis(qint64 from, qint64 to, double left, double right);

    double X(double t) const;
    double T(double x) const;
    qint64 From() const { return pFrom; }
    qint64 To() const { return pTo; }
    double Left() const { return pLeft; }
    double Right() const { return pRight; }
    double SecondsPerPixel() const;

    static qint64 StepFor(qint64 span, double width, double minSpacing);
    QVector<Tick> Ticks(int utcOffsetSeconds, double minSpacing = 90.0) const;

private:
    qint64 pFrom;
    qint64 pTo;
    double pLeft;
    double pRight;
};

// A value scale from 0 to a round top with round steps (1, 2, 2.5 or 5 times a power of 10).
struct ValueScale {
    double top = 1.0;
    double step = 1.0;
    static ValueScale For(double highest, int maxTicks = 6);
};
