// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/history/SpeedChart.h"

#include "wind/CompassPoints.h"

#include <QPainter>
#include <QPainterPath>

// Paints the wind speed layers of a TimeChart from its Runs() and Plot(). SetUnit and SetAlarm
// store the display unit and the alarm speed and repaint. Scale sizes the value axis from the
// highest speed in that unit. PaintContent draws, for each run, the grid, the range strokes, the
// gust band and the mean line, then the alarm line. ReadOut turns a hovered column into text.
SpeedChart::SpeedChart(QWidget* parent) : TimeChart(parent) {
    setObjectName(QStringLiteral("speedChart"));
}

void SpeedChart::SetUnit(const QString& name, double perMps) {
    pUnit = name;
    // A zero or negative factor falls back to 1, which leaves the speeds in m/s.
    pFactor = perMps > 0.0 ? perMps : 1.0;
    update();
}

void SpeedChart::SetAlarm(std::optional<double> speedInUnit) {
    pAlarm = speedInUnit;
    update();
}

ValueScale SpeedChart::Scale() const {
    // Runs hold m/s. The highest is converted to the unit so that it shares one range with the
    // alarm, which is already in the unit.
    return ChartGeometry::SpeedScale(ChartGeometry::Highest(Runs()) * pFactor, pAlarm);
}

void SpeedChart::PaintContent(QPainter& p, const TimeAxis&) {
    const QRect plot = Plot();
    const ValueScale scale = Scale();
    // Maps m/s to a pixel row. 0 lands on plot.bottom() and scale.top lands height-1 rows above
    // it. For example, with top 20, height 201 and factor 1, 10 m/s sits 100 px above the bottom.
    const auto y = [&](double mps) {
        return plot.bottom() - mps * pFactor / scale.top * (plot.height() - 1);
    };
    // Value grid and labels (drawn left of the plot: the clip allows the margin).
    p.save();
    p.setClipping(false);
    const QFontMetrics fm(font());
    // The 1e-9 still lets the top tick through when repeated adding of the step leaves v a hair
    // above scale.top.
    for (double v = 0.0; v <= scale.top + 1e-9; v += scale.step) {
        const double yy = plot.bottom() - v / scale.top * (plot.height() - 1);
        p.setPen(QColor(0, 0, 0, 40));
        p.drawLine(QPointF(plot.left(), yy), QPointF(plot.right(), yy));
        p.setPen(palette().color(QPalette::Text));
        const QString label = QString::number(v, 'g', 4);
        p.drawText(QPointF(plot.left() - 6 - fm.horizontalAdvance(label), yy + fm.ascent() / 2.5),
                   label);
    }
    p.drawText(QPointF(4, plot.top() + fm.ascent()), pUnit);
    p.restore();

    // Antialiasing is off, so the one-pixel strokes at x + 0.5 fall on their own pixel column.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const ChartRun& run : Runs()) {
        // Each column's lowest to highest mean, faint, under the rest.
        p.setPen(RangeColour());
        for (const ChartColumn& c : run) {
            // A column whose lowest and highest means are equal draws no stroke.
            if (c.high - c.low > 1e-9)
                p.drawLine(QPointF(c.x + 0.5, y(c.low)), QPointF(c.x + 0.5, y(c.high)));
        }
        // The gust band: from the mean up to the highest gust of each column.
        QPolygonF band;
        // The band's top edge runs left to right along the gust, or along the highest mean where a
        // column has no gust. Its bottom edge then runs back right to left along the mean, which
        // closes the polygon.
        for (const ChartColumn& c : run)
            band << QPointF(c.x + 0.5, y(c.gust.value_or(c.high)));
        for (auto it = run.crbegin(); it != run.crend(); ++it)
            band << QPointF(it->x + 0.5, y(it->mean));
        p.setPen(Qt::NoPen);
        p.setBrush(GustColour());
        // A single column gives a band with no width, so the band is only drawn from two columns
        // on.
        if (run.size() > 1)
            p.drawPolygon(band);
        QPolygonF line;
        for (const ChartColumn& c : run)
            line << QPointF(c.x + 0.5, y(c.mean));
        p.setPen(QPen(MeanColour(), 1.5));
        if (line.size() == 1)
            p.drawPoint(line.first());
        else
            p.drawPolyline(line);
    }
    // The alarm is already in the unit, so it is not multiplied by pFactor. It is drawn only when
    // it fits under the scale's top.
    if (pAlarm && *pAlarm <= scale.top) {
        const double ya = plot.bottom() - *pAlarm / scale.top * (plot.height() - 1);
        p.setPen(QPen(AlarmColour(), 1, Qt::DashLine));
        p.drawLine(QPointF(plot.left(), ya), QPointF(plot.right(), ya));
    }
}

QString SpeedChart::ReadOut(const ChartColumn& c) const {
    QString text;
    if (c.direction) {
        // Rounding before % 360 turns, for example, 359.6 into 0 rather than 360.
        const int degrees = qRound(*c.direction) % 360;
        text = QStringLiteral("%1 %2°  ").arg(wind::StandardPoint(degrees)).arg(degrees);
    }
    text += tr("mean %1").arg(c.mean * pFactor, 0, 'f', 1);
    if (c.gust)
        text += tr("  gust %1").arg(*c.gust * pFactor, 0, 'f', 1);
    return text + QLatin1Char(' ') + pUnit;
}
