// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "mqtt/MqttPayloads.h"
#include "wind/AviationReport.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The aviation wind as Home Assistant sees it: `<base>/aviation` (retained) carries the wind
// groups and each runway's crosswind; the entities are the METAR and local wind groups and one
// crosswind sensor per runway (the gust's crosswind, the side, the favoured end and whether the
// limit is reached as its attributes). Plain functions, no connection.
namespace MqttAviation {

struct Runway {
    QString name;                    // "09/27"
    QString objectId;                // "09_27"
    std::optional<double> crosswind; // in the aviation unit, the mean's, unsigned
    std::optional<double> crosswindGust;
    QString side;     // of the favoured end (else the first): "left", "right", "variable"
    QString favoured; // the favoured end's designator, or empty
    bool limitExceeded = false;
};

// What is published: nothing while the user has the aviation outputs off.
struct State {
    bool enabled = false;
    QString metar;
    QString local;
    QString unit; // Home Assistant's spelling: "kn" or "m/s"
    QList<Runway> runways;
    bool operator==(const State& o) const;
};

State FromReport(const AviationReport& report);
QString Topic(const QString& base);
QByteArray Json(const State& state);
// The entities' configs for `state` (none when off).
QList<MqttMessage> Discovery(const StationInfo& station, const QString& base,
                             const WindSnapshot& snapshot, const State& state,
                             const MqttPayloads::DiscoveryOptions& options);
// The config topic of each entity `state` has.
QStringList ConfigTopics(const StationInfo& station, const State& state, const QString& prefix);

} // namespace MqttAviation
