// SPDX-License-Identifier: GPL-3.0-or-later
// The aviation answers of the JSON API: the wind group and the runways, and the crosswind
// coverage of the history.
#include "web/WebApi.h"

#include "history/AviationCoverage.h"
#include "output/StationView.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace {

// The aviation unit picks the speed table for every speed of the answer: Knots gives knots, and
// any other group unit gives m/s.
const wind::SpeedUnit& UnitOf(wind::GroupUnit unit) {
    return unit == wind::GroupUnit::Knots ? wind::Knots() : wind::MetresPerSecond();
}

// Scales, rounds half away from zero, then scales back. For example, Round(0.12346, 4) gives
// 1234.6, which rounds to 1235, so the result is 0.1235.
double Round(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// A direction with one decimal, or null when the group has none.
QJsonValue Degrees(std::optional<double> degrees) {
    return degrees ? QJsonValue(Round(*degrees, 1)) : QJsonValue(QJsonValue::Null);
}

// A share from 0 to 1 with four decimals, or null when it cannot be given.
QJsonValue Share(std::optional<double> share) {
    return share ? QJsonValue(Round(*share, 4)) : QJsonValue(QJsonValue::Null);
}

// One wind group as JSON, with its text and its parts. Speeds go through SpeedJson, so each
// carries m/s and the aviation unit.
QJsonObject Group(const wind::WindGroup& g, const wind::SpeedUnit& unit) {
    QJsonObject o;
    o.insert(QStringLiteral("group"), g.text);
    o.insert(QStringLiteral("missing"), g.missing);
    o.insert(QStringLiteral("calm"), g.calm);
    o.insert(QStringLiteral("variable"), g.variable);
    o.insert(QStringLiteral("direction"), Degrees(g.direction));
    // A missing group gives a null mean even though meanMps still holds a number, so a reader
    // never takes that number as measured.
    o.insert(QStringLiteral("mean"),
             WebApi::SpeedJson(g.missing ? std::nullopt : std::optional(g.meanMps), unit));
    o.insert(QStringLiteral("gust"), WebApi::SpeedJson(g.gustMps, unit));
    o.insert(QStringLiteral("max_gust"), WebApi::SpeedJson(g.maxGustMps, unit));
    // The extremes are a pair [from, to] only when the group has a from value; otherwise they are
    // null.
    o.insert(QStringLiteral("extremes"), g.extremeFrom
                                             ? QJsonValue(QJsonArray{*g.extremeFrom, *g.extremeTo})
                                             : QJsonValue(QJsonValue::Null));
    o.insert(QStringLiteral("variation"), Round(g.variationDegrees, 1));
    o.insert(QStringLiteral("good_share"), Round(g.goodShare, 4));
    o.insert(QStringLiteral("discontinuity_at"),
             g.discontinuityAt ? QJsonValue(WebApi::IsoTime(*g.discontinuityAt))
                               : QJsonValue(QJsonValue::Null));
    o.insert(QStringLiteral("from"), WebApi::IsoTime(g.from));
    o.insert(QStringLiteral("to"), WebApi::IsoTime(g.to));
    return o;
}

// One runway end's components in the aviation unit. The crosswinds are given as magnitudes, and
// "side" carries the direction they come from.
QJsonObject End(const wind::EndWind& e, const wind::SpeedUnit& unit) {
    // The sign of a crosswind is dropped here, for example -7.2 becomes 7.2. An absent value stays
    // absent and becomes null.
    const auto magnitude = [](std::optional<double> v) {
        return v ? std::optional<double>(std::fabs(*v)) : std::nullopt;
    };
    return QJsonObject{
        {QStringLiteral("name"), e.designator},
        {QStringLiteral("runway"), e.runway},
        {QStringLiteral("heading"), Round(e.headingTrue, 1)},
        {QStringLiteral("heading_magnetic"), Round(e.headingMagnetic, 1)},
        {QStringLiteral("headwind"), WebApi::SpeedJson(e.headwindMps, unit)},
        {QStringLiteral("crosswind"), WebApi::SpeedJson(magnitude(e.crosswindMps), unit)},
        {QStringLiteral("crosswind_gust"), WebApi::SpeedJson(magnitude(e.crosswindGustMps), unit)},
        {QStringLiteral("side"),
         e.side.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(e.side)},
        {QStringLiteral("favoured"), e.favoured},
        {QStringLiteral("limit"), WebApi::SpeedJson(e.crosswindLimitMps, unit)},
        {QStringLiteral("limit_exceeded"), e.limitExceeded},
    };
}

} // namespace

// The station's aviation report in the API's words. The METAR-style group and the local group
// appear both as text and as full objects, and both use the report's one unit.
QJsonObject WebApi::Aviation() const {
    const AviationReport r = pStation.Aviation();
    const wind::SpeedUnit& unit = UnitOf(r.unit);
    QJsonArray ends;
    for (const wind::EndWind& e : r.ends)
        ends.append(End(e, unit));
    return QJsonObject{
        {QStringLiteral("time"), IsoTime(r.at)},
        {QStringLiteral("enabled"), r.enabled},
        {QStringLiteral("unit"), QString::fromLatin1(unit.web)},
        {QStringLiteral("magnetic_variation"), r.magneticVariation},
        {QStringLiteral("metar_wind"), r.metar.text},
        {QStringLiteral("local_wind"), r.local.text},
        {QStringLiteral("metar"), Group(r.metar, unit)},
        {QStringLiteral("local"), Group(r.local, unit)},
        {QStringLiteral("runways"), ends},
        {QStringLiteral("runway_errors"), QJsonArray::fromStringList(r.runwayErrors)},
        {QStringLiteral("runway_warnings"), QJsonArray::fromStringList(r.runwayWarnings)},
    };
}

bool WebApi::Coverage(const web::RangeRequest& range, QByteArray* body, QByteArray* contentType,
                      QString* error) {
    // The report is read first because its runways decide what the coverage is computed for.
    const AviationReport report = pStation.Aviation();
    // Without an opened history store there are no minute rows to count, and the caller answers
    // with the error text.
    if (!OpenStore()) {
        *error = QStringLiteral("The history is off or not yet written: there is nothing to "
                                "cover.");
        return false;
    }
    const std::optional<wind::CrosswindCoverage> coverage =
        history::ReadCoverage(pStore, report.runways, range.from, range.to);
    // A failed read closes the store before the error goes back.
    if (!coverage) {
        pStore.Close();
        *error = QStringLiteral("The history could not be read; try again soon.");
        return false;
    }
    // CSV takes the whole answer from CoverageCsv; none of the JSON below is built.
    if (range.csv) {
        *contentType = "text/csv; charset=utf-8";
        *body = history::CoverageCsv(*coverage);
        return true;
    }
    // A JSON object keyed by each limit in knots as text, each key holding the share of minutes
    // whose crosswind stays within that limit for the given runway. The "all" entry passes -1.
    const auto shares = [&coverage](int runway) {
        QJsonObject within;
        for (int l = 0; l < wind::CrosswindCoverage::Limits; ++l)
            within.insert(QString::number(wind::CrosswindCoverage::LimitKnots[l]),
                          Share(coverage->Share(runway, l)));
        return within;
    };
    QJsonArray runways;
    // Runway index r is the same index the report's runway list gave to ReadCoverage, so each
    // runway's shares line up with its name and heading.
    for (int r = 0; r < report.runways.size(); ++r)
        runways.append(QJsonObject{{QStringLiteral("name"), report.runways[r].name},
                                   {QStringLiteral("heading"), report.runways[r].headingTrue},
                                   {QStringLiteral("within_kt"), shares(r)}});
    // The counts are cast to double for the JSON value. "all" is null when no runway is set, since
    // there is nothing to combine.
    const QJsonObject out{
        {QStringLiteral("from"), IsoTime(range.from)},
        {QStringLiteral("to"), IsoTime(range.to)},
        {QStringLiteral("minutes"), double(coverage->Minutes())},
        {QStringLiteral("minutes_without_direction"), double(coverage->WithoutDirection())},
        {QStringLiteral("calm_share"), Share(coverage->CalmShare())},
        {QStringLiteral("limits_kt"), QJsonArray{10.5, 13, 16, 20}},
        {QStringLiteral("runways"), runways},
        {QStringLiteral("all"),
         report.runways.isEmpty()
             ? QJsonValue(QJsonValue::Null)
             : QJsonValue(QJsonObject{{QStringLiteral("within_kt"), shares(-1)}})},
    };
    *contentType = "application/json";
    *body = QJsonDocument(out).toJson(QJsonDocument::Compact);
    return true;
}
