// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ui/history/TimeChart.h"

#include <QColor>

#include <optional>

// The wind speed over time in the user's unit: the mean as a line (with each pixel column's
// lowest and highest mean as a faint stroke), the gust band above it, and the alarm speed as a
// red line. Gaps stay empty. The hover read-out gives the direction with the speeds.
class SpeedChart : public TimeChart {
    Q_OBJECT
public:
    explicit SpeedChart(QWidget* parent = nullptr);
    // `perMps`: the unit's value of 1 m/s.
    void SetUnit(const QString& name, double perMps);
    void SetAlarm(std::optional<double> speedInUnit);
    std::optional<double> Alarm() const { return pAlarm; }
    ValueScale Scale() const;

    // The colours of the layers, for the chart and its legend.
    static QColor MeanColour() { return QColor(20, 70, 180); }
    static QColor RangeColour() { return QColor(30, 90, 200, 60); }
    static QColor GustColour() { return QColor(255, 140, 0, 110); }
    static QColor AlarmColour() { return QColor(210, 0, 0); }

protected:
    void PaintContent(QPainter& painter, const TimeAxis& axis) override;
    QString ReadOut(const ChartColumn& column) const override;

private:
    QString pUnit = QStringLiteral("M/S");
    double pFactor = 1.0;
    std::optional<double> pAlarm;
};
