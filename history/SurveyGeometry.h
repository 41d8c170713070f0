// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "history/SurveyReport.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

// The shapes of the survey's charts in pixels, from a report and the rectangle to draw in: plain
// code, so a test checks them and the History window's page and the PDF report paint the same.
struct SurveyAxes {
    QRectF plot; // the area inside the axes
    double xMin = 0.0, xMax = 1.0, yMin = 0.0, yMax = 1.0;
    double xStep = 1.0, yStep = 1.0; // between labelled ticks

    QPointF Map(double x, double y) const;
    QVector<double> XTicks() const;
    QVector<double> YTicks() const;
};

struct SurveyChartShape {
    SurveyAxes axes;
    QVector<QRectF> bars;
    QVector<QVector<QPointF>> lines; // in the order the chart's legend names them
    QVector<QVector<QPointF>> marks; // points, likewise
    QString xTitle, yTitle;
    QStringList legend; // bars first (when any), then lines, then marks
    bool Empty() const { return bars.isEmpty() && lines.isEmpty() && marks.isEmpty(); }
};

// One sector of the energy rose: compass degrees (0 = north, clockwise) and radii in pixels.
struct SurveyRoseSector {
    double startDegrees = 0.0, spanDegrees = 0.0;
    double timeRadius = 0.0, energyRadius = 0.0;
};

namespace SurveyGeometry {

// Room left of and under the plot for the axes' labels.
constexpr double MarginLeft = 52.0, MarginBottom = 34.0, MarginTop = 22.0, MarginRight = 12.0;

// A round step giving about `count` ticks over `span`: 1, 2 or 5 times a power of ten.
double NiceStep(double span, int count);

// The 10-minute means' share per 1 m/s bin (%, bars) with both fitted densities (% per m/s).
SurveyChartShape Histogram(const SurveyReport& report, const QRectF& area);
// TI per bin: the IEC A, B and C curves, then the mean and the 90 % quantile as marks.
SurveyChartShape Turbulence(const SurveyReport& report, const QRectF& area);
// Data recovery per month (%, bars) with the 90 % aim as a line.
SurveyChartShape Recovery(const SurveyReport& report, const QRectF& area);
// The annual energy per hub-height bin (kWh, bars) and the hours in each (a line, on the
// bars' scale: the hours scaled to the highest bar).
SurveyChartShape Energy(const SurveyReport& report, const QRectF& area);
// The energy rose: 16 sectors with the share of time and of energy, the largest share reaching
// `radius`; `scalePercent` receives that share.
QVector<SurveyRoseSector> EnergyRose(const SurveyReport& report, double radius,
                                     double* scalePercent);

} // namespace SurveyGeometry
