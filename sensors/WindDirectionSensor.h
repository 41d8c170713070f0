// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "sensors/Sensor.h"

#include <QList>

// Turns vane readings into a direction in whole degrees (0-359, clockwise from north) through
// a two-point calibration, optional inversion, an adjustment and a circular moving mean, and
// names it as one of sixteen compass points.
// Its name is described (CONTRIBUTING.md lists it); do not rename.
class WindDirectionSensor : public Sensor {
public:
    // --- Described names: spelled as documented (CONTRIBUTING.md lists them); do not rename.
    virtual qint32 GetDirectionAsDegrees() const { return pSmoothedDirection; }
    virtual void ProcessMeasurement(const QString& text);
    virtual QString GetDirectionAsText() const;

    qint32 pMaxVoltCal = 972;
    qint32 pMinVoltCal = 50;
    bool pDirInvert = false;

    // --- The program's own.
    // Longest smoothing window kept. The settings offer 5 to 15; a hand-edited preferences file
    // could ask for billions of entries, which would exhaust memory when the window is filled.
    static constexpr qint32 MaxSmoothing = 3600;

    WindDirectionSensor(const QString& name, qint32 index, qint32 adjust, qint32 smoothing,
                        qint32 maxVoltCal, qint32 minVoltCal, bool invert);

    // The compass point ("N" ... "N/NW") of any whole number of degrees.
    static QString CompassPoint(qint32 degrees);

protected:
    // --- Described names: spelled as documented (CONTRIBUTING.md lists them); do not rename.
    qint32 pRawWindDirVal = 0;
    QList<qint32> DirectionDataList;
    qint32 pDirAdjustVal = 0;
    qint32 pDirSmoothVal = 15;
    qint32 pSmoothedDirection = 0;

private:
    // --- Described names: spelled as documented (CONTRIBUTING.md lists them); do not rename.
    static qint32 AutoScale(qint32 inLow, qint32 inHigh, qint32 outLow, qint32 outHigh,
                            qint32 value);

    // --- The program's own.
    // The window length actually used: pDirSmoothVal brought into 1 to MaxSmoothing.
    qint32 WindowLength() const;
};
