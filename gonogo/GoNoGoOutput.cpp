// SPDX-License-Identifier: GPL-3.0-or-later
#include "gonogo/GoNoGoOutput.h"

#include "output/StationView.h"
#include "prefs/Settings.h"
#include "prefs/StationName.h"
#include "wind/WindUnits.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

// Text counts only if it parses whole as a finite number within plus or minus `limit`; "91"
// against 90, or "12abc", gives none.
std::optional<double> Coordinate(const QString& text, double limit) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::abs(v) > limit)
        return std::nullopt;
    return v;
}

} // namespace

GoNoGoOutput::GoNoGoOutput(StationView& station, QObject* parent)
    : StationOutput(station, parent) {}

GoNoGoOutput::~GoNoGoOutput() = default;

void GoNoGoOutput::Say(const QString& text, StationMessage::Kind kind) {
    emit messageForUser(StationMessage{text, kind, OutputName()});
}

void GoNoGoOutput::ApplySettings() {
    const QString text = settings::WorkProfiles.Text();
    // Profiles are parsed again only when their text changed; otherwise every judge keeps its
    // state.
    if (text != pProfilesText) {
        pProfilesText = text;
        QStringList errors;
        const QList<gonogo::WorkProfile> profiles = gonogo::ProfilesFromText(text, &errors);
        // A profile whose line did not change keeps its judge (its level and clearing time).
        QList<gonogo::ProfileJudge> judges;
        for (const gonogo::WorkProfile& p : profiles) {
            // A judge is reused only for a profile equal to its own; any change to a line gives a
            // fresh judge.
            const auto same = std::find_if(pJudges.begin(), pJudges.end(),
                                           [&](const auto& j) { return j.Profile() == p; });
            judges << (same != pJudges.end() ? *same : gonogo::ProfileJudge(p));
        }
        pJudges = judges;
        // Each line the parser rejected is reported once as a warning, while the valid profiles
        // are used.
        for (const QString& e : errors)
            Say(QStringLiteral("Go/no-go: %1 (left out)").arg(e), StationMessage::Kind::Warning);
        emit healthChanged();
    }
    // Example: a setting of 2 minutes becomes 5; anything above MaxMinutes becomes MaxMinutes.
    pTrendMinutes =
        std::clamp(settings::TrendMinutes.Int32(), 5, wind::WindTrendSeries::MaxMinutes);
    pLatitude = Coordinate(settings::StationLatitude.Text(), 90);
    pLongitude = Coordinate(settings::StationLongitude.Text(), 180);
    // Both coordinates or neither, so a job never records half a position.
    if (!pLatitude || !pLongitude)
        pLatitude = pLongitude = std::nullopt;
    // A negative or unparsable height becomes 0.
    pAnemometerHeight = std::max(0.0, settings::StationHeight.Text().trimmed().toDouble());
    pStationName = settings::StationNameShown();
}

void GoNoGoOutput::ResumeTrends(qint64 t) {
    // Set before any check, so a missing or unreadable history is tried once only.
    pTrendsResumed = true;
    const QString path = Station().HistoryPath();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    HistoryStore reader;
    if (!reader.Open(path, false, false).Ok())
        return;
    // Only the last MaxMinutes before `t` are read, all that any trend can use.
    const qint64 from = t - wind::WindTrendSeries::MaxMinutes * 60LL;
    reader.ForEachSecond(from, t, [this](const WindSecond& s) { pTrends.Add(s); });
}

void GoNoGoOutput::TakeSecond(const WindSecond& second) {
    // The history is replayed before this second is added, so the series takes seconds in time
    // order.
    if (!pTrendsResumed)
        ResumeTrends(second.t);
    pTrends.Add(second);
    // Only seconds with at least one reading, good or refused, count toward the job's tallies; a
    // failed second is not also counted as suspect.
    if (pJob && (second.n > 0 || second.failedReadings > 0)) {
        ++pJob->seconds;
        if (second.Failed())
            ++pJob->failedSeconds;
        else if (second.qc.speed == wind::QcFlag::Suspect ||
                 second.qc.direction == wind::QcFlag::Suspect)
            ++pJob->suspectSeconds;
    }
    Evaluate(second.t);
}

void GoNoGoOutput::Evaluate(qint64 t) {
    // Keeps the newest second ever judged, so a job's times never go back.
    pLastSecond = std::max(pLastSecond, t);
    // A job a program left open when it died is sealed as soon as its file is at hand.
    if (!pLeftBehindChecked && !Station().HistoryPath().isEmpty() &&
        QFileInfo::exists(Station().HistoryPath())) {
        QString error;
        OpenStore(&error);
    }
    const WindFigures f = Station().Figures();
    gonogo::ProfileInput in;
    in.t = t;
    in.mean2 = f.mean2;
    in.mean10 = f.mean10;
    in.gust = f.gust;
    in.direction = f.calm ? std::nullopt : f.direction;
    in.calm = f.calm;
    in.latitude = pLatitude;
    in.longitude = pLongitude;
    in.anemometerHeight = pAnemometerHeight;
    in.stationUnit = Station().Units();
    for (gonogo::ProfileJudge& judge : pJudges) {
        // Only a judge whose Step returns true is reported and, for the running job's profile,
        // logged as an event.
        if (!judge.Step(in))
            continue;
        const gonogo::ProfileStatus& s = judge.Status();
        Say(QStringLiteral("%1: %2, %3")
                .arg(judge.Profile().name, gonogo::LevelName(s.level), s.reason),
            s.level == gonogo::Level::Stop ? StationMessage::Kind::Warning
                                           : StationMessage::Kind::Information);
        if (pJob && judge.Profile().name == pJob->profileName) {
            pJob->AddEvent({t, gonogo::LevelName(s.level), s.reason});
            pJobUnsaved = true;
        }
    }
    // Adding FiguresEverySeconds instead of t + 900 keeps the marks on the start's 15-minute grid:
    // a job started at 1000 gets figures at 1900, 2800 and on.
    if (pJob && t >= pNextFigures) {
        AddFigures(t, QStringLiteral("15 min"));
        pNextFigures += FiguresEverySeconds;
    }
    if (pJob && pJobUnsaved) {
        QString error;
        // A failure is said only when its text differs from the last, so a lasting problem does
        // not flood the user; pJobUnsaved stays set and the next second tries again.
        if (!SaveJob(&error) && error != pLastProblem) {
            pLastProblem = error;
            Say(QStringLiteral("The job record could not be written (%1); trying again").arg(error),
                StationMessage::Kind::Warning);
        }
    }
    // Announced on every second, changed or not.
    Announce(t);
}

void GoNoGoOutput::AddFigures(qint64 t, const QString& kind) {
    const WindFigures f = Station().Figures();
    QString level;
    // Precondition: a job is running. The level is that of the judge named as the job's profile,
    // or empty if none is.
    for (const gonogo::ProfileJudge& j : pJudges)
        if (j.Profile().name == pJob->profileName)
            level = gonogo::LevelName(j.Status().level);
    pJob->figures.append(
        {t, kind, f.mean2, f.mean10, f.gust, f.calm ? std::nullopt : f.direction, level});
    pJobUnsaved = true;
}

void GoNoGoOutput::Announce(qint64 t) {
    WorkAnnouncement work;
    for (const gonogo::ProfileJudge& j : pJudges) {
        const gonogo::ProfileStatus& s = j.Status();
        AnnouncedProfile p;
        p.name = j.Profile().name;
        p.level = gonogo::LevelName(s.level);
        p.reason = s.reason;
        // Every profile is announced; the job part is filled only while one runs.
        p.since = s.since;
        p.clearAt = s.clearAt;
        p.mean = s.mean;
        p.gust = s.gust;
        p.unitLabel = s.unitLabel;
        p.text = j.Profile().ToText();
        work.profiles << p;
    }
    if (pJob) {
        work.job.running = true;
        work.job.id = pJob->id;
        work.job.name = pJob->name;
        work.job.operatorName = pJob->operatorName;
        work.job.profile = pJob->profileName;
        work.job.started = pJob->started;
    }
    work.trend = pTrends.Trend(t, pTrendMinutes);
    const wind::SpeedUnit* unit = wind::FindUnit(Station().Units());
    // A station unit FindUnit does not know falls back to m/s for the trend words.
    work.trendWords = wind::TrendWords(work.trend, unit ? *unit : wind::MetresPerSecond());
    Station().AnnounceWork(work);
}

bool GoNoGoOutput::HistoryIsOurs() const {
    // Only the history output reading "read-only" makes the file another program's; with no
    // history output listed, it counts as ours.
    for (const OutputHealth& h : Station().OutputsHealth())
        if (h.name == QLatin1String("history"))
            return h.state != QLatin1String("read-only");
    return true;
}

bool GoNoGoOutput::OpenStore(QString* error) {
    const QString path = Station().HistoryPath();
    // Precondition: `error` is not null, as every failure writes to it.
    if (path.isEmpty()) {
        *error = QStringLiteral("the history is off, and job records are kept in its file");
        return false;
    }
    if (!HistoryIsOurs()) {
        *error = QStringLiteral("another Ventaro on this computer records the history: start "
                                "the job there");
        return false;
    }
    // An open store on the same path is reused; a changed path opens the new file.
    if (pStore.IsOpen() && pStorePath == path)
        return true;
    const HistoryStore::Result r = pStore.Open(path, true, false);
    if (!r.Ok()) {
        *error = r.detail;
        return false;
    }
    pStorePath = path;
    // Jobs left behind are sealed once, on the first successful open only.
    if (!pLeftBehindChecked) {
        pLeftBehindChecked = true;
        SealOpenJobsLeftBehind();
    }
    return true;
}

void GoNoGoOutput::SealOpenJobsLeftBehind() {
    QList<HistoryStore::JobRow> open;
    pStore.ForEachJob([&](const HistoryStore::JobRow& row) {
        // Rows without a seq are the unsealed ones; the running job's own row is left alone.
        if (!row.seq && (!pJob || row.id != pJob->id))
            open << row;
    });
    for (HistoryStore::JobRow row : open) {
        auto record = gonogo::JobRecord::FromContent(row.content);
        // Content that does not parse is skipped and stays unsealed.
        if (!record)
            continue;
        record->id = row.id;
        // A job left behind ends at its last figures, or at its start if it has none.
        record->ended = record->figures.isEmpty() ? record->started : record->figures.last().t;
        record->endedBy = QStringLiteral("not stopped: the program ended during the job");
        row.content = record->Content();
        row.ended = record->ended;
        // Said only when the seal succeeded.
        if (pStore.SealJob(&row).Ok())
            Say(QStringLiteral(
                    "Job \"%1\" was still open from an earlier run; its record is sealed "
                    "as it stood")
                    .arg(record->name),
                StationMessage::Kind::Warning);
    }
}

bool GoNoGoOutput::SaveJob(QString* error) {
    if (!OpenStore(error))
        return false;
    HistoryStore::JobRow row;
    row.id = pJob->id;
    row.started = pJob->started;
    row.ended = pJob->ended;
    row.content = pJob->Content();
    const HistoryStore::Result r = pStore.PutJob(&row);
    if (!r.Ok()) {
        *error = r.detail;
        return false;
    }
    // The id left in the row by PutJob is kept, so the next save writes to the same record.
    pJob->id = row.id;
    pJobUnsaved = false;
    pLastProblem.clear();
    return true;
}

bool GoNoGoOutput::TakeJobRequest(const JobRequest& request, QString* words) {
    // The time never falls behind the last judged second, even if the clock is behind.
    const qint64 t = std::max(pLastSecond, QDateTime::currentSecsSinceEpoch());
    return request.kind == JobRequest::Kind::Start ? StartJob(request, t, words)
                                                   : StopJob(request.who, t, words);
}

bool GoNoGoOutput::StartJob(const JobRequest& request, qint64 t, QString* words) {
    // Every refusal writes its reason when `words` is given and returns false.
    const auto refuse = [&](const QString& why) {
        if (words)
            *words = why;
        return false;
    };
    if (pJob)
        return refuse(QStringLiteral("job \"%1\" is running: stop it first").arg(pJob->name));
    const QString name = request.name.trimmed().left(200);
    const QString operatorName = request.operatorName.trimmed().left(200);
    if (name.isEmpty() || operatorName.isEmpty())
        return refuse(QStringLiteral("a job needs a name and an operator"));
    const auto judge = std::find_if(pJudges.begin(), pJudges.end(), [&](const auto& j) {
        // The requested profile name is trimmed and matched ignoring case.
        return j.Profile().name.compare(request.profile.trimmed(), Qt::CaseInsensitive) == 0;
    });
    if (judge == pJudges.end())
        return refuse(QStringLiteral("no profile is called \"%1\"").arg(request.profile.left(100)));
    QString error;
    // The store is opened first, so no job starts without a place to record it.
    if (!OpenStore(&error))
        return refuse(QStringLiteral("no job record: %1").arg(error));
    gonogo::JobRecord job;
    job.name = name;
    job.operatorName = operatorName;
    job.station = pStationName;
    job.profileName = judge->Profile().name;
    job.profileText = judge->Profile().ToText();
    const QString unit =
        judge->Profile().unit.isEmpty() ? Station().Units() : judge->Profile().unit;
    // The profile's own unit, else the station's; a unit FindUnit does not know is written as
    // "M/S".
    job.unit = wind::FindUnit(unit) ? QString::fromLatin1(wind::FindUnit(unit)->written)
                                    : QStringLiteral("M/S");
    job.started = t;
    job.startedBy = request.who;
    job.latitude = pLatitude;
    job.longitude = pLongitude;
    job.anemometerHeight = pAnemometerHeight;
    pJob = job;
    AddFigures(t, QStringLiteral("start"));
    const gonogo::ProfileStatus& s = judge->Status();
    if (!s.reason.isEmpty())
        pJob->AddEvent(
            {t, gonogo::LevelName(s.level), QStringLiteral("at the start: ") + s.reason});
    // The first 15-minute figures fall FiguresEverySeconds after the start.
    pNextFigures = t + FiguresEverySeconds;
    if (!SaveJob(&error)) {
        // On a failed save the job is dropped, as if never started.
        pJob.reset();
        return refuse(QStringLiteral("no job record: %1").arg(error));
    }
    Say(QStringLiteral("Job \"%1\" started by %2 under profile \"%3\" (%4)")
            .arg(pJob->name, pJob->operatorName, pJob->profileName, request.who),
        StationMessage::Kind::Information);
    if (words)
        *words = QStringLiteral("started job \"%1\", record %2").arg(pJob->name).arg(pJob->id);
    Announce(t);
    emit healthChanged();
    return true;
}

bool GoNoGoOutput::StopJob(const QString& who, qint64 t, QString* words) {
    if (!pJob) {
        if (words)
            *words = QStringLiteral("no job is running");
        return false;
    }
    AddFigures(t, QStringLiteral("end"));
    pJob->ended = t;
    pJob->endedBy = who;
    QString error;
    // On failure the end time and the "end" figures are undone, so the job runs on and stopping
    // can be tried again.
    if (!SaveJob(&error)) {
        pJob->ended.reset();
        pJob->figures.removeLast();
        if (words)
            *words = QStringLiteral("the record could not be written: %1").arg(error);
        return false;
    }
    HistoryStore::JobRow row;
    row.id = pJob->id;
    row.started = pJob->started;
    row.ended = pJob->ended;
    row.content = pJob->Content();
    // The row is saved with its end first, then sealed; the seal fills row.hash, shown below.
    const HistoryStore::Result sealed = pStore.SealJob(&row);
    if (!sealed.Ok()) {
        pJob->ended.reset();
        pJob->figures.removeLast();
        if (words)
            *words = QStringLiteral("the record could not be sealed: %1").arg(sealed.detail);
        return false;
    }
    Say(QStringLiteral("Job \"%1\" stopped (%2); record %3 sealed, SHA-256 %4")
            .arg(pJob->name, who)
            .arg(row.id)
            .arg(row.hash),
        StationMessage::Kind::Information);
    if (words)
        *words = QStringLiteral("stopped job \"%1\"; record %2 sealed").arg(pJob->name).arg(row.id);
    // The job is cleared only after the seal succeeded.
    pJob.reset();
    Announce(t);
    emit healthChanged();
    return true;
}

void GoNoGoOutput::Stop() {
    // A running job is stopped in the program's name; its words are not wanted, and the store
    // closes whatever the outcome.
    if (pJob)
        StopJob(QStringLiteral("the program, as it stopped"),
                std::max(pLastSecond, QDateTime::currentSecsSinceEpoch()), nullptr);
    pStore.Close();
}

OutputHealth GoNoGoOutput::Health() const {
    OutputHealth h;
    h.name = OutputName();
    // Enabled only with at least one profile; ok while the last write of the job record succeeded.
    h.enabled = !pJudges.isEmpty();
    h.ok = pLastProblem.isEmpty();
    if (!h.enabled)
        h.state = QStringLiteral("no profiles");
    else if (!pLastProblem.isEmpty())
        h.state = QStringLiteral("job record not written: ") + pLastProblem;
    else if (pJob)
        h.state = QStringLiteral("recording job \"%1\"").arg(pJob->name);
    else
        h.state =
            QStringLiteral("%1 profile%2").arg(pJudges.size()).arg(pJudges.size() == 1 ? "" : "s");
    return h;
}
