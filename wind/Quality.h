// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace wind {

// The quality flag of a reading or a second, with the numbers real-time ocean and weather
// quality control uses, so a flag means the same here as in the networks' own tools.
enum class QcFlag : quint8 {
    Pass = 1,
    NotEvaluated = 2, // e.g. the direction of a calm second: the vane says nothing then
    Suspect = 3,      // counted, and marked wherever it shows
    Fail = 4,         // kept out of every figure beyond the main window's read-outs
    Missing = 9,
};

// Why a flag is not Pass: one bit each, so one second can carry several.
enum QcReason : quint16 {
    QcNoReason = 0,
    QcRange = 1 << 0,         // outside the plausible range or above what the rotor can give
    QcSpike = 1 << 1,         // far from both neighbouring seconds
    QcStep = 1 << 2,          // far from the second before
    QcFlatSpeed = 1 << 3,     // speed hardly changed for an hour: rotor stuck or iced
    QcFlatDirection = 1 << 4, // vane hardly moved for an hour with wind
    QcGustFactor = 1 << 5,    // 3-s gust too far above the 10-minute mean
    QcCalm = 1 << 6,          // no wind: the direction is not evaluated
};

// The verdict on one second (or the newest reading): speed and direction flags and the reasons.
struct QcVerdict {
    QcFlag speed = QcFlag::Pass;
    QcFlag direction = QcFlag::Pass;
    quint16 reasons = QcNoReason;

    bool operator==(const QcVerdict& o) const {
        return speed == o.speed && direction == o.direction && reasons == o.reasons;
    }
    bool operator!=(const QcVerdict& o) const { return !(*this == o); }
};

// "pass", "not evaluated", "suspect", "fail", "missing": the words of the API, MQTT and the page.
QString QcFlagName(QcFlag flag);
// "range", "spike", "step", "flat speed", "flat direction", "gust factor", "calm", in bit order.
QStringList QcReasonNames(quint16 reasons);
// The worse of two flags (Fail > Suspect > Pass > NotEvaluated; Missing counts as Fail).
QcFlag QcWorse(QcFlag a, QcFlag b);
// The verdict in one flag, for a single word (the page, Home Assistant): the worse of speed and
// direction, where a direction not evaluated (calm) counts as a pass; Missing is Fail.
QcFlag QcOverall(const QcVerdict& verdict);

} // namespace wind
