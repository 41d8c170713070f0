// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/TimeAxis.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <cmath>

TimeAxis::TimeAxis(qint64 from, qint64 to, double left, double right)
    : pFrom(from), pTo(std::max(to, from + 1)), pLeft(left), pRight(std::max(right, left + 1.0)) {}

double TimeAxis::X(double t) const {
    return pLeft + (t - pFrom) * (pRight - pLeft) / double(pTo - pFrom);
}

double TimeAxis::T(double x) const {
    return pFrom + (x - pLeft) * double(pTo - pFrom) / (pRight - pLeft);
}

double TimeAxis::SecondsPerPixel() const {
    return double(pTo - pFrom) / (pRight - pLeft);
}

qint64 TimeAxis::StepFor(qint64 span, double width, double minSpacing) {
    static const qint64 steps[] = {1,     2,     5,      10,     15,      30,      60,     120,
                                   300,   600,   900,    1800,   3600,    7200,    10800,  21600,
                                   43200, 86400, 172800, 604800, 1209600, 2592000, 7776000};
    for (qint64 s : steps) {
        if (width <= 0.0 || s * width / double(span) >= minSpacing)
            return s;
    }
    return steps[sizeof(steps) / sizeof(steps[0]) - 1];
}

QVector<TimeAxis::Tick> TimeAxis::Ticks(int utcOffsetSeconds, double minSpacing) const {
    QVector<Tick> ticks;
    const qint64 step = StepFor(pTo - pFrom, pRight - pLeft, minSpacing);
    const QTimeZone zone = QTimeZone(utcOffsetSeconds);
    constexpr qint64 kDay = 86400;
    constexpr qint64 kMonth = 30 * kDay;
    if (step >= kMonth) {
        // Month starts, every 1, 2, 3, 6 or 12 months: the fewest that keep even the shortest
        // months `minSpacing` apart.
        const double perSecond = (pRight - pLeft) / double(pTo - pFrom);
        int months = 12;
        for (int m : {1, 2, 3, 6, 12}) {
            if (m * 28 * kDay * perSecond >= minSpacing) {
                months = m;
                break;
            }
        }
        const QDate firstDay = QDateTime::fromSecsSinceEpoch(pFrom, zone).date();
        const int index = firstDay.year() * 12 + firstDay.month() - 1;
        int at = ((index + months - 1) / months) * months; // months since year 0, aligned
        for (;; at += months) {
            const QDate day(at / 12, at % 12 + 1, 1);
            const qint64 t = QDateTime(day, QTime(0, 0), zone).toSecsSinceEpoch();
            if (t < pFrom)
                continue;
            if (t > pTo || ticks.size() > 1000)
                break;
            Tick tick;
            tick.t = t;
            tick.x = X(t);
            tick.major = day.month() == 1;
            tick.label = tick.major ? QString::number(day.year())
                                    : QLocale::c().toString(day, QStringLiteral("MMM"));
            ticks.append(tick);
        }
        return ticks;
    }
    const qint64 localFrom = pFrom + utcOffsetSeconds;
    qint64 first = (localFrom / step) * step;
    if (first < localFrom)
        first += step;
    const QString format = step < 60 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm");
    for (qint64 local = first; local - utcOffsetSeconds <= pTo; local += step) {
        Tick tick;
        tick.t = local - utcOffsetSeconds;
        tick.x = X(tick.t);
        const QDateTime when = QDateTime::fromSecsSinceEpoch(tick.t, zone);
        if (step >= kDay) {
            // Day ticks: the date, with the year on the first of January.
            const bool newYear = when.date().dayOfYear() == 1;
            tick.major = newYear;
            tick.label = QLocale::c().toString(when.date(), newYear ? QStringLiteral("d MMM yyyy")
                                                                    : QStringLiteral("d MMM"));
        } else if (local % kDay == 0) {
            // Local midnight on a clock axis: the new day's date instead of 00:00.
            tick.major = true;
            tick.label = QLocale::c().toString(when.date(), QStringLiteral("ddd d MMM"));
        } else {
            tick.label = when.toString(format);
        }
        ticks.append(tick);
        if (ticks.size() > 1000)
            break;
    }
    return ticks;
}

ValueScale ValueScale::For(double highest, int maxTicks) {
    ValueScale s;
    if (!(highest > 0.0) || std::isinf(highest))
        highest = 1.0;
    if (maxTicks < 1)
        maxTicks = 1;
    const double raw = highest / maxTicks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (m * power >= raw) {
            s.step = m * power;
            break;
        }
    }
    s.top = std::ceil(highest / s.step - 1e-9) * s.step;
    if (s.top < highest)
        s.top += s.step;
    return s;
}
