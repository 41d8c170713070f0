// SPDX-License-Identifier: GPL-3.0-or-later
#include "sensors/WindSpeedSensor.h"

#include "platform/Platform.h"
#include "platform/TextNumbers.h"
#include "wind/WindUnits.h"

#include <algorithm>
#include <cmath>
#include <limits>

WindSpeedSensor::WindSpeedSensor(const QString& name, bool active, qint32 index, double rotorVal,
                                 const QString& units, qint32 alarmValue, qint32 averageMethod) {
    const QDateTime now = platform::clock().Now();
    pName = name;
    pActive = active;
    pIndex = index;
    pRotorVal = rotorVal;
    Units(units);
    pAlarmValue = static_cast<double>(alarmValue);
    pAverageMethod = averageMethod;
    pResetDT = now;
    pMinDT = now;
    pMaxDT = now;
}

void WindSpeedSensor::Units(const QString& units) {
    // The rotor's calibration gives miles per hour; the factor turns them into the unit.
    if (const wind::SpeedUnit* unit = wind::FindUnit(units)) {
        pUnits = units; // kept as written: the user's spelling is shown, logged and posted
        pUnitFactor = unit->fromMph;
        return;
    }
    pUnits = QStringLiteral("MPH");
    pUnitFactor = 1.0;
}

qint32 WindSpeedSensor::MeasurementCount() const {
    return static_cast<qint32>(
        std::min<qint64>(pMeasurementCount, std::numeric_limits<qint32>::max()));
}

double WindSpeedSensor::ConvertToWindSpeed() const {
    // A period of 0 or less is no rotor movement the board can measure: calm, not a division
    // by zero or a negative speed.
    if (pMSBP <= 0 || pRotorVal * 1000 < pMSBP)
        return 0;
    const double speed = (1000 / pMSBP) * pRotorVal * pUnitFactor;
    // A tiny period with a huge rotor factor could overflow; an infinite speed would poison
    // every statistic until the next reset.
    return std::isfinite(speed) ? speed : 0;
}

void WindSpeedSensor::ProcessMeasurement(const QString& text) {
    // The reading's time stamp is only stored when it sets a new maximum or minimum; asking the
    // clock lazily keeps the common reading cheap and gives the same stamps.
    QDateTime stamp;
    auto timeStamp = [&stamp]() -> const QDateTime& {
        if (!stamp.isValid())
            stamp = platform::clock().Now();
        return stamp;
    };

    pMSBP = platform::Val(text);
    pCurrentSpeed = ConvertToWindSpeed();
    ++pMeasurementCount;
    if (pAverageMethod > 0)
        pSpeedData.append(pCurrentSpeed);
    else
        pSpeedSum += pCurrentSpeed;

    if (pCurrentSpeed > pMax) {
        pMax = pCurrentSpeed;
        pMaxDT = timeStamp();
        if (!(pMax < pAlarmValue))
            pAlarmStatus = true;
    }
    if (pMeasurementCount < 2) {
        pMin = pMax;
        pMinDT = pMaxDT;
    } else if (pCurrentSpeed < pMin) {
        pMin = pCurrentSpeed;
        pMinDT = timeStamp();
    }
}

void WindSpeedSensor::Reset() {
    const QDateTime now = platform::clock().Now();
    pResetDT = now;
    pMinDT = now;
    pMaxDT = now;
    pCurrentSpeed = 0;
    pSpeedSum = 0;
    pMin = 0;
    pMax = 0;
    pMeasurementCount = 0;
    pSpeedData.clear();
    pAlarmStatus = false;
}

QString WindSpeedSensor::FormatedSpeed(double value) const {
    return platform::FormatTenths(value);
}

QString WindSpeedSensor::GetLogString() {
    // The average first: for the truncated means it trims pSpeedData, which the other three
    // values do not depend on.
    const QString average = FormatedSpeed(Average());
    return FormatedSpeed(pCurrentSpeed) + QLatin1Char(',') + average + QLatin1Char(',') +
           FormatedSpeed(pMax) + QLatin1Char(',') + FormatedSpeed(pMin);
}

QString WindSpeedSensor::GetHeaderString() const {
    return QStringLiteral("CurrentSpeed,AverageSpeed,MaxSpeed,MinSpeed");
}

QString WindSpeedSensor::GetAveMethStr() const {
    switch (pAverageMethod) {
    case 0:
        return QStringLiteral("Arithmetic Mean");
    case 1:
        return QStringLiteral("Truncated Mean(3%)");
    case 2:
        return QStringLiteral("Truncated Mean(5%)");
    case 3:
        return QStringLiteral("Truncated Mean(10%)");
    case 4:
        return QStringLiteral("Root Mean Squared(RMS)");
    case 5:
        return QStringLiteral("Root Mean Cubed(RMC)");
    default:
        return QString();
    }
}

double WindSpeedSensor::Average() {
    switch (pAverageMethod) {
    case 0:
        return GetArithmeticMean();
    case 1:
        return GetTruncatedMean(0.03);
    case 2:
        return GetTruncatedMean(0.05);
    case 3:
        return GetTruncatedMean(0.1);
    case 4:
        return GetRMS();
    case 5:
        return GetRMC();
    default:
        return 0;
    }
}

double WindSpeedSensor::GetArithmeticMean() const {
    if (pMeasurementCount == 0)
        return 0;
    return pSpeedSum / static_cast<double>(pMeasurementCount);
}

double WindSpeedSensor::GetRMS() const {
    const qsizetype n = pSpeedData.size();
    if (n == 0)
        return 0;
    double sum = 0;
    for (double speed : pSpeedData)
        sum += std::pow(speed, 2.0);
    return std::sqrt(sum / static_cast<double>(n));
}

double WindSpeedSensor::GetRMC() const {
    const qsizetype n = pSpeedData.size();
    if (n == 0)
        return 0;
    double sum = 0;
    for (double speed : pSpeedData)
        sum += std::pow(speed, 3.0);
    return std::pow(sum / static_cast<double>(n), 0.3333333333333333);
}

double WindSpeedSensor::GetTruncatedMean(double fraction) {
    const qsizetype n = pSpeedData.size();
    // k is at most a tenth of n plus a half for the program's fractions; the clamp only keeps
    // a caller's larger fraction from asking for more entries than the list holds.
    const qsizetype k =
        std::clamp<qsizetype>(platform::RoundToInt32(fraction * static_cast<double>(n)), 0, n / 2);
    std::sort(pSpeedData.begin(), pSpeedData.end());
    pSpeedData.remove(n - k, k);
    pSpeedData.remove(0, k);
    if (pSpeedData.isEmpty())
        return 0;
    double sum = 0;
    for (double speed : pSpeedData)
        sum += speed;
    return sum / static_cast<double>(pSpeedData.size());
}
