// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "mqtt/MqttPublisher.h"

#include <QString>

// The MQTT settings of the preferences store, read and written in one place.
struct MqttSettings {
    bool enabled = false;
    QString host;
    int port = 1883;
    QString user;
    QString password;
    bool tls = false;
    QString caFile;
    QString baseTopic; // as typed: empty means ventaro/<station id>
    int intervalSeconds = 5;
    bool discovery = true;
    QString stationId;
    QString stationName;     // empty: "Ventaro <station id>"
    QString discoveryPrefix; // as typed: empty means "homeassistant"

    // Reads the keys; the defaults must be installed. Out-of-range numbers are brought into
    // range (port 1..65535, else 1883; interval 1..3600 s).
    static MqttSettings FromPrefs();
    // Stores every key in memory (PrefsModule::SavePrefs writes the file).
    void ToPrefs() const;

    // What is wrong with the settings for connecting, in a sentence; empty when nothing is.
    QString Problem() const;
    // What makes the topics unusable (the base topic, the discovery prefix); empty when nothing.
    // Checked even while publishing is off, so that an unusable topic is never stored.
    QString TopicProblem() const;
    // The connection alone, for a test or the publisher.
    MqttConfig Connection() const;
    // Everything the publisher needs.
    MqttPublisher::Settings Publisher() const;
};
