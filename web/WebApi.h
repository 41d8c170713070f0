// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "history/HistoryStore.h"
#include "web/WebQuery.h"
#include "wind/WindSecond.h"
#include "wind/WindUnits.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QVector>

#include <memory>

class HistoryQuery;
class StationView;

// The answers of the JSON API and the metrics, made from what the station shows its outputs
// and from the wind history (read through connections of its own, never writing). Speeds are
// given in m/s and, where a person reads them, in the station's unit too.
class WebApi {
public:
    explicit WebApi(StationView& station);
    ~WebApi();

    // The reading with the live figures: /api/v1/current and each live event.
    QJsonObject Current(const QString& stationName) const;
    QJsonObject Station(const QString& stationName, int streamClients) const;
    // /api/v1/history: JSON, or CSV when the request asks for it.
    QByteArray History(const web::RangeRequest& range, QByteArray* contentType);
    QJsonObject Rose(const web::RangeRequest& range);
    QJsonObject Records();
    QByteArray Metrics(int streamClients, quint64 eventsSent, quint64 clientsDropped,
                       quint64 connectionsRefused) const;

    // /api/v1/aviation: the wind group in both forms and each runway end's components, speeds
    // in the aviation unit (knots or m/s).
    QJsonObject Aviation() const;
    // /api/v1/aviation/coverage: the crosswind coverage of the minute rows in the range, JSON
    // or CSV; false when the history cannot be read (`error` says why).
    bool Coverage(const web::RangeRequest& range, QByteArray* body, QByteArray* contentType,
                  QString* error);

    // Stored seconds in [from, to), oldest first: the part of a stream's replay that the
    // station's own memory no longer holds.
    QVector<WindSecond> StoredSeconds(qint64 from, qint64 to);

    // The speed units (key, label, factor from m/s) and the Beaufort scale (each force's lower
    // bound in m/s and its name): /api/v1/units, and the page's own conversions.
    static QJsonObject Units();
    // The station's position ("StationLatitude:", "StationLongitude:"), or null.
    static QJsonValue Position();

    // A verdict in the API's words: {"speed", "direction", "reasons"}.
    static QJsonObject Quality(const wind::QcVerdict& verdict);
    // "pass", "suspect" or "fail": the worse of a verdict's two flags ("not evaluated" is a
    // pass, "missing" a fail), for a second of the stream and a point of the page's charts.
    static QString QualityWord(const wind::QcVerdict& verdict);

    // A speed as the API names it: m/s, its value in `unit` and the unit's key; null for none.
    static QJsonValue SpeedJson(std::optional<double> mps, const wind::SpeedUnit& unit);

    static QString IsoTime(const QDateTime& time);
    static QString IsoTime(qint64 seconds);

private:
    bool OpenStore();
    QString HistoryPath() const;

    StationView& pStation;
    std::unique_ptr<HistoryQuery> pQuery;
    QString pQueryPath;
    HistoryStore pStore;
    QString pStorePath;
    QJsonObject pRecords;
    qint64 pRecordsAt = 0; // ms since 1970 when pRecords was made
};
