// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "sensors/Sensor.h"
#include "wind/WindUnits.h"

#include <QDateTime>
#include <QList>

// Turns rotor periods (ms between pulses) into wind speeds in the chosen unit and keeps the
// statistics since creation or the last Reset: current, maximum and minimum with their times,
// the average by one of six methods, and a latched speed alarm.
class WindSpeedSensor : public Sensor { // Described name.
public:
    WindSpeedSensor(const QString& name, bool active, qint32 index, double rotorVal,
                    const QString& units, qint32 alarmValue, qint32 averageMethod);

    virtual double GetCurrentSpeed() const { return pCurrentSpeed; } // Described name.
    virtual bool IsActive() const { return pActive; }                // Described name.
    virtual void Active(bool active) { pActive = active; }           // Described name.
    virtual void ProcessMeasurement(const QString& text);            // Described name.
    virtual double GetMinSpeed() const { return pMin; }              // Described name.
    virtual double GetMaxSpeed() const { return pMax; }              // Described name.
    virtual double GetAverageSpeed() { return Average(); }           // Described name.
    virtual QDateTime GetMinDT() const { return pMinDT; }            // Described name.
    virtual QDateTime GetMaxDT() const { return pMaxDT; }            // Described name.
    virtual QDateTime GetResetDT() const { return pResetDT; }        // Described name.
    virtual void Reset();                                            // Described name.
    // "current,average,max,min", each as "0.0". Truncated means trim pSpeedData (see Average).
    virtual QString GetLogString();                            // Described name.
    virtual QString GetHeaderString() const;                   // Described name.
    virtual double RotorVal() const { return pRotorVal; }      // Described name.
    virtual void RotorVal(double value) { pRotorVal = value; } // Described name.
    // A text that is "MPH", "KPH", "M/S" or "Knots" with letter case ignored is stored as
    // written ("kph" stays "kph") with that unit's factor; anything else stores "MPH".
    virtual void Units(const QString& units);        // Described name.
    virtual QString Units() const { return pUnits; } // Described name.
    // How many of the unit make one metre per second (the history stores m/s).
    double UnitsPerMps() const { return pUnitFactor * wind::Mph().perMps; }
    virtual void AlarmValue(double value) { pAlarmValue = value; } // Described name.
    virtual double AlarmValue() const { return pAlarmValue; }      // Described name.
    virtual bool AlarmStatus() const { return pAlarmStatus; }      // Described name.

    // Averaging: 0 arithmetic mean, 1-3 truncated means (3, 5, 10 %), 4 RMS, 5 RMC.
    virtual void AverageMethod(qint32 method) { pAverageMethod = method; } // Described name.
    virtual qint32 AverageMethod() const { return pAverageMethod; }        // Described name.
    virtual QString GetAveMethStr() const;                                 // Described name.
    // The average by the current method. The truncated means sort pSpeedData in place and
    // keep only the trimmed middle until the next Reset.
    virtual double Average(); // Described name.

    // Number of readings since the last reset (saturates at the Int32 maximum).
    qint32 MeasurementCount() const;

    // Every speed since the last reset (methods 1 to 5 only).
    QList<double> pSpeedData; // Described name.

protected:
    virtual QString FormatedSpeed(double value) const; // Described name.
    virtual double ConvertToWindSpeed() const;         // Described name.
    virtual double GetRMC() const;                     // Described name.
    virtual double GetRMS() const;                     // Described name.
    virtual double GetTruncatedMean(double fraction);  // Described name.
    virtual double GetArithmeticMean() const;          // Described name.

    double pMSBP = 0;     // Described name.
    double pSpeedSum = 0; // Described name.
    // 64-bit so that a display sensor left running for months at the board's full rate never
    // overflows (an Int32 would wrap after about 80 days at 300 lines a second).
    qint64 pMeasurementCount = 0; // Described name.
    double pMin = 0;              // Described name.
    double pMax = 0;              // Described name.
    QDateTime pMinDT;             // Described name.
    QDateTime pMaxDT;             // Described name.
    QDateTime pResetDT;           // Described name.
    double pCurrentSpeed = 0;     // Described name.
    bool pActive = true;          // Described name.
    double pRotorVal = 0;         // Described name.
    QString pUnits;               // Described name.
    qint32 pAverageMethod = 0;    // Described name.
    bool pAlarmStatus = false;    // Described name.
    double pAlarmValue = 0;       // Described name.

private:
    // The factor of pUnits, looked up once when the unit is assigned.
    double pUnitFactor = 1.0;
};
