#pragma once
#include "ui/history/TimeChart.h"

#include <optional>

// The wind speed over time in the user's unit: the mean as a line (with each pixel column's
// lowest and highest mean as a faint stroke), the gust band above it, and the alarm speed as a
// red line. Gaps stay empty.
class SpeedChart : public TimeChart {
    Q_OBJECT
public:
    explicit SpeedChart(QWidget* parent = nullptr);
    // `perMps`: the unit's value of 1 m/s.
    void SetUnit(const QString& name, double perMps);
    void SetAlarm(std::optional<double> speedInUnit);
    std::optional<double> Alarm() const { return alarm; }
    ValueScale Scale() const;

protected:
    void PaintContent(QPainter& painter, const TimeAxis& axis) override;
    QString ReadOut(const ChartColumn& column) const override;

private:
    QString unit = QStringLiteral("M/S");
    double factor = 1.0;
    std::optional<double> alarm;
};
