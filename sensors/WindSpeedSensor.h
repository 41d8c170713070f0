// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "sensors/Sensor.h"
#include "wind/WindUnits.h"

#include <QDateTime>
#include <QList>

// Turns rotor periods (ms between pulses) into wind speeds in the chosen unit and keeps the
// statistics since creation or the last Reset: current, maximum and minimum with their times,
// the average by one of six methods, and a latched speed alarm.
// Its name is described (CONTRIBUTING.md lists it); do not rename.
class WindSpeedSensor : public Sensor {
public:
    // --- Described names: spelled as documented (CONTRIBUTING.md lists them); do not rename.
    virtual double GetCurrentSpeed() const { return pCurrentSpeed; }
    virtual bool IsActive() const { return pActive; }
    virtual void Active(bool active) { pActive = active; }
    virtual void ProcessMeasurement(const QString& text);
    virtual double GetMinSpeed() const { return pMin; }
    virtual double GetMaxSpeed() const { return pMax; }
    virtual double GetAverageSpeed() { return Average(); }
    virtual QDateTime GetMinDT() const { return pMinDT; }
    virtual QDateTime GetMaxDT() const { return pMaxDT; }
    virtual QDateTime GetResetDT() const { return pResetDT; }
    virtual void Reset();
    // "current,average,max,min", each as "0.0". Truncated means trim pSpeedData (see Average).
    virtual QString GetLogString();
    virtual QString GetHeaderString() const;
    virtual double RotorVal() const { return pRotorVal; }
    virtual void RotorVal(double value) { pRotorVal = value; }
    // A text that is "MPH", "KPH", "M/S" or "Knots" with letter case ignored is stored as
    // written ("kph" stays "kph") with that unit's factor; anything else stores "MPH".
    virtual void Units(const QString& units);
    virtual QString Units() const { return pUnits; }
    virtual void AlarmValue(double value) { pAlarmValue = value; }
    virtual double AlarmValue() const { return pAlarmValue; }
    virtual bool AlarmStatus() const { return pAlarmStatus; }

    // Averaging: 0 arithmetic mean, 1-3 truncated means (3, 5, 10 %), 4 RMS, 5 RMC.
    virtual void AverageMethod(qint32 method) { pAverageMethod = method; }
    virtual qint32 AverageMethod() const { return pAverageMethod; }
    virtual QString GetAveMethStr() const;
    // The average by the current method. The truncated means sort pSpeedData in place and
    // keep only the trimmed middle until the next Reset.
    virtual double Average();

    // Every speed since the last reset (methods 1 to 5 only).
    QList<double> pSpeedData;

    // --- The program's own.
    WindSpeedSensor(const QString& name, bool active, qint32 index, double rotorVal,
                    const QString& units, qint32 alarmValue, qint32 averageMethod);

    // How many of the unit make one metre per second (the history stores m/s).
    double UnitsPerMps() const { return pUnitFactor * wind::Mph().perMps; }

    // Number of readings since the last reset (saturates at the Int32 maximum).
    qint32 MeasurementCount() const;

protected:
    // --- Described names: spelled as documented (CONTRIBUTING.md lists them); do not rename.
    virtual QString FormatedSpeed(double value) const;
    virtual double ConvertToWindSpeed() const;
    virtual double GetRMC() const;
    virtual double GetRMS() const;
    virtual double GetTruncatedMean(double fraction);
    virtual double GetArithmeticMean() const;

    double pMSBP = 0;
    double pSpeedSum = 0;
    // 64-bit so that a display sensor left running for months at the board's full rate never
    // overflows (an Int32 would wrap after about 80 days at 300 lines a second).
    qint64 pMeasurementCount = 0;
    double pMin = 0;
    double pMax = 0;
    QDateTime pMinDT;
    QDateTime pMaxDT;
    QDateTime pResetDT;
    double pCurrentSpeed = 0;
    bool pActive = true;
    double pRotorVal = 0;
    QString pUnits;
    qint32 pAverageMethod = 0;
    bool pAlarmStatus = false;
    double pAlarmValue = 0;

private:
    // The factor of pUnits, looked up once when the unit is assigned.
    double pUnitFactor = 1.0;
};
