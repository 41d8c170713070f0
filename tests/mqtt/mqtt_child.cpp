// SPDX-License-Identifier: GPL-3.0-or-later
// A program that connects with a will and then waits to be killed: the broker must then publish
// the will. Arguments: port, availability topic. Prints "connected" once connected.
#include "mqtt/MqttClient.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    MqttClient client;
    QObject::connect(&client, &MqttClient::connected, [] {
        std::puts("connected");
        std::fflush(stdout);
    });
    MqttConfig config;
    config.host = QStringLiteral("127.0.0.1");
    config.port = QString::fromLocal8Bit(argv[1]).toInt();
    config.availabilityTopic = QString::fromLocal8Bit(argv[2]);
    client.Start(config);
    return app.exec();
}
