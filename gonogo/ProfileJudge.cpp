// SPDX-License-Identifier: GPL-3.0-or-later
#include "gonogo/ProfileJudge.h"

#include "gonogo/SolarTimes.h"
#include "wind/WindUnits.h"

#include <QDateTime>

#include <cmath>

namespace gonogo {

// The time is shown in the machine's local time zone as HH:mm.
QString ClockTime(qint64 t) {
    return QDateTime::fromSecsSinceEpoch(t).toLocalTime().toString(QStringLiteral("HH:mm"));
}

namespace {

// A figure as the reasons show it, and as it is compared: to a tenth, so what the words say
// and what was decided agree ("10.0 above 10" never happens).
double Tenth(double v) {
    // 9.96 becomes 10.0, and the comparisons below use that same 10.0, so "10.0 above 10" cannot
    // be written.
    return std::round(v * 10.0) / 10.0;
}

QString Figure(double v) {
    return QString::number(v, 'f', 1);
}

QString Limit(double v) {
    // The 'g' format drops trailing zeros: 10 shows as "10", 12.5 as "12.5".
    return QString::number(v, 'g', 6);
}

QString MinutesClock(int minutes) {
    // The hour wraps at 24: 450 gives "07:30", 1440 gives "00:00".
    return QStringLiteral("%1:%2")
        .arg((minutes / 60) % 24, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

double Norm360(double d) {
    // fmod keeps the sign, so a negative rest is moved up: -90 gives 270, and 450 gives 90.
    d = std::fmod(d, 360.0);
    return d < 0 ? d + 360.0 : d;
}

} // namespace

// The checks run in a fixed order (hours, figures, direction, too light, mean, gust, caution) and
// the first that applies decides. The shown figures in pStatus are set before any check, so they
// are updated even on a STOP.
ProfileJudge::Verdict ProfileJudge::Judge(const ProfileInput& in) {
    const WorkProfile& p = pProfile;
    // The profile's own unit is used, or the station's when the profile names none; an unknown
    // name falls back to the station's unit, then to mph.
    const wind::SpeedUnit* unit = wind::FindUnit(p.unit.isEmpty() ? in.stationUnit : p.unit);
    if (!unit)
        unit = wind::FindUnit(in.stationUnit);
    if (!unit)
        unit = &wind::Mph();
    const QString label = QString::fromUtf8(unit->label);
    // The HeightFactor result scales both the mean and the gust in m/s before they are converted
    // and rounded.
    const double factor = HeightFactor(in.anemometerHeight, p.workHeight, p.exponent);
    // A meanMinutes of 10 selects the 10-min mean; any other value uses the 2-min one.
    const std::optional<double> rawMean = p.meanMinutes == 10 ? in.mean10 : in.mean2;
    pStatus.unitLabel = label;
    pStatus.mean = rawMean ? std::optional<double>(Tenth(wind::FromMps(*rawMean * factor, *unit)))
                           : std::nullopt;
    pStatus.gust = in.gust ? std::optional<double>(Tenth(wind::FromMps(*in.gust * factor, *unit)))
                           : std::nullopt;
    pStatus.direction = in.direction;
    const auto stop = [](const QString& cause, const QString& words) {
        return Verdict{Level::Stop, cause, words};
    };
    const QString meanName = QStringLiteral("%1-min mean").arg(p.meanMinutes);

    // The working hours first: outside them nothing else matters.
    if (p.hours == WorkProfile::Hours::Clock) {
        const QTime now = QDateTime::fromSecsSinceEpoch(in.t).toLocalTime().time();
        const int m = now.hour() * 60 + now.minute();
        // The end minute is excluded. When from > to, the hours wrap past midnight: from 1320 to
        // 360 is inside at 23:00 or 05:00. When from equals to, no minute is inside.
        const bool inside = p.from <= p.to ? m >= p.from && m < p.to : m >= p.from || m < p.to;
        if (!inside)
            return stop(QStringLiteral("hours"),
                        QStringLiteral("outside the working hours %1–%2")
                            .arg(MinutesClock(p.from), MinutesClock(p.to)));
    } else if (p.hours == WorkProfile::Hours::Sun) {
        if (!in.latitude || !in.longitude)
            return stop(QStringLiteral("hours"),
                        QStringLiteral("no sunrise or sunset: the station's position is not set"));
        const QDate day = QDateTime::fromSecsSinceEpoch(in.t).toLocalTime().date();
        // Worked out once a day (and again when the position changes).
        if (!pSun || pSun->day != day || pSun->latitude != *in.latitude ||
            pSun->longitude != *in.longitude)
            pSun = SunDay{day, *in.latitude, *in.longitude,
                          SunriseSunset(day, *in.latitude, *in.longitude)};
        const SunTimes& sun = pSun->times;
        if (sun.alwaysDown)
            return stop(QStringLiteral("hours"), QStringLiteral("no daylight today"));
        if (!sun.alwaysUp) {
            // Here from and to are minute offsets: with sunrise 06:00, from 30, sunset 20:00 and
            // to 15, work runs from 06:30 up to 19:45. Without a sunset, end equals start, and the
            // test then fails at every time.
            const qint64 start = sun.sunrise.value_or(0) + p.from * 60LL;
            const qint64 end = sun.sunset ? *sun.sunset - p.to * 60LL : start;
            if (in.t < start || in.t >= end)
                return stop(QStringLiteral("hours"),
                            QStringLiteral("outside the working hours %1–%2 (%3 min after sunrise "
                                           "to %4 min before sunset)")
                                .arg(ClockTime(start), ClockTime(end))
                                .arg(p.from)
                                .arg(p.to));
        }
    }
    if (!pStatus.mean)
        return stop(QStringLiteral("figures"), QStringLiteral("no wind figures"));
    const double mean = *pStatus.mean;
    if (!p.notToward.isEmpty()) {
        if (!in.direction)
            return stop(QStringLiteral("toward"), in.calm ? QStringLiteral("calm: no direction")
                                                          : QStringLiteral("direction unknown"));
        // The direction is where the wind comes from; adding 180 gives where it blows. From 270 it
        // blows toward 90.
        const double toward = Norm360(*in.direction + 180.0);
        for (const Sector& s : p.notToward)
            if (InSector(toward, s))
                return stop(QStringLiteral("toward"),
                            QStringLiteral("wind toward %1° (from %2°), into the sector %3°–%4°")
                                .arg(std::lround(toward) % 360)
                                .arg(std::lround(*in.direction) % 360)
                                .arg(s.from)
                                .arg(s.to));
    }
    // A limit of 0 or less turns that check off. The figure compared is already rounded to a tenth
    // and in the shown unit.
    if (p.low > 0 && mean < p.low)
        return stop(QStringLiteral("light"), QStringLiteral("%1 %2 %3 below %4 %3 (too light)")
                                                 .arg(meanName, Figure(mean), label, Limit(p.low)));
    if (p.high > 0 && mean > p.high)
        return stop(QStringLiteral("mean"), QStringLiteral("%1 %2 %3 above %4 %3")
                                                .arg(meanName, Figure(mean), label, Limit(p.high)));
    const double gustLimit = p.GustLimit();
    if (gustLimit > 0 && pStatus.gust && *pStatus.gust > gustLimit)
        return stop(QStringLiteral("gust"),
                    QStringLiteral("gust %1 %2 above %3 %2")
                        .arg(Figure(*pStatus.gust), label, Limit(gustLimit)));
    // With cautionPercent 80 and a high limit of 10, a mean of 8.4 gives CAUTION "… 8.4 mph at 84
    // % of 10 mph". The mean is checked before the gust.
    if (p.cautionPercent > 0) {
        const double share = p.cautionPercent / 100.0;
        const auto caution = [&](const QString& what, double value, double limit) {
            return Verdict{Level::Caution, what,
                           QStringLiteral("%1 %2 %3 at %4 % of %5 %3")
                               .arg(what, Figure(value), label)
                               .arg(std::lround(100.0 * value / limit))
                               .arg(Limit(limit))};
        };
        if (p.high > 0 && mean >= p.high * share)
            return caution(meanName, mean, p.high);
        if (gustLimit > 0 && pStatus.gust && *pStatus.gust >= gustLimit * share)
            return caution(QStringLiteral("gust"), *pStatus.gust, gustLimit);
    }
    QString words = QStringLiteral("%1 %2 %3").arg(meanName, Figure(mean), label);
    if (pStatus.gust)
        words += QStringLiteral(", gust %1 %2").arg(Figure(*pStatus.gust), label);
    return Verdict{Level::Go, QString(), words + QStringLiteral(": inside the limits")};
}

// Returns true only when the shown level or reason changed, and it changes pStatus.since only
// then.
bool ProfileJudge::Step(const ProfileInput& in) {
    const Verdict v = Judge(in);
    // The clock time is worked out only for a change: a time zone's lookup costs microseconds.
    const auto at = [&] { return QStringLiteral(" at ") + ClockTime(in.t); };
    const auto become = [&](Level level, const QString& reason) {
        pStatus.level = level;
        pStatus.reason = reason;
        pStatus.since = in.t;
        pCause = v.cause;
        return true;
    };
    // The first sample always sets a status, whatever its level.
    if (!pStarted) {
        pStarted = true;
        return become(v.level, v.words + at());
    }
    // Any STOP cancels a running clear-down, so it starts over at the next sample that is not a
    // STOP.
    if (v.level == Level::Stop) {
        pInsideSince.reset();
        pStatus.clearAt.reset();
        // A STOP keeps the reason it began with until another cause takes over.
        if (pStatus.level != Level::Stop || v.cause != pCause)
            return become(Level::Stop, v.words + at());
        return false;
    }
    // Leaving a STOP needs clearMinutes of samples without a STOP. With 5 minutes and the first
    // such sample at t 1000, clearAt is 1300, and earlier samples keep the STOP. At 1300 the
    // current verdict's level is taken.
    if (pStatus.level == Level::Stop && pProfile.clearMinutes > 0) {
        if (!pInsideSince) {
            pInsideSince = in.t;
            pStatus.clearAt = in.t + pProfile.clearMinutes * 60LL;
        }
        if (in.t < *pStatus.clearAt)
            return false;
        pInsideSince.reset();
        pStatus.clearAt.reset();
        return become(v.level, QStringLiteral("inside the limits for %1 min%2 (%3)")
                                   .arg(pProfile.clearMinutes)
                                   .arg(at(), v.words));
    }
    // A GO that stays GO changes nothing even when its figures differ. A CAUTION is updated when
    // its cause changes, e.g. from the mean to the gust.
    if (v.level != pStatus.level || (v.level == Level::Caution && v.cause != pCause))
        return become(v.level, v.words + at());
    return false;
}

} // namespace gonogo
