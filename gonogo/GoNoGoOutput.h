// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "gonogo/JobRecord.h"
#include "gonogo/ProfileJudge.h"
#include "history/HistoryStore.h"
#include "output/StationOutput.h"
#include "wind/WindTrend.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Go or no-go as one of the station's outputs: each judged second feeds the wind trends and
// judges every work-window profile against the live figures; the states, the job and the trends
// go to the station (StationView::AnnounceWork) for the page, MQTT, the alerts and the windows
// to show. A job started with a name, an operator and a profile is recorded in the history file:
// the figures at its start, every 15 minutes and at its end, every change of its profile's
// state, the quality of its seconds and the station's position; stopping it seals the record
// into the hash chain. A job still open when the program stops is sealed as such; one left open
// by a program that died is sealed at the next start, saying so.
class GoNoGoOutput : public StationOutput {
    Q_OBJECT
public:
    static constexpr qint64 FiguresEverySeconds = 15 * 60;

    explicit GoNoGoOutput(StationView& station, QObject* parent = nullptr);
    ~GoNoGoOutput() override;

    QString OutputName() const override { return QStringLiteral("go/no-go"); }
    void ApplySettings() override;
    void TakeSecond(const WindSecond& second) override;
    bool TakeJobRequest(const JobRequest& request, QString* words) override;
    void Stop() override;
    OutputHealth Health() const override;

    // Judges every profile as of the second `t` (UTC seconds) and announces the result.
    void Evaluate(qint64 t);
    bool StartJob(const JobRequest& request, qint64 t, QString* words);
    bool StopJob(const QString& who, qint64 t, QString* words);
    const std::optional<gonogo::JobRecord>& Job() const { return pJob; }
    const QList<gonogo::ProfileJudge>& Judges() const { return pJudges; }
    wind::WindTrend Trend(qint64 t) const { return pTrends.Trend(t, pTrendMinutes); }

private:
    bool OpenStore(QString* error);
    // False while another program on this profile records the history (this one only reads
    // it): its jobs are its own, neither started nor sealed here.
    bool HistoryIsOurs() const;
    bool SaveJob(QString* error);
    void SealOpenJobsLeftBehind();
    void AddFigures(qint64 t, const QString& kind);
    void Announce(qint64 t);
    void Say(const QString& text, StationMessage::Kind kind);
    // The trends start from the seconds the history kept before `t`, so a restart does not
    // leave the race officer without them for half an hour.
    void ResumeTrends(qint64 t);

    QString pProfilesText;
    QList<gonogo::ProfileJudge> pJudges;
    wind::WindTrendSeries pTrends;
    int pTrendMinutes = wind::WindTrendSeries::DefaultMinutes;
    std::optional<double> pLatitude, pLongitude;
    double pAnemometerHeight = 0;
    QString pStationName;
    qint64 pLastSecond = 0;

    HistoryStore pStore;
    QString pStorePath;
    bool pLeftBehindChecked = false;
    bool pTrendsResumed = false;
    std::optional<gonogo::JobRecord> pJob;
    qint64 pNextFigures = 0;
    bool pJobUnsaved = false;
    QString pLastProblem;
};
