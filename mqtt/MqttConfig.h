// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

// Where and how one client reaches its broker. Nothing here is ever logged: it holds a password.
struct MqttConfig {
    QString host;
    int port = 1883;
    QString user; // empty: no user name or password is sent
    QString password;
    bool tls = false;
    QString caFile;   // with TLS: the CA that signed the broker's certificate; empty: the system's
    QString clientId; // empty: the library makes one up
    // With a topic: the will "offline" (retained) is left with the broker, "online" (retained)
    // is published after each connect and "offline" at an orderly stop.
    QString availabilityTopic;
    int keepAliveSeconds = 30;
    // The most one attempt may take from its start to the broker's answer (name lookup, TCP,
    // TLS, CONNACK); past it the attempt ends as "no answer".
    int connectTimeoutMs = 10000;
    // Waits between attempts (the outputs' one back-off policy): the first, doubled after each
    // failure up to the last, plus up to this share at random so that stations that lost the
    // broker together do not return together.
    int firstRetryMs = 1000;
    int maxRetryMs = 60000;
    double retryJitter = 0.1;
};
