#include "station/StationHealthTracker.h"

#include "platform/Platform.h"

#include <algorithm>

StationHealthTracker::StationHealthTracker(WindStation* station, QObject* parent)
    : QObject(parent), station(station) {
    health.connection = ConnectionText(station->State());
    connect(station, &WindStation::connectionChanged, this,
            [this](WindStation::Connection state, const QString&) {
                health.connection = ConnectionText(state);
            });
    connect(station, &WindStation::readingTaken, this, [this](const StationReading& reading) {
        health.lastLine = reading.time;
        const qint64 second = reading.time.toSecsSinceEpoch();
        ++At(second).accepted;
        SampleRejected(second);
    });
    connect(station, &WindStation::logLineWritten, this,
            [this] { health.lastLogWrite = platform::clock().Now(); });
    connect(station, &WindStation::postFinished, this, [this](int code) {
        const QString when = platform::clock().Now().toString(QStringLiteral("HH:mm:ss"));
        health.lastPost = code == 0 ? tr("OK at %1").arg(when)
                                    : tr("failed at %1 (error %2)").arg(when).arg(code);
    });
}

QString StationHealthTracker::ConnectionText(WindStation::Connection state) {
    return StationState::Heading(state);
}

StationHealthTracker::Slot& StationHealthTracker::At(qint64 second) {
    Slot& slot = perSecond[static_cast<size_t>(((second % 60) + 60) % 60)];
    if (slot.second != second)
        slot = Slot{second, 0, 0};
    return slot;
}

void StationHealthTracker::SampleRejected(qint64 second) {
    // Every refused line, whatever the reason (checksum, number of fields).
    const quint64 bad = station ? station->RejectedLineCount() : 0;
    // A new receiver counts from zero again.
    const quint64 fresh = bad >= lastBad ? bad - lastBad : bad;
    lastBad = bad;
    if (fresh > 0)
        At(second).rejected += int(std::min<quint64>(fresh, 1u << 30));
}

StationHealth StationHealthTracker::Health() {
    const qint64 now = platform::clock().Now().toSecsSinceEpoch();
    SampleRejected(now);
    StationHealth h = health;
    h.acceptedLastMinute = 0;
    h.rejectedLastMinute = 0;
    for (const Slot& slot : perSecond) {
        if (slot.second > now - 60 && slot.second <= now) {
            h.acceptedLastMinute += slot.accepted;
            h.rejectedLastMinute += slot.rejected;
        }
    }
    return h;
}
