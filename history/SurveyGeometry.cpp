// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/SurveyGeometry.h"

#include <algorithm>
#include <cmath>

QPointF SurveyAxes::Map(double x, double y) const {
    const double fx = xMax > xMin ? (x - xMin) / (xMax - xMin) : 0.0;
    const double fy = yMax > yMin ? (y - yMin) / (yMax - yMin) : 0.0;
    return QPointF(plot.left() + fx * plot.width(), plot.bottom() - fy * plot.height());
}

namespace {

QVector<double> Ticks(double low, double high, double step) {
    QVector<double> out;
    if (!(step > 0.0) || !(high >= low))
        return out;
    for (double v = std::ceil(low / step - 1e-9) * step; v <= high + step * 1e-9; v += step) {
        out.append(std::abs(v) < step * 1e-9 ? 0.0 : v);
        if (out.size() > 200)
            break;
    }
    return out;
}

// Axes for x in [0, xMax] and y in [0, yMax], rounded up to a tick.
SurveyAxes MakeAxes(const QRectF& area, double xMax, double yMax) {
    SurveyAxes a;
    a.plot = area.adjusted(SurveyGeometry::MarginLeft, SurveyGeometry::MarginTop,
                           -SurveyGeometry::MarginRight, -SurveyGeometry::MarginBottom);
    a.xMax = std::max(1.0, xMax);
    a.xStep = SurveyGeometry::NiceStep(a.xMax, 10);
    a.yStep = SurveyGeometry::NiceStep(std::max(yMax, 1e-9), 5);
    a.yMax = std::max(a.yStep, std::ceil(yMax / a.yStep - 1e-9) * a.yStep);
    return a;
}

QRectF Bar(const SurveyAxes& a, double from, double to, double value) {
    const QPointF top = a.Map(from, value);
    const QPointF bottom = a.Map(to, 0.0);
    const double gap = std::min(2.0, (bottom.x() - top.x()) * 0.1);
    return QRectF(QPointF(top.x() + gap, top.y()), QPointF(bottom.x() - gap, bottom.y()));
}

} // namespace

QVector<double> SurveyAxes::XTicks() const {
    return Ticks(xMin, xMax, xStep);
}

QVector<double> SurveyAxes::YTicks() const {
    return Ticks(yMin, yMax, yStep);
}

namespace SurveyGeometry {

double NiceStep(double span, int count) {
    if (!(span > 0.0) || count < 1)
        return 1.0;
    const double raw = span / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw)
            return m * power;
    return 10.0 * power;
}

SurveyChartShape Histogram(const SurveyReport& r, const QRectF& area) {
    SurveyChartShape s;
    s.xTitle = QStringLiteral("10-minute mean speed (m/s)");
    s.yTitle = QStringLiteral("% of time");
    s.legend = {QStringLiteral("measured"), QStringLiteral("Weibull, max. likelihood"),
                QStringLiteral("empirical")};
    if (r.histogram.isEmpty())
        return s;
    const double xMax = r.histogram.size() + 1.0;
    double yMax = 0.0;
    for (const SurveyReport::Bin& b : r.histogram)
        yMax = std::max(yMax, 100.0 * b.share);
    const survey::Weibull* fits[] = {r.mle ? &*r.mle : nullptr,
                                     r.empirical ? &*r.empirical : nullptr};
    for (const survey::Weibull* w : fits)
        if (w)
            for (double v = 0.05; v < xMax; v += 0.1)
                yMax = std::max(yMax, std::min(100.0 * w->Pdf(v), 100.0));
    s.axes = MakeAxes(area, xMax, yMax);
    for (const SurveyReport::Bin& b : r.histogram)
        s.bars.append(Bar(s.axes, b.from, b.from + 1.0, 100.0 * b.share));
    for (const survey::Weibull* w : fits) {
        QVector<QPointF> line;
        if (w)
            for (double v = 0.05; v <= xMax; v += 0.1)
                line.append(s.axes.Map(v, std::min(100.0 * w->Pdf(v), s.axes.yMax)));
        s.lines.append(line);
    }
    return s;
}

SurveyChartShape Turbulence(const SurveyReport& r, const QRectF& area) {
    SurveyChartShape s;
    s.xTitle = QStringLiteral("10-minute mean speed (m/s)");
    s.yTitle = QStringLiteral("turbulence intensity (%)");
    s.legend = {QStringLiteral("IEC A"), QStringLiteral("IEC B"), QStringLiteral("IEC C"),
                QStringLiteral("mean"), QStringLiteral("90 % quantile")};
    if (r.turbulence.isEmpty())
        return s;
    const double xMax = std::max(20.0, r.turbulence.last().centre + 1.0);
    double yMax = 0.0;
    for (const SurveyReport::TurbulenceBin& b : r.turbulence)
        if (b.centre >= 3.0)
            yMax = std::max(yMax, 100.0 * b.p90Ti);
    // From 3 m/s, where the curves and the measured figures mean something.
    yMax = std::clamp(std::max(yMax, 100.0 * 0.16 * (0.75 * 3 + 5.6) / 3), 10.0, 100.0);
    s.axes = MakeAxes(area, xMax, yMax);
    for (double iref : {0.16, 0.14, 0.12}) {
        QVector<QPointF> line;
        for (double v = 3.0; v <= xMax; v += 0.25)
            line.append(s.axes.Map(v, std::min(100.0 * iref * (0.75 * v + 5.6) / v, s.axes.yMax)));
        s.lines.append(line);
    }
    QVector<QPointF> mean, p90;
    for (const SurveyReport::TurbulenceBin& b : r.turbulence) {
        mean.append(s.axes.Map(b.centre, std::min(100.0 * b.meanTi, s.axes.yMax)));
        p90.append(s.axes.Map(b.centre, std::min(100.0 * b.p90Ti, s.axes.yMax)));
    }
    s.marks = {mean, p90};
    return s;
}

SurveyChartShape Recovery(const SurveyReport& r, const QRectF& area) {
    SurveyChartShape s;
    s.xTitle = QStringLiteral("month");
    s.yTitle = QStringLiteral("data recovery (%)");
    s.legend = {QStringLiteral("recovered 10-minute blocks"), QStringLiteral("90 % aim")};
    if (r.months.isEmpty())
        return s;
    s.axes = MakeAxes(area, r.months.size(), 100.0);
    s.axes.xStep = 1.0;
    for (int i = 0; i < r.months.size(); ++i)
        s.bars.append(Bar(s.axes, i, i + 1, 100.0 * r.months[i].Share()));
    s.lines.append({s.axes.Map(0, 90), s.axes.Map(r.months.size(), 90)});
    return s;
}

SurveyChartShape Energy(const SurveyReport& r, const QRectF& area) {
    SurveyChartShape s;
    s.xTitle = QStringLiteral("hub-height speed (m/s)");
    s.yTitle = QStringLiteral("kWh a year");
    s.legend = {QStringLiteral("energy"), QStringLiteral("hours (scaled)")};
    if (r.energy.isEmpty())
        return s;
    double yMax = 0.0, hoursMax = 0.0;
    for (const SurveyReport::EnergyBin& b : r.energy) {
        yMax = std::max(yMax, b.energyKwh);
        hoursMax = std::max(hoursMax, b.hours);
    }
    s.axes = MakeAxes(area, r.energy.size() + 1.0, std::max(yMax, 1.0));
    QVector<QPointF> hours;
    for (const SurveyReport::EnergyBin& b : r.energy) {
        s.bars.append(Bar(s.axes, b.from, b.from + 1.0, b.energyKwh));
        hours.append(
            s.axes.Map(b.from + 0.5, hoursMax > 0 ? b.hours / hoursMax * s.axes.yMax : 0.0));
    }
    s.lines.append(hours);
    return s;
}

QVector<SurveyRoseSector> EnergyRose(const SurveyReport& r, double radius, double* scale) {
    QVector<SurveyRoseSector> out;
    double top = 0.0;
    for (const SurveyReport::Sector& sec : r.rose)
        top = std::max({top, sec.timeShare, sec.energyShare});
    if (scale)
        *scale = 100.0 * top;
    if (!(top > 0.0))
        return out;
    const double span = 360.0 / std::max<qsizetype>(1, r.rose.size());
    for (const SurveyReport::Sector& sec : r.rose) {
        SurveyRoseSector w;
        w.startDegrees = sec.centre - span / 2 + 1.0;
        w.spanDegrees = span - 2.0;
        w.timeRadius = radius * sec.timeShare / top;
        w.energyRadius = radius * sec.energyShare / top;
        out.append(w);
    }
    return out;
}

} // namespace SurveyGeometry
