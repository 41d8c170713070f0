// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/history/SurveyCharts.h"

#include "history/SurveyGeometry.h"
#include "wind/CompassPoints.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace SurveyCharts {
namespace {

// Paints the Survey page's charts from a SurveyReport. Paint chooses by Kind and takes each shape
// from SurveyGeometry, already in the area's coordinates. PaintShape then draws the axes, bars,
// lines, mark sets and legend, while the energy rose is drawn by PaintRose. Bars share one colour.
// Lines, and after them the mark sets, take LineColours in turn modulo 5, and PaintLegend repeats
// that indexing so that each swatch matches its series. SurveyChart is a widget that holds a copy
// of a report and paints it through Paint.
const QColor BarColour(70, 130, 180);
const QColor LineColours[] = {QColor(200, 40, 40), QColor(230, 140, 0), QColor(40, 150, 60),
                              QColor(20, 20, 20), QColor(120, 60, 170)};

// Whole values print with no decimals, so 5.0 becomes "5". Others print with three significant
// digits, so 0.125 becomes "0.125".
QString Tick(double v) {
    return std::abs(v - std::round(v)) < 1e-9 ? QString::number(qint64(std::llround(v)))
                                              : QString::number(v, 'g', 3);
}

void PaintAxes(QPainter& p, const SurveyChartShape& s, const QStringList& xLabels = {}) {
    const SurveyAxes& a = s.axes;
    const QFontMetricsF fm(p.font());
    p.setPen(QColor(220, 220, 220));
    // Grid lines are drawn first, in light grey, so the axes and labels lie on top of them.
    for (double y : a.YTicks())
        p.drawLine(a.Map(a.xMin, y), a.Map(a.xMax, y));
    p.setPen(Qt::black);
    p.drawLine(a.plot.bottomLeft(), a.plot.bottomRight());
    p.drawLine(a.plot.bottomLeft(), a.plot.topLeft());
    for (double y : a.YTicks()) {
        const QPointF at = a.Map(a.xMin, y);
        // Each value label is right-aligned in a 44 px box that ends 4 px left of the plot.
        p.drawText(QRectF(a.plot.left() - 48, at.y() - fm.height() / 2, 44, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, Tick(y));
    }
    if (xLabels.isEmpty()) {
        for (double x : a.XTicks()) {
            const QPointF at = a.Map(x, a.yMin);
            p.drawLine(at, at + QPointF(0, 3));
            p.drawText(QRectF(at.x() - 20, at.y() + 3, 40, fm.height()), Qt::AlignCenter, Tick(x));
        }
    } else {
        // One label a bar, thinned to fit.
        const double width = a.plot.width() / std::max<qsizetype>(1, xLabels.size());
        const int every =
            std::max(1, int(std::ceil(fm.horizontalAdvance(QStringLiteral("0000-00 ")) / width)));
        for (int i = 0; i < xLabels.size(); i += every) {
            // Bars sit on unit x slots, so i + 0.5 is the middle of bar i.
            const QPointF at = a.Map(i + 0.5, a.yMin);
            p.drawText(QRectF(at.x() - 40, at.y() + 3, 80, fm.height()), Qt::AlignCenter,
                       xLabels[i]);
        }
    }
    p.drawText(
        QRectF(a.plot.left(), a.plot.bottom() + fm.height() + 2, a.plot.width(), fm.height()),
        Qt::AlignCenter, s.xTitle);
    p.save();
    // The y title is drawn rotated a quarter turn counter-clockwise, centred on the plot's height,
    // left of the value labels.
    p.translate(a.plot.left() - 44, a.plot.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-a.plot.height() / 2, -fm.height(), a.plot.height(), fm.height()),
               Qt::AlignCenter, s.yTitle);
    p.restore();
}

void PaintLegend(QPainter& p, const SurveyChartShape& s, const QRectF& area) {
    const QFontMetricsF fm(p.font());
    double x = area.left() + SurveyGeometry::MarginLeft;
    const double y = area.top() + 4;
    int line = 0, mark = 0;
    for (int i = 0; i < s.legend.size(); ++i) {
        // Legend entries are read in order. When there are bars, the first entry is the bar. Each
        // later entry belongs to the next line while lines remain, and then to the next mark set.
        const bool isBar = i == 0 && !s.bars.isEmpty();
        const bool isLine = !isBar && line < s.lines.size();
        QColor c = BarColour;
        if (!isBar)
            c = LineColours[(isLine ? line : s.lines.size() + mark) % 5];
        if (isBar) {
            p.fillRect(QRectF(x, y + 3, 10, fm.height() - 6), c);
        } else if (isLine) {
            p.setPen(QPen(c, 2));
            p.drawLine(QPointF(x, y + fm.height() / 2), QPointF(x + 12, y + fm.height() / 2));
            ++line;
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawEllipse(QPointF(x + 5, y + fm.height() / 2), 3.5, 3.5);
            ++mark;
        }
        p.setPen(Qt::black);
        p.drawText(QPointF(x + 16, y + fm.ascent()), s.legend[i]);
        // 16 px are taken by the swatch and the gap before the text, and 12 px more separate the
        // entries.
        x += 28 + fm.horizontalAdvance(s.legend[i]);
    }
}

void PaintShape(QPainter& p, const QRectF& area, const SurveyChartShape& s,
                const QStringList& xLabels = {}) {
    // An empty shape draws only the notice, with no axes or legend.
    if (s.Empty()) {
        p.setPen(Qt::darkGray);
        p.drawText(area, Qt::AlignCenter, QObject::tr("Not enough data for this chart."));
        return;
    }
    PaintAxes(p, s, xLabels);
    for (const QRectF& bar : s.bars)
        p.fillRect(bar, BarColour);
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < s.lines.size(); ++i) {
        p.setPen(QPen(LineColours[i % 5], 2));
        p.drawPolyline(s.lines[i].constData(), int(s.lines[i].size()));
    }
    for (int i = 0; i < s.marks.size(); ++i) {
        p.setPen(Qt::NoPen);
        // Mark set i takes the colour after all the lines, which keeps lines and marks apart up to
        // five series in total.
        p.setBrush(LineColours[(s.lines.size() + i) % 5]);
        for (const QPointF& m : s.marks[i])
            p.drawEllipse(m, 3.5, 3.5);
    }
    PaintLegend(p, s, area);
}

void PaintRose(QPainter& p, const QRectF& area, const SurveyReport& r) {
    const QFontMetricsF fm(p.font());
    // The centre moves down half a line to leave room for the caption at the top. The radius also
    // keeps a line of room for the compass labels.
    const QPointF centre = area.center() + QPointF(0, fm.height() / 2);
    const double radius = std::min(area.width(), area.height() - fm.height()) / 2 - fm.height() - 4;
    double scale = 0.0;
    // EnergyRose also sets `scale`, the percentage of the outer ring that the caption reports.
    const QVector<SurveyRoseSector> sectors = SurveyGeometry::EnergyRose(r, radius, &scale);
    // With no sectors, or a radius of 10 px or less, only the notice is drawn.
    if (sectors.isEmpty() || radius <= 10) {
        p.setPen(Qt::darkGray);
        p.drawText(area, Qt::AlignCenter, QObject::tr("Not enough data for this chart."));
        return;
    }
    p.setPen(QColor(200, 200, 200));
    p.setBrush(Qt::NoBrush);
    for (int ring = 1; ring <= 4; ++ring)
        p.drawEllipse(centre, radius * ring / 4, radius * ring / 4);
    const auto wedge = [&](const SurveyRoseSector& s, double outer) {
        // For example, a sector from 90 (east) with a span of 22.5 starts at Qt angle 0 and sweeps
        // -22.5, which is clockwise, towards south.
        QPainterPath path(centre);
        const QRectF box(centre.x() - outer, centre.y() - outer, 2 * outer, 2 * outer);
        // Qt's angles run counter-clockwise from east; compass ones clockwise from north.
        path.arcTo(box, 90.0 - s.startDegrees, -s.spanDegrees);
        path.closeSubpath();
        return path;
    };
    for (const SurveyRoseSector& s : sectors) {
        p.setPen(QPen(QColor(120, 120, 120), 1));
        p.setBrush(QColor(210, 210, 210, 160));
        p.drawPath(wedge(s, s.timeRadius));
    }
    for (const SurveyRoseSector& s : sectors) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(230, 140, 0, 190));
        // The energy wedge keeps the middle 60 % of the sector. It is drawn after every grey
        // wedge, so it stays visible on top.
        p.drawPath(wedge({s.startDegrees + s.spanDegrees * 0.2, s.spanDegrees * 0.6, 0, 0},
                         s.energyRadius));
    }
    p.setPen(Qt::black);
    const char* const* points = wind::StandardPoints();
    // Only every fourth of the 16 points is labelled, at 0, 90, 180 and 270 degrees. sin and -cos
    // put 0 at the top and turn clockwise.
    for (int i = 0; i < 16; i += 4) {
        const double a = i * 22.5 * M_PI / 180.0;
        const QPointF at =
            centre + QPointF(std::sin(a), -std::cos(a)) * (radius + fm.height() * 0.7);
        p.drawText(QRectF(at.x() - 15, at.y() - fm.height() / 2, 30, fm.height()), Qt::AlignCenter,
                   QString::fromLatin1(points[i]));
    }
    p.drawText(QRectF(area.left(), area.top() + 2, area.width(), fm.height()), Qt::AlignLeft,
               QObject::tr("grey: share of time, orange: share of energy; outer ring %1 %")
                   .arg(scale, 0, 'f', 1));
}

} // namespace

QString Title(Kind kind) {
    switch (kind) {
    case Kind::Recovery:
        return QObject::tr("Data recovery per month");
    case Kind::Histogram:
        return QObject::tr("Speed distribution and Weibull fits");
    case Kind::EnergyRose:
        return QObject::tr("Energy rose");
    case Kind::Turbulence:
        return QObject::tr("Turbulence intensity against the IEC categories");
    case Kind::Energy:
        return QObject::tr("Annual energy at the hub");
    }
    // Reached only for a value outside the listed kinds.
    return QString();
}

void Paint(QPainter& p, const QRectF& area, Kind kind, const SurveyReport& r) {
    // save and restore keep the antialiasing and pens from reaching the caller's painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    switch (kind) {
    case Kind::Recovery: {
        // The month names become the bar labels, one per bar.
        QStringList months;
        for (const SurveyReport::Recovery& m : r.months)
            months << m.month;
        PaintShape(p, area, SurveyGeometry::Recovery(r, area), months);
        break;
    }
    case Kind::Histogram:
        PaintShape(p, area, SurveyGeometry::Histogram(r, area));
        break;
    case Kind::EnergyRose:
        PaintRose(p, area, r);
        break;
    case Kind::Turbulence:
        PaintShape(p, area, SurveyGeometry::Turbulence(r, area));
        break;
    case Kind::Energy:
        // The energy chart needs a power curve. Without one it shows only the notice.
        if (!r.hasPowerCurve) {
            p.setPen(Qt::darkGray);
            p.drawText(area, Qt::AlignCenter, QObject::tr("No power curve given."));
            break;
        }
        PaintShape(p, area, SurveyGeometry::Energy(r, area));
        break;
    }
    p.restore();
}

} // namespace SurveyCharts

SurveyChart::SurveyChart(SurveyCharts::Kind kind, QWidget* parent) : QWidget(parent), pKind(kind) {
    setMinimumSize(260, 180);
    setToolTip(SurveyCharts::Title(kind));
}

void SurveyChart::SetReport(const SurveyReport& report) {
    // The report is stored in the widget, so a repaint does not depend on the caller's copy.
    pReport = report;
    update();
}

void SurveyChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // The 4 px inset keeps the axes and labels off the widget's edge.
    SurveyCharts::Paint(p, QRectF(rect()).adjusted(4, 4, -4, -4), pKind, pReport);
}
