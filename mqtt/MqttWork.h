// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "mqtt/MqttPayloads.h"
#include "output/WorkAnnouncement.h"

#include <QList>
#include <QString>

// Go or no-go over MQTT: `<base>/work` (retained JSON: each profile's state and reason, the
// job, the wind trends), and for Home Assistant a sensor per profile (GO, CAUTION, STOP, with
// the reason and the figures as attributes), the job and the trends as sensors, a "Start job"
// button per profile and a "Stop job" button. Plain functions, no connection.
namespace MqttWork {

QString WorkTopic(const QString& base);
// `<base>/job/stop/set` and `<base>/job/start/<profile key>/set` (payload "PRESS").
QString JobStopTopic(const QString& base);
QString JobStartTopic(const QString& base, const QString& profileKey);
// The filter matching every start button's topic, and the profile key of one such topic
// (empty when it is not one).
QString JobStartFilter(const QString& base);
QString ProfileKeyOfStartTopic(const QString& base, const QString& topic);
// The key of each profile in topics, object ids and the JSON: its name in lower case with
// only letters, digits and "_", made unique by a number where two names give the same key.
QStringList ProfileKeys(const WorkAnnouncement& work);

// The retained state; speeds of the trends in `unit` (as the preferences write it) per hour.
QByteArray WorkJson(const WorkAnnouncement& work, const QString& unit);

// The configs of the work entities; the profile keys in `keys` (ProfileKeys) each get a
// sensor and a start button.
QList<MqttMessage> WorkDiscovery(const StationInfo& station, const QString& base,
                                 const WindSnapshot& snapshot, const WorkAnnouncement& work,
                                 const MqttPayloads::DiscoveryOptions& options);
// Empty retained payloads that remove the entities of profiles no longer there (`gone`), or
// of every work entity when `all`.
QList<MqttMessage> WorkDiscoveryRemoval(const StationInfo& station, const QString& prefix,
                                        const QStringList& gone, bool all);

} // namespace MqttWork
