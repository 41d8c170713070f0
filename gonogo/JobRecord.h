// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// The record of one job done under a work-window profile, as a spray operator shows it to an
// inspector: who, what, under which limits, where; the wind at the start, every 15 minutes and
// at the end; every change of the profile's state with its reason; the quality of the data over
// the span. Its content is one canonical JSON text (keys sorted, no spaces) that the history
// file keeps and the hash chain covers; the CSV and the one-page PDF are made from it.
namespace gonogo {

struct JobFigures {
    qint64 t = 0;
    QString kind; // "start", "15 min", "end"
    // m/s at the anemometer, degrees the wind comes from; absent when there were none.
    std::optional<double> mean2, mean10, gust, direction;
    QString level; // the profile's level then
};

struct JobEvent {
    qint64 t = 0;
    QString level; // "GO", "CAUTION", "STOP"
    QString reason;
};

struct JobRecord {
    static constexpr int MaxEvents = 2000; // beyond: counted in `eventsLeftOut`

    qint64 id = 0; // the row in the history file
    QString name;
    QString operatorName;
    QString station; // the station's name for people
    QString profileName;
    QString profileText; // the profile's stored line, limits and all
    QString unit;        // the unit the exports show speeds in ("MPH")
    qint64 started = 0;
    std::optional<qint64> ended;
    QString startedBy, endedBy; // "window", "web API", "Home Assistant", "tray"
    std::optional<double> latitude, longitude;
    double anemometerHeight = 0; // m; 0: not given
    QList<JobFigures> figures;
    QList<JobEvent> events;
    int eventsLeftOut = 0;
    // The judged seconds of the span: all with readings, suspect, failed.
    qint64 seconds = 0, suspectSeconds = 0, failedSeconds = 0;

    QByteArray Content() const;
    static std::optional<JobRecord> FromContent(const QByteArray& content);
    void AddEvent(const JobEvent& event);
};

// The record as CSV (RFC 4180: a header block of key,value lines, then one line per figure set
// and per state change, oldest first; speeds in the record's unit), with the hashes that chain it.
QByteArray JobCsv(const JobRecord& record, const QString& prevHash, const QString& hash);
// The record as a one-page PDF (A4, Helvetica): what the CSV holds, the state changes cut to
// what fits with a line saying how many more the CSV has.
QByteArray JobPdf(const JobRecord& record, const QString& prevHash, const QString& hash);

} // namespace gonogo
