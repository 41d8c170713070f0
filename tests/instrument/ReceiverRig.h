// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "FixedSerialPorts.h"
#include "PtyBoard.h"
#include "RecordingDialogs.h"
#include "instrument/Observer.h"
#include "instrument/WeatherData.h"
#include "platform/Platform.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

// The receiver with its field list in view, to check what a line left behind.
class ProbeWeatherData : public WeatherData {
public:
    using WeatherData::WeatherData;
    QStringList Messages() const { return messages; }
};

// Remembers the four fields of every line it was told about, read through getMessage() as the
// main window reads them, and runs an optional action inside update().
class RecordingObserver : public Observer {
public:
    explicit RecordingObserver(WeatherData* data = nullptr) : data(data) {}
    void update() override {
        QStringList fields;
        for (qint32 i = 0; i < 4; ++i)
            fields << data->getMessage(i);
        seen << fields;
        if (onUpdate)
            onUpdate();
    }
    WeatherData* data;
    QList<QStringList> seen;
    std::function<void()> onUpdate;
};

// A receiver on a pseudo-terminal board, chosen by index from the installed port list, with
// a recording observer registered and message boxes recorded.
struct ReceiverRig {
    PtyBoard board;
    FixedSerialPorts ports{{board.slavePath()}};
    platform::ScopedSerialPorts scopedPorts{&ports};
    RecordingDialogs dialogs;
    platform::ScopedDialogs scopedDialogs{&dialogs};
    std::unique_ptr<ProbeWeatherData> receiver =
        std::make_unique<ProbeWeatherData>(0, QStringLiteral(","), 4);
    RecordingObserver observer{receiver.get()};

    ReceiverRig() { receiver->addObserver(&observer); }
    bool open() { return board.isOpen() && receiver->Open(); }
};
