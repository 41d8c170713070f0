// SPDX-License-Identifier: GPL-3.0-or-later
#include "alerts/StationChannel.h"

#include "output/StationView.h"

StationChannel::StationChannel(StationView& station, QObject* parent)
    : AlertChannel(parent), pStation(station) {}

void StationChannel::Send(const AlertMessage& message) {
    AnnouncedAlert alert;
    alert.rule = message.rule;
    alert.title = message.title;
    alert.text = message.text;
    alert.state = message.state;
    alert.condition = message.condition;
    alert.time = message.time;
    alert.value = message.value;
    alert.unit = message.unit;
    QString words;
    const bool ok = pStation.AnnounceAlert(alert, &words);
    emit finished(ok, words);
}
