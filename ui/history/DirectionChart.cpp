// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/history/DirectionChart.h"

#include <QPainter>

DirectionChart::DirectionChart(QWidget* parent) : TimeChart(parent) {
    setObjectName(QStringLiteral("directionChart"));
}

double DirectionChart::Y(double degrees) const {
    const QRect plot = Plot();
    return plot.bottom() - degrees / 360.0 * (plot.height() - 1);
}

void DirectionChart::PaintContent(QPainter& p, const TimeAxis&) {
    const QRect plot = Plot();
    p.save();
    p.setClipping(false);
    const QFontMetrics fm(font());
    const char* const marks[] = {"N", "E", "S", "W", "N"};
    for (int i = 0; i <= 4; ++i) {
        const double yy = Y(i * 90.0);
        p.setPen(QColor(0, 0, 0, 40));
        p.drawLine(QPointF(plot.left(), yy), QPointF(plot.right(), yy));
        p.setPen(palette().color(QPalette::Text));
        const QString label = QString::fromLatin1(marks[i]);
        p.drawText(QPointF(plot.left() - 6 - fm.horizontalAdvance(label), yy + fm.ascent() / 2.5),
                   label);
    }
    p.restore();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 120, 60));
    for (const ChartRun& run : Runs()) {
        for (const ChartColumn& c : run) {
            if (c.direction)
                p.drawRect(QRectF(c.x - 0.5, Y(*c.direction) - 1.5, 2.0, 3.0));
        }
    }
}

QString DirectionChart::ReadOut(const ChartColumn& c) const {
    if (!c.direction)
        return tr("no direction");
    return tr("direction %1°").arg(qRound(*c.direction) % 360);
}
