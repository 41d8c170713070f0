// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "sensors/Sensor.h"

#include <QList>

// Turns vane readings into a direction in whole degrees (0-359, clockwise from north) through
// a two-point calibration, optional inversion, an adjustment and a circular moving mean, and
// names it as one of sixteen compass points.
class WindDirectionSensor : public Sensor { // Described name.
public:
    // Longest smoothing window kept. The settings offer 5 to 15; a hand-edited preferences file
    // could ask for billions of entries, which would exhaust memory when the window is filled.
    static constexpr qint32 MaxSmoothing = 3600;

    WindDirectionSensor(const QString& name, qint32 index, qint32 adjust, qint32 smoothing,
                        qint32 maxVoltCal, qint32 minVoltCal, bool invert);

    virtual qint32 GetDirectionAsDegrees() const { return pSmoothedDirection; } // Described name.
    virtual void ProcessMeasurement(const QString& text);                       // Described name.
    virtual QString GetDirectionAsText() const;                                 // Described name.
    // The compass point ("N" ... "N/NW") of any whole number of degrees.
    static QString CompassPoint(qint32 degrees);

    qint32 pMaxVoltCal = 972; // Described name.
    qint32 pMinVoltCal = 50;  // Described name.
    bool pDirInvert = false;  // Described name.

protected:
    qint32 pRawWindDirVal = 0;       // Described name.
    QList<qint32> DirectionDataList; // Described name.
    qint32 pDirAdjustVal = 0;        // Described name.
    qint32 pDirSmoothVal = 15;       // Described name.
    qint32 pSmoothedDirection = 0;   // Described name.

private:
    // The window length actually used: pDirSmoothVal brought into 1 to MaxSmoothing.
    qint32 WindowLength() const;
    // Described name.
    static qint32 AutoScale(qint32 inLow, qint32 inHigh, qint32 outLow, qint32 outHigh,
                            qint32 value);
};
