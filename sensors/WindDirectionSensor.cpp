// SPDX-License-Identifier: GPL-3.0-or-later
#include "sensors/WindDirectionSensor.h"

#include "platform/TextNumbers.h"
#include "wind/CompassPoints.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.141592653589793;

// Sine and cosine of whole degrees 0 to 719, which covers every corrected direction that the
// settings allow (0 to 359 plus an adjustment of up to 179). The table holds exactly what
// std::sin and std::cos give for entry * pi / 180, so using it changes no result; it only
// saves the trigonometry of the whole window at every reading.
constexpr int kTableSize = 720;

struct TrigTable {
    std::array<double, kTableSize> sines;
    std::array<double, kTableSize> cosines;
    TrigTable() {
        for (int d = 0; d < kTableSize; ++d) {
            const double radians = d * kPi / 180;
            sines[static_cast<size_t>(d)] = std::sin(radians);
            cosines[static_cast<size_t>(d)] = std::cos(radians);
        }
    }
};

const TrigTable& Trig() {
    static const TrigTable table;
    return table;
}

} // namespace

WindDirectionSensor::WindDirectionSensor(const QString& name, qint32 index, qint32 adjust,
                                         qint32 smoothing, qint32 maxVoltCal, qint32 minVoltCal,
                                         bool invert) {
    pName = name;
    pIndex = index;
    pDirAdjustVal = adjust;
    pDirSmoothVal = smoothing;
    pMaxVoltCal = maxVoltCal;
    pMinVoltCal = minVoltCal;
    pDirInvert = invert;
}

qint32 WindDirectionSensor::WindowLength() const {
    // A length below 1 would leave no entry to average; treat it as no smoothing.
    return std::clamp(pDirSmoothVal, 1, MaxSmoothing);
}

qint32 WindDirectionSensor::AutoScale(qint32 inLow, qint32 inHigh, qint32 outLow, qint32 outHigh,
                                      qint32 value) {
    if (value < inLow)
        value = inLow;
    if (value > inHigh)
        value = inHigh;
    // A reversed range has no meaning, and an empty one (equal calibration values) would
    // divide 0 by 0: both scale to 0.
    if (inHigh <= inLow)
        return 0;
    // 64-bit differences and a double product: the Int32 product overflows for readings far
    // outside any real calibration, and is exact (so the same) for every sane one.
    const double span = std::abs(static_cast<double>(static_cast<qint64>(outHigh) - outLow));
    const double offset = static_cast<double>(static_cast<qint64>(value) - inLow) * span;
    const double range = static_cast<double>(static_cast<qint64>(inHigh) - inLow);
    if (outLow < outHigh)
        return platform::ToInt32(offset / range + outLow);
    return platform::ToInt32(outLow - offset / range);
}

void WindDirectionSensor::ProcessMeasurement(const QString& text) {
    pRawWindDirVal = platform::ToInt32(platform::Val(text));
    const qint32 scaled = AutoScale(pMinVoltCal, pMaxVoltCal, 0, 359, pRawWindDirVal);
    qint64 direction = scaled;
    if (pDirInvert && direction > 0)
        direction = 360 - direction;
    direction += pDirAdjustVal;
    if (direction < 0)
        direction += 360;
    // Only the sine and cosine of a direction matter, so a sum beyond Int32 (an absurd
    // adjustment) may be brought back by whole turns.
    if (direction > std::numeric_limits<qint32>::max())
        direction %= 360;
    const qint32 corrected = static_cast<qint32>(direction);

    const qint32 length = WindowLength();
    if (DirectionDataList.isEmpty())
        DirectionDataList.fill(corrected, length);
    DirectionDataList.removeFirst();
    DirectionDataList.append(corrected);

    const TrigTable& trig = Trig();
    double sines = 0;
    double cosines = 0;
    const qsizetype count = std::min<qsizetype>(length, DirectionDataList.size());
    for (qsizetype i = 0; i < count; ++i) {
        const qint32 entry = DirectionDataList.at(i);
        if (entry >= 0 && entry < kTableSize) {
            sines += trig.sines[static_cast<size_t>(entry)];
            cosines += trig.cosines[static_cast<size_t>(entry)];
        } else {
            const double radians = entry * kPi / 180;
            sines += std::sin(radians);
            cosines += std::cos(radians);
        }
    }
    double angle = platform::RoundHalfAway(std::atan2(sines, cosines) * 180 / kPi);
    if (angle < 0)
        angle += 360;
    pSmoothedDirection = platform::ToInt32(angle);
}

QString WindDirectionSensor::GetDirectionAsText() const {
    return CompassPoint(pSmoothedDirection);
}

QString WindDirectionSensor::CompassPoint(qint32 degrees) {
    return wind::DescribedPoint(degrees);
}
