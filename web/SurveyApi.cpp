// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/SurveyApi.h"

#include "history/SurveyExport.h"
#include "history/SurveyQuery.h"
#include "history/SurveySettings.h"
#include "web/WebQuery.h"
#include "wind/CompassPoints.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace {

// Seconds since the epoch as an ISO 8601 time in UTC, ending in "Z".
QString Iso(qint64 t) {
    return QDateTime::fromSecsSinceEpoch(t, Qt::UTC).toString(Qt::ISODate);
}

// JSON has no NaN or infinity, so those become null, as does an empty value. Otherwise the value
// is rounded: 2.34567 with 3 decimals gives 2.346.
QJsonValue Number(std::optional<double> v, int decimals) {
    if (!v || !std::isfinite(*v))
        return QJsonValue::Null;
    const double scale = std::pow(10.0, decimals);
    return std::round(*v * scale) / scale;
}

QJsonValue Number(double v, int decimals) {
    // Lets plain doubles get the same non-finite check and rounding.
    return Number(std::optional<double>(v), decimals);
}

// No fit gives null instead of an object.
QJsonValue WeibullJson(const std::optional<survey::Weibull>& w) {
    if (!w)
        return QJsonValue::Null;
    return QJsonObject{{QStringLiteral("k"), Number(w->k, 4)},
                       {QStringLiteral("c"), Number(w->c, 4)},
                       {QStringLiteral("log_likelihood"), Number(w->logLikelihood, 3)},
                       {QStringLiteral("mean"), Number(w->Mean(), 3)}};
}

QJsonObject RecoveryJson(const SurveyReport::Recovery& r) {
    QJsonObject o{{QStringLiteral("expected"), r.expected},
                  {QStringLiteral("with_data"), r.withData},
                  {QStringLiteral("recovered"), r.recovered},
                  {QStringLiteral("recovery_percent"), Number(100.0 * r.Share(), 2)}};
    // "month" is present only when the entry names a month.
    if (!r.month.isEmpty())
        o.insert(QStringLiteral("month"), r.month);
    return o;
}

// A number of a query parameter within [low, high], or the sentence of the 400 answer.
bool ReadOption(const QUrlQuery& q, const char* name, double low, double high,
                std::optional<double>* out, QString* error) {
    const QString key = QString::fromLatin1(name);
    // An absent parameter succeeds and leaves `*out` empty, so the preference's value stands.
    if (!q.hasQueryItem(key))
        return true;
    bool ok = false;
    const double v = q.queryItemValue(key, QUrl::FullyDecoded).trimmed().toDouble(&ok);
    // "inf", "nan", text and out-of-range values are all refused: height=600 gives "\"height\"
    // must be a number from 0.5 to 500."
    if (!ok || !std::isfinite(v) || v < low || v > high) {
        *error =
            QStringLiteral("\"%1\" must be a number from %2 to %3.").arg(key).arg(low).arg(high);
        return false;
    }
    *out = v;
    return true;
}

} // namespace

SurveyApi::Answer SurveyApi::Survey(const QUrlQuery& query, qint64 now, const QString& path) {
    // The cache key is the encoded query plus the history path. A repeat within KeepMs returns the
    // kept answer at once and costs nothing against the budget.
    const QString key = query.toString(QUrl::FullyEncoded) + QLatin1Char('|') + path;
    if (key == pKey && pKeptAt.isValid() && pKeptAt.elapsed() < KeepMs)
        return pKept;
    Answer answer;
    // The budget is counted per fixed window that starts with the first survey made after the last
    // window ran out, or with the very first survey.
    if (!pWindow.isValid() || pWindow.elapsed() > BudgetWindowMs) {
        pWindow.start();
        pSpentMs = 0;
        pMade = 0;
    }
    // Requiring pMade > 0 lets the first survey of a window run whatever the budget. The check
    // counts only finished surveys, so one survey may overshoot: with 2000 ms, surveys of 1500 and
    // 700 ms spend 2200, and the next is refused until the window restarts.
    if (pMade > 0 && pSpentMs >= pBudgetMs) {
        answer.status = 503;
        answer.error = QStringLiteral("The station is busy with other surveys; try again in a few "
                                      "seconds.");
        return answer;
    }
    QElapsedTimer cost;
    cost.start();
    // Every 400 answer goes through this lambda, which returns a copy of `answer` carrying the
    // sentence.
    const auto refuse = [&answer](const QString& why) {
        answer.status = 400;
        answer.error = why;
        return answer;
    };
    SurveyQuery reader(path);
    // Everything kept, unless the request names its start.
    QUrlQuery range = query;
    if (!range.hasQueryItem(QStringLiteral("from"))) {
        // Without a history path, or when Oldest() has nothing, the range starts one record span
        // before now.
        const std::optional<qint64> oldest = path.isEmpty() ? std::nullopt : reader.Oldest();
        range.addQueryItem(QStringLiteral("from"),
                           QString::number(oldest ? *oldest : now - TenMinuteRecord::Span));
    }
    const web::RangeRequest r = web::ParseRange(range, now, 0);
    // Errors are never stored by the cache, because storing happens only at the end.
    if (!r.Ok())
        return refuse(r.error);

    SurveyOptions o = SurveyOptionsFromSettings();
    std::optional<double> height, hub, shear, elevation, density;
    QString error;
    // The calls stop at the first bad option, so only its sentence is answered.
    if (!ReadOption(query, "height", 0.5, 500, &height, &error) ||
        !ReadOption(query, "hub", 0.5, 500, &hub, &error) ||
        !ReadOption(query, "shear", -0.5, 1.0, &shear, &error) ||
        !ReadOption(query, "elevation", -500, 9000, &elevation, &error) ||
        !ReadOption(query, "density", 0.5, 1.5, &density, &error))
        return refuse(error);
    // value_or keeps the preference when the option was not given. Shear and density are assigned
    // only when given, so an unset preference is not overwritten.
    o.measurementHeight = height.value_or(o.measurementHeight);
    o.hubHeight = hub.value_or(o.hubHeight);
    if (shear)
        o.shear = shear;
    o.elevation = elevation.value_or(o.elevation);
    if (density)
        o.airDensity = density;
    if (query.hasQueryItem(QStringLiteral("curve"))) {
        const QString text = query.queryItemValue(QStringLiteral("curve"), QUrl::FullyDecoded);
        // Text over 20000 characters is refused before it is parsed.
        if (text.size() > 20000)
            return refuse(QStringLiteral("\"curve\" is too long."));
        std::optional<survey::PowerCurve> curve = PowerCurveFromPairs(text, &error);
        if (!curve)
            return refuse(QStringLiteral("\"curve\": %1.").arg(error));
        o.powerCurve = *curve;
    }

    QVector<TenMinuteRecord> records;
    // With no history path, the survey runs over an empty record list instead of failing.
    if (!path.isEmpty()) {
        std::optional<QVector<TenMinuteRecord>> read = reader.Records(r.from, r.to, now, &error);
        // A failed read answers 503, is not cached and is not charged to the budget.
        if (!read) {
            answer.status = 503;
            answer.error = QStringLiteral("The history cannot be read now: %1").arg(error);
            return answer;
        }
        records = std::move(*read);
    }
    // CSV carries only the records, but the options above are still checked, so a bad option
    // refuses a CSV request too.
    if (r.csv) {
        answer.contentType = "text/csv; charset=utf-8";
        answer.body = TenMinuteCsv(records);
    } else {
        const SurveyReport report = MakeSurvey(records, r.from, r.to, now, o);
        std::optional<TenMinuteRecord> running;
        // A last record that is not complete is still in `records` for the survey, and it is also
        // sent as "current_block".
        if (!records.isEmpty() && !records.last().complete)
            running = records.last();
        answer.contentType = "application/json";
        answer.body = QJsonDocument(Json(report, running)).toJson(QJsonDocument::Compact);
    }
    // Only successful answers reach this point, so only they are kept and charged to the budget,
    // including CSV answers.
    pKey = key;
    pKept = answer;
    pKeptAt.start();
    pSpentMs += cost.elapsed();
    ++pMade;
    return answer;
}

// Each value is rounded to the precision shown; the direction is rounded to whole degrees, and a
// non-finite value becomes null.
QJsonObject SurveyApi::RecordJson(const TenMinuteRecord& r) {
    return QJsonObject{{QStringLiteral("t"), Iso(r.t)},
                       {QStringLiteral("mean"), Number(r.mean, 3)},
                       {QStringLiteral("sigma"), Number(r.sigma, 3)},
                       {QStringLiteral("ti"), Number(r.ti, 4)},
                       {QStringLiteral("gust"), Number(r.gust, 2)},
                       {QStringLiteral("max"), Number(r.max, 2)},
                       {QStringLiteral("min"), Number(r.min, 2)},
                       {QStringLiteral("direction"), Number(r.direction, 0)},
                       {QStringLiteral("good"), r.good},
                       {QStringLiteral("suspect"), r.suspect},
                       {QStringLiteral("failed"), r.failed},
                       {QStringLiteral("recovered"), r.Recovered()},
                       {QStringLiteral("complete"), r.complete}};
}

QJsonObject SurveyApi::Json(const SurveyReport& r, const std::optional<TenMinuteRecord>& running) {
    QJsonArray months;
    for (const SurveyReport::Recovery& m : r.months)
        months.append(RecoveryJson(m));
    QJsonArray histogram;
    // Histogram bins are one m/s wide, so "to" is always from + 1; shares are sent as percents
    // with 3 decimals.
    for (const SurveyReport::Bin& b : r.histogram)
        histogram.append(
            QJsonObject{{QStringLiteral("from"), b.from},
                        {QStringLiteral("to"), b.from + 1},
                        {QStringLiteral("count"), b.count},
                        {QStringLiteral("percent"), Number(100 * b.share, 3)},
                        {QStringLiteral("mle_percent"), Number(100 * b.mleShare, 3)},
                        {QStringLiteral("empirical_percent"), Number(100 * b.empiricalShare, 3)}});
    QJsonArray rose;
    const char* const* points = wind::StandardPoints();
    // Each sector's compass name comes from the standard points at the sector's own index.
    for (int s = 0; s < r.rose.size(); ++s) {
        const SurveyReport::Sector& sec = r.rose[s];
        rose.append(
            QJsonObject{{QStringLiteral("point"), QString::fromLatin1(points[s])},
                        {QStringLiteral("degrees"), sec.centre},
                        {QStringLiteral("count"), sec.count},
                        {QStringLiteral("time_percent"), Number(100 * sec.timeShare, 2)},
                        {QStringLiteral("energy_percent"), Number(100 * sec.energyShare, 2)},
                        {QStringLiteral("mean_speed"), Number(sec.meanSpeed, 2)}});
    }
    QJsonArray tiBins;
    for (const SurveyReport::TurbulenceBin& b : r.turbulence)
        tiBins.append(QJsonObject{{QStringLiteral("speed"), b.centre},
                                  {QStringLiteral("count"), b.count},
                                  {QStringLiteral("mean_ti"), Number(b.meanTi, 4)},
                                  {QStringLiteral("p90_ti"), Number(b.p90Ti, 4)},
                                  {QStringLiteral("p90_sigma"), Number(b.p90Sigma, 3)},
                                  {QStringLiteral("iec_a"), Number(b.iecA, 4)},
                                  {QStringLiteral("iec_b"), Number(b.iecB, 4)},
                                  {QStringLiteral("iec_c"), Number(b.iecC, 4)}});
    // A shear given by setting or request takes precedence over a measured one, and "default" is
    // reported only when neither applies.
    const QString shearFrom = r.shearGiven      ? QStringLiteral("setting")
                              : r.shearMeasured ? QStringLiteral("measured")
                                                : QStringLiteral("default");
    // "energy" stays null unless the report has a power curve.
    QJsonValue energy = QJsonValue::Null;
    if (r.hasPowerCurve) {
        QJsonArray bins;
        for (const SurveyReport::EnergyBin& b : r.energy)
            bins.append(QJsonObject{{QStringLiteral("from"), b.from},
                                    {QStringLiteral("to"), b.from + 1},
                                    {QStringLiteral("hours"), Number(b.hours, 1)},
                                    {QStringLiteral("power_kw"), Number(b.powerKw, 3)},
                                    {QStringLiteral("kwh"), Number(b.energyKwh, 1)}});
        energy = QJsonObject{
            {QStringLiteral("rated_kw"), Number(r.ratedKw, 3)},
            {QStringLiteral("annual_kwh"), Number(r.annualEnergyKwh, 0)},
            {QStringLiteral("capacity_factor_percent"), Number(100 * r.capacityFactor, 2)},
            {QStringLiteral("weibull_annual_kwh"), Number(r.weibullAnnualEnergyKwh, 0)},
            {QStringLiteral("bins"), bins}};
    }
    return QJsonObject{
        {QStringLiteral("from"), Iso(r.from)},
        {QStringLiteral("to"), Iso(r.to)},
        {QStringLiteral("speed_unit"), QStringLiteral("m/s")},
        {QStringLiteral("recovery"), RecoveryJson(r.overall)},
        {QStringLiteral("recovery_months"), months},
        {QStringLiteral("records"), r.records},
        {QStringLiteral("calm_records"), r.calmRecords},
        {QStringLiteral("mean_speed"), Number(r.meanSpeed, 3)},
        {QStringLiteral("air_density"), Number(r.airDensity, 4)},
        {QStringLiteral("air_density_from"),
         r.airDensityGiven ? QStringLiteral("setting") : QStringLiteral("elevation")},
        {QStringLiteral("weibull"),
         QJsonObject{{QStringLiteral("mle"), WeibullJson(r.mle)},
                     {QStringLiteral("empirical"), WeibullJson(r.empirical)}}},
        {QStringLiteral("histogram"), histogram},
        {QStringLiteral("power_density"),
         QJsonObject{{QStringLiteral("measured"), Number(r.powerDensitySeconds, 1)},
                     {QStringLiteral("from_means"), Number(r.powerDensityMeans, 1)},
                     {QStringLiteral("fitted"), Number(r.powerDensityFitted, 1)}}},
        {QStringLiteral("energy_rose"), rose},
        {QStringLiteral("turbulence"),
         QJsonObject{{QStringLiteral("category"), r.turbulenceCategory.isEmpty()
                                                      ? QJsonValue(QJsonValue::Null)
                                                      : QJsonValue(r.turbulenceCategory)},
                     {QStringLiteral("bins"), tiBins}}},
        {QStringLiteral("hub"),
         QJsonObject{{QStringLiteral("measurement_height"), r.measurementHeight},
                     {QStringLiteral("hub_height"), r.hubHeight},
                     {QStringLiteral("shear"), Number(r.shear, 4)},
                     {QStringLiteral("shear_from"), shearFrom},
                     {QStringLiteral("shear_pairs"), r.shearPairs},
                     {QStringLiteral("mean_speed"), Number(r.hubMeanSpeed, 3)},
                     {QStringLiteral("weibull"), WeibullJson(r.hubMle)},
                     {QStringLiteral("power_density"), Number(r.hubPowerDensity, 1)}}},
        {QStringLiteral("energy"), energy},
        {QStringLiteral("current_block"),
         running ? QJsonValue(RecordJson(*running)) : QJsonValue(QJsonValue::Null)}};
}
