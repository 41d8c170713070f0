// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "wind/Quality.h"
#include "wind/WindSecond.h"
#include "wind/WindStatistics.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <optional>

// What another station's live stream says, read into plain values: the framing of
// Server-Sent Events and the payloads of its `current`, `seconds` and `quality` events. Plain
// code, bounded: a stream that sends an event larger than MaxEventBytes is refused.
namespace follow {

struct SseEvent {
    QByteArray name = "message";
    QByteArray id; // empty: the event carried none
    QByteArray data;
};

// Cuts a byte stream into events (lines ending in LF, CR LF or CR; fields "event", "data",
// "id"; comment lines ignored).
class SseParser {
public:
    static constexpr qsizetype MaxEventBytes = 1024 * 1024;

    // False when an event grew beyond MaxEventBytes: the stream is not one to trust.
    bool Feed(const QByteArray& bytes);
    // The events completed so far, oldest first.
    QVector<SseEvent> Take();
    void Clear();

private:
    void Line(const QByteArray& line);

    QByteArray pLine;
    bool pAfterCr = false;
    SseEvent pEvent;
    bool pHasData = false;
    QVector<SseEvent> pDone;
};

// One `current` event: the source's newest reading and its figures.
struct FollowedReading {
    qint64 ms = 0;      // the reading's time at the source (the event's id), ms since 1970
    QString station;    // the source's name
    QString connection; // the source's own connection word ("connected", ...)
    double ageSeconds = 0;
    double mps = 0;
    int direction = 0;
    wind::QcVerdict qc;
    // The source's live figures, the fields the stream carries (means, gust, lull, prevailing
    // direction, Beaufort, coverage, quality counts and shares).
    WindFigures figures;
};

// Reads a `current` event whose id is `id`; nothing when it carries no reading.
std::optional<FollowedReading> ParseCurrent(const QByteArray& data, const QByteArray& id);
// Reads a `seconds` event of a replay: each second as one reading of its mean, with its
// highest and lowest and its direction, flagged as the source flagged it.
QVector<WindSecond> ParseSeconds(const QByteArray& data);
// Reads a `quality` event: the second's time (s since 1970) and its whole verdict.
std::optional<std::pair<qint64, wind::QcVerdict>> ParseQuality(const QByteArray& data);

// The verdict of the API's words ({"speed", "direction", "reasons"}).
wind::QcVerdict VerdictOf(const QString& speed, const QString& direction,
                          const QStringList& reasons);

} // namespace follow
