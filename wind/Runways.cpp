// SPDX-License-Identifier: GPL-3.0-or-later
#include "wind/Runways.h"

#include <QRegularExpression>

#include <cmath>

namespace wind {
namespace {

constexpr double Radians = M_PI / 180.0;
// 3600 seconds an hour over 1852 metres a nautical mile: about 1.9438 knots for each m/s.
constexpr double KnotsPerMps = 3600.0 / 1852.0;

double Normalised(double degrees) {
    // std::fmod keeps the sign of its argument, so -30 stays -30 and needs the 360 added (giving
    // 330); 720 gives 0.
    double d = std::fmod(degrees, 360.0);
    if (d < 0)
        d += 360.0;
    return d;
}

QString Number(double value) {
    // Whole values are written without decimals, others with one: 15 gives "15", 7.5 gives "7.5".
    return QString::number(value, 'f', value == std::floor(value) ? 0 : 1);
}

} // namespace

QList<Runway::End> Runway::Ends() const {
    QList<End> ends;
    // At most two '/'-separated designators are used; the second faces the first heading plus 180,
    // so "09/27" at 87 gives 09 at 87 and 27 at 267. A name with no non-empty part, such as "/",
    // gives one end carrying the whole name.
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (int i = 0; i < parts.size() && i < 2; ++i)
        ends.append(End{parts[i].trimmed(), Normalised(headingTrue + 180.0 * i)});
    if (ends.isEmpty())
        ends.append(End{name, Normalised(headingTrue)});
    return ends;
}

QList<Runway> RunwaysFromText(const QString& text, GroupUnit unit, QStringList* errors) {
    // One entry: one or two designators of up to four letters or digits joined by '/', then the
    // heading, then an optional limit, separated by whitespace and with nothing else around them.
    static const QRegularExpression entry(
        QStringLiteral(R"re(^\s*([0-9A-Za-z]{1,4}(?:/[0-9A-Za-z]{1,4})?)\s+([0-9]+(?:\.[0-9]+)?))re"
                       R"re((?:\s+([0-9]+(?:\.[0-9]+)?))?\s*$)re"));
    // The limit is typed in the group's unit and stored in m/s: 15 kt becomes 15 / 1.9438, about
    // 7.72 m/s.
    const double perMps = unit == GroupUnit::Knots ? KnotsPerMps : 1.0;
    QList<Runway> runways;
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // SkipEmptyParts keeps whitespace-only parts such as the " " after a trailing "; ", so
        // they are passed over here without an error.
        if (part.trimmed().isEmpty())
            continue;
        const QRegularExpressionMatch m = entry.match(part);
        // A failed match gives -1, so the single test below rejects both an unreadable entry and a
        // heading over 360; exactly 360 passes and is stored as 0.
        const double heading = m.hasMatch() ? m.captured(2).toDouble() : -1.0;
        if (!m.hasMatch() || heading < 0.0 || heading > 360.0) {
            if (errors)
                errors->append(QStringLiteral("\"%1\" is not a runway: write its designators, "
                                              "its true heading in degrees and, if it has "
                                              "one, its crosswind limit (\"09/27 087 15\").")
                                   .arg(part.trimmed()));
            continue;
        }
        Runway r;
        // Upper-cased so "18l/36r" fits the L, C, R pattern RunwayWarnings reads.
        r.name = m.captured(1).toUpper();
        r.headingTrue = Normalised(heading);
        // A zero limit leaves the runway without one rather than with a limit any wind would
        // reach.
        if (!m.captured(3).isEmpty() && m.captured(3).toDouble() > 0.0)
            r.crosswindLimitMps = m.captured(3).toDouble() / perMps;
        runways.append(r);
    }
    return runways;
}

QString RunwaysToText(const QList<Runway>& runways, GroupUnit unit) {
    const double perMps = unit == GroupUnit::Knots ? KnotsPerMps : 1.0;
    QStringList parts;
    for (const Runway& r : runways) {
        // Whole headings are written as three zero-padded digits (87 gives "087", 0 gives "000");
        // a fractional heading replaces that with its one-decimal form, 87.5 giving "87.5".
        QString part =
            r.name + QLatin1Char(' ') +
            QStringLiteral("%1").arg(int(std::lround(r.headingTrue)), 3, 10, QLatin1Char('0'));
        if (r.headingTrue != std::floor(r.headingTrue))
            part = r.name + QLatin1Char(' ') + Number(r.headingTrue);
        if (r.crosswindLimitMps)
            part += QLatin1Char(' ') + Number(std::round(*r.crosswindLimitMps * perMps * 10) / 10);
        parts.append(part);
    }
    return parts.join(QStringLiteral("; "));
}

QStringList RunwayWarnings(const QList<Runway>& runways, double magneticVariation) {
    // Only one- or two-digit designators with an optional L, C or R suffix are judged; others are
    // skipped.
    static const QRegularExpression number(QStringLiteral("^([0-9]{1,2})[LCR]?$"));
    QStringList warnings;
    for (const Runway& runway : runways)
        for (const Runway::End& end : runway.Ends()) {
            const QRegularExpressionMatch m = number.match(end.designator);
            if (!m.hasMatch())
                continue;
            // The designator in degrees against the magnetic heading (true minus the east-positive
            // variation); the difference is folded to at most 180, so designator 36 (360) against
            // 5 magnetic gives 355, then 5.
            const int designated = m.captured(1).toInt() * 10;
            const double magnetic = Normalised(end.headingTrue - magneticVariation);
            double apart = std::fmod(std::fabs(magnetic - designated), 360.0);
            apart = apart > 180.0 ? 360.0 - apart : apart;
            if (apart > 20.0) {
                warnings << QStringLiteral("Runway %1: end %2 faces %3° magnetic (%4° true), far "
                                           "from what its designator says (%5°); check the "
                                           "heading and the order of the ends.")
                                .arg(runway.name, end.designator)
                                .arg(std::lround(magnetic))
                                .arg(std::lround(end.headingTrue))
                                .arg(designated);
                break; // one sentence a runway
            }
        }
    return warnings;
}

QList<EndWind> RunwayWinds(const QList<Runway>& runways, const WindGroup& group,
                           double magneticVariation) {
    QList<EndWind> out;
    for (const Runway& runway : runways) {
        // The index of this runway's first end in `out`, so the favoured search below looks only
        // at its own ends.
        const int first = int(out.size());
        for (const Runway::End& end : runway.Ends()) {
            EndWind w;
            w.runway = runway.name;
            w.designator = end.designator;
            w.headingTrue = end.headingTrue;
            w.headingMagnetic = Normalised(end.headingTrue - magneticVariation);
            w.crosswindLimitMps = runway.crosswindLimitMps;
            // All components stay absent, so no side is given, no limit is judged and no end is
            // favoured.
            if (group.missing) {
                // Nothing to say: no component, no limit judged.
            } else if (group.calm) {
                w.headwindMps = 0.0;
                w.crosswindMps = 0.0;
                w.crosswindGustMps = 0.0;
            } else if (group.variable || !group.direction) {
                // From any side: the whole wind may be across.
                w.crosswindMps = group.meanMps;
                // The gust counts only when above the mean; without a highest gust the mean itself
                // is used.
                w.crosswindGustMps = std::max(group.meanMps, group.maxGustMps.value_or(0.0));
                w.side = QStringLiteral("variable");
            } else {
                // Theta positive means wind from the right of the end's heading: heading 090, wind
                // from 120 at 10 m/s gives theta 30 degrees, headwind 8.66, crosswind +5.0, side
                // "right".
                const double theta = (*group.direction - end.headingTrue) * Radians;
                w.headwindMps = group.meanMps * std::cos(theta);
                w.crosswindMps = group.meanMps * std::sin(theta);
                const double gust = std::max(group.meanMps, group.maxGustMps.value_or(0.0));
                w.crosswindGustMps = gust * std::sin(theta);
                // Below 0.005 m/s the crosswind is treated as none and no side is named, so a wind
                // straight down the runway is not given a side by rounding.
                if (std::fabs(*w.crosswindMps) >= 0.005)
                    w.side = *w.crosswindMps > 0 ? QStringLiteral("right") : QStringLiteral("left");
            }
            // Judged only when both crosswinds exist, so never for a missing group; the 1e-9
            // tolerance lets a crosswind equal to the limit count as reaching it despite rounding
            // in the conversion.
            if (w.crosswindLimitMps && w.crosswindMps && w.crosswindGustMps)
                w.limitExceeded =
                    std::max(std::fabs(*w.crosswindMps), std::fabs(*w.crosswindGustMps)) >=
                    *w.crosswindLimitMps - 1e-9;
            out.append(w);
        }
        // The favoured end: the most headwind, when there is one to speak of.
        int best = -1;
        // Only a headwind above 1e-6 can win, so a variable group (no headwind) or a calm (zero)
        // favours no end; on a tie the earlier end is kept.
        for (int i = first; i < out.size(); ++i)
            if (out[i].headwindMps && *out[i].headwindMps > 1e-6 &&
                (best < 0 || *out[i].headwindMps > *out[best].headwindMps))
                best = i;
        if (best >= 0)
            out[best].favoured = true;
    }
    return out;
}

// Each runway's sine and cosine are worked out once here, so Add needs one sine and one cosine of
// the wind per minute.
CrosswindCoverage::CrosswindCoverage(const QList<Runway>& runways) : pRunways(runways) {
    for (const Runway& r : runways) {
        pWithin.append(std::array<qint64, Limits>{});
        pSin.push_back(std::sin(r.headingTrue * Radians));
        pCos.push_back(std::cos(r.headingTrue * Radians));
    }
}

void CrosswindCoverage::Add(double speedMps, double directionDegrees) {
    // Negative, NaN and infinite speeds are dropped without being counted anywhere.
    if (!std::isfinite(speedMps) || speedMps < 0.0)
        return;
    const double knots = speedMps * KnotsPerMps;
    // A calm minute counts in the denominator and as within every limit of every runway and of the
    // combination.
    if (knots < 1.0) {
        ++pCalm;
        ++pMinutes;
        for (auto& within : pWithin)
            for (qint64& n : within)
                ++n;
        for (qint64& n : pCombined)
            ++n;
        return;
    }
    // Wind without a direction is kept out of pMinutes, so it changes no share.
    if (!std::isfinite(directionDegrees)) {
        ++pWithoutDirection;
        return;
    }
    ++pMinutes;
    // sin(d - h) = sin d cos h - cos d sin h, with each runway's own sine and cosine once.
    const double sd = std::sin(directionDegrees * Radians);
    const double cd = std::cos(directionDegrees * Radians);
    // The smallest crosswind over all runways, for the combined count; with no runways it stays
    // HUGE_VAL and only calm minutes reach pCombined.
    double best = HUGE_VAL;
    for (size_t r = 0; r < pSin.size(); ++r) {
        // 20 kt from 120 on runway heading 090: sin 120 cos 90 - cos 120 sin 90 = 0.5, so 10 kt
        // across, within all four limits.
        const double across = std::fabs(knots * (sd * pCos[r] - cd * pSin[r]));
        best = std::min(best, across);
        for (int l = 0; l < Limits; ++l)
            if (across <= LimitKnots[l] + 1e-9)
                ++pWithin[int(r)][size_t(l)];
    }
    for (int l = 0; l < Limits; ++l)
        if (best <= LimitKnots[l] + 1e-9)
            ++pCombined[size_t(l)];
}

std::optional<double> CrosswindCoverage::Share(int runway, int limit) const {
    // Absent without minutes, for a limit out of range, or for a runway index past the list; any
    // negative runway reads the combined count, absent only when there are no runways.
    if (pMinutes == 0 || limit < 0 || limit >= Limits || runway >= pWithin.size() ||
        (runway < 0 && pRunways.isEmpty()))
        return std::nullopt;
    const qint64 within = runway < 0 ? pCombined[size_t(limit)] : pWithin[runway][size_t(limit)];
    return double(within) / double(pMinutes);
}

std::optional<double> CrosswindCoverage::CalmShare() const {
    if (pMinutes == 0)
        return std::nullopt;
    // The calm share is taken of the same minutes as the shares, those without direction excluded.
    return double(pCalm) / double(pMinutes);
}

} // namespace wind
