// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/WorkApi.h"

#include "gonogo/JobChain.h"
#include "gonogo/JobRecord.h"
#include "wind/WindUnits.h"

#include <QJsonArray>

#include <cmath>

namespace web {

namespace {

QJsonValue Number(const std::optional<double>& v, int decimals = 1) {
    if (!v || !std::isfinite(*v))
        return QJsonValue(QJsonValue::Null);
    const double scale = std::pow(10.0, decimals);
    return std::round(*v * scale) / scale;
}

const wind::SpeedUnit& Unit(const QString& unit) {
    const wind::SpeedUnit* u = wind::FindUnit(unit);
    return u ? *u : wind::MetresPerSecond();
}

std::optional<double> Speed(const std::optional<double>& mps, const wind::SpeedUnit& unit) {
    return mps ? std::optional<double>(wind::FromMps(*mps, unit)) : std::nullopt;
}

} // namespace

QJsonObject ProfilesJson(const WorkAnnouncement& work, const QString& unit) {
    QJsonArray profiles;
    for (const AnnouncedProfile& p : work.profiles)
        profiles.append(QJsonObject{
            {"name", p.name},
            {"state", p.level},
            {"reason", p.reason},
            {"since", p.since},
            {"clearAt", p.clearAt ? QJsonValue(*p.clearAt) : QJsonValue(QJsonValue::Null)},
            {"mean", Number(p.mean)},
            {"gust", Number(p.gust)},
            {"unit", p.unitLabel},
            {"profile", p.text},
        });
    QJsonObject job{{"running", work.job.running}};
    if (work.job.running) {
        job.insert("id", work.job.id);
        job.insert("name", work.job.name);
        job.insert("operator", work.job.operatorName);
        job.insert("profile", work.job.profile);
        job.insert("started", work.job.started);
    }
    return QJsonObject{{"profiles", profiles}, {"job", job}, {"trend", TrendJson(work, unit)}};
}

QJsonObject TrendJson(const WorkAnnouncement& work, const QString& unit) {
    const wind::SpeedUnit& u = Unit(unit);
    const wind::WindTrend& t = work.trend;
    return QJsonObject{
        {"windowMinutes", t.windowMinutes},
        {"coverage", Number(t.coverage, 3)},
        {"unit", QString::fromUtf8(u.web)},
        {"mean", Number(Speed(t.mean, u))},
        {"meanTrendPerHour", Number(Speed(t.meanTrend, u))},
        {"meanChange", Number(Speed(t.meanChange, u))},
        {"direction", Number(t.direction, 0)},
        {"directionTrendPerHour", Number(t.directionTrend)},
        {"directionShift", Number(t.directionShift)},
        {"spread", Number(t.spread)},
        {"oscillating", t.oscillating},
        {"periodMinutes", Number(t.periodMinutes)},
        {"amplitude", Number(t.amplitude)},
        {"persistent", t.persistent},
        {"words", QJsonArray::fromStringList(work.trendWords)},
    };
}

QJsonObject JobsJson(const QString& historyPath) {
    QList<HistoryStore::JobRow> rows;
    QString error;
    if (historyPath.isEmpty())
        return QJsonObject{{"jobs", QJsonArray()}, {"error", "the history is off"}};
    if (!gonogo::ReadJobs(historyPath, &rows, &error))
        return QJsonObject{{"jobs", QJsonArray()}, {"error", error}};
    const gonogo::ChainReport report = gonogo::VerifyJobs(rows);
    QJsonArray jobs;
    for (const HistoryStore::JobRow& row : rows) {
        const auto record = gonogo::JobRecord::FromContent(row.content);
        QJsonObject o{{"id", row.id},
                      {"started", row.started},
                      {"ended", row.ended ? QJsonValue(*row.ended) : QJsonValue(QJsonValue::Null)},
                      {"sealed", row.seq.has_value()},
                      {"hash", row.hash},
                      {"previousHash", row.prevHash}};
        if (record) {
            o.insert("name", record->name);
            o.insert("operator", record->operatorName);
            o.insert("profile", record->profileName);
        }
        for (const gonogo::JobCheck& c : report.checks)
            if (c.id == row.id) {
                o.insert("intact", c.ok);
                o.insert("check", c.words);
            }
        jobs.append(o);
    }
    return QJsonObject{{"jobs", jobs},
                       {"intact", report.Ok()},
                       {"summary", report.Summary()},
                       {"lines", QJsonArray::fromStringList(report.Lines())}};
}

bool JobExport(const QString& historyPath, qint64 id, bool pdf, QByteArray* body, int* status,
               QString* error) {
    QList<HistoryStore::JobRow> rows;
    if (historyPath.isEmpty() || !gonogo::ReadJobs(historyPath, &rows, error)) {
        *status = 503;
        if (historyPath.isEmpty())
            *error = QStringLiteral("the history is off");
        return false;
    }
    for (const HistoryStore::JobRow& row : rows) {
        if (row.id != id)
            continue;
        auto record = gonogo::JobRecord::FromContent(row.content);
        if (!record) {
            *status = 500;
            *error = QStringLiteral("record %1 cannot be read").arg(id);
            return false;
        }
        record->id = row.id;
        *body = pdf ? gonogo::JobPdf(*record, row.prevHash, row.hash)
                    : gonogo::JobCsv(*record, row.prevHash, row.hash);
        return true;
    }
    *status = 404;
    *error = QStringLiteral("no job record %1").arg(id);
    return false;
}

} // namespace web
