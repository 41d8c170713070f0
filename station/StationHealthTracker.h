// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "station/StationHealth.h"
#include "station/WindStation.h"

#include <QObject>
#include <QPointer>

#include <array>

// Follows a station's signals and keeps what StationHealth reports: the connection, the last
// accepted line, the lines accepted and rejected over the last minute (a ring of one slot per
// second, so memory stays fixed at any rate), the last log write and the last post's outcome.
class StationHealthTracker : public QObject {
    Q_OBJECT
public:
    explicit StationHealthTracker(WindStation* station, QObject* parent = nullptr);
    // The health as of now (samples the receiver's count of bad lines).
    StationHealth Health();
    static QString ConnectionText(WindStation::Connection state);

private:
    struct Slot {
        qint64 second = -1;
        int accepted = 0;
        int rejected = 0;
    };
    Slot& At(qint64 second);
    QString MqttText() const;
    void SampleRejected(qint64 second);

    QPointer<WindStation> pStation;
    StationHealth pHealth;
    std::array<Slot, 60> pPerSecond{};
    quint64 pLastBad = 0;
};
