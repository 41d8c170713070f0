#include "history/TimeAxis.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>

TimeAxis::TimeAxis(qint64 from, qint64 to, double left, double right)
    : from(from), to(std::max(to, from + 1)), left(left), right(std::max(right, left + 1.0)) {}

double TimeAxis::X(double t) const {
    return left + (t - from) * (right - left) / double(to - from);
}

double TimeAxis::T(double x) const {
    return from + (x - left) * double(to - from) / (right - left);
}

double TimeAxis::SecondsPerPixel() const {
    return double(to - from) / (right - left);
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
    const qint64 step = StepFor(to - from, right - left, minSpacing);
    const qint64 localFrom = from + utcOffsetSeconds;
    qint64 first = (localFrom / step) * step;
    if (first < localFrom)
        first += step;
    const QString format = step < 60      ? QStringLiteral("HH:mm:ss")
                           : step < 86400 ? QStringLiteral("HH:mm")
                                          : QStringLiteral("d MMM");
    const QTimeZone zone = QTimeZone(utcOffsetSeconds);
    for (qint64 local = first; local - utcOffsetSeconds <= to; local += step) {
        Tick tick;
        tick.t = local - utcOffsetSeconds;
        tick.x = X(tick.t);
        tick.label = QDateTime::fromSecsSinceEpoch(tick.t, zone).toString(format);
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
