// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ui/history/TimeChart.h"

// The wind direction over time: one point per pixel column (the vector mean of what the
// column holds), 0 to 360 degrees with N, E, S, W marks.
class DirectionChart : public TimeChart {
    Q_OBJECT
public:
    explicit DirectionChart(QWidget* parent = nullptr);
    // The pixel row of a direction in the plot (0 and 360 at the bottom and top edges).
    double Y(double degrees) const;

protected:
    void PaintContent(QPainter& painter, const TimeAxis& axis) override;
    QString ReadOut(const ChartColumn& column) const override;
};
