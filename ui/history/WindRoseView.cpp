// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/history/WindRoseView.h"

#include "wind/Beaufort.h"
#include "wind/Calm.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

WindRoseView::WindRoseView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("windRose"));
    setMinimumSize(240, 300);
}

void WindRoseView::SetBins(const WindRoseBins& newBins) {
    pBins = newBins;
    update();
}

void WindRoseView::SetUnit(const QString& name, double perMps) {
    pUnit = name;
    pFactor = perMps > 0.0 ? perMps : 1.0;
    update();
}

QString WindRoseView::ClassForces(int k) const {
    const int low = Beaufort::Force(pBins.Edge(k));
    if (k + 1 >= pBins.Classes())
        return QStringLiteral("%1+").arg(low);
    // The top edge belongs to the next class.
    const int high = Beaufort::Force(std::nextafter(pBins.Edge(k + 1), 0.0));
    return high > low ? QStringLiteral("%1–%2").arg(low).arg(high) : QString::number(low);
}

QString WindRoseView::ClassLabel(int k) const {
    const double low = pBins.Edge(k) * pFactor;
    const QString force = tr("F%1").arg(ClassForces(k));
    if (k + 1 >= pBins.Classes())
        return QStringLiteral("%1: ≥ %2").arg(force).arg(low, 0, 'f', 1);
    return QStringLiteral("%1: %2 – %3")
        .arg(force)
        .arg(low, 0, 'f', 1)
        .arg(pBins.Edge(k + 1) * pFactor, 0, 'f', 1);
}

QString WindRoseView::LegendTitle() const {
    return tr("Beaufort force bands, %1\ncentre: calm below %2")
        .arg(pUnit)
        .arg(wind::CalmBelowMps * pFactor, 0, 'f', 1);
}

QColor WindRoseView::ClassColour(int k, int classes) {
    // Light blue for light wind through green and yellow to dark red for strong wind.
    const double share = classes > 1 ? double(k) / (classes - 1) : 0.0;
    return QColor::fromHsvF(0.6 * (1.0 - share), 0.75, 0.95 - 0.25 * share);
}

void WindRoseView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), palette().base());
    const QFontMetrics fm(font());
    const QStringList title = LegendTitle().split(QLatin1Char('\n'));
    const int legendHeight =
        (fm.height() + 2) * ((pBins.Classes() + 1) / 2 + int(title.size())) + 8;
    const QRect area = rect().adjusted(fm.height() + 4, fm.height() + 4, -fm.height() - 4,
                                       -legendHeight - fm.height() - 4);
    const double radius = std::max(10, std::min(area.width(), area.height()) / 2);
    const QPointF centre = area.center();
    const double calmRadius = std::max(14.0, radius * 0.12);
    const RoseLayout layout = RoseGeometry::Layout(pBins, radius, calmRadius);

    // Compass degrees (clockwise from north) to Qt's (anticlockwise from three o'clock).
    const auto qtAngle = [](double compass) { return 90.0 - compass; };
    for (const RoseWedge& w : layout.wedges) {
        QPainterPath path;
        const QRectF outer(centre.x() - w.outer, centre.y() - w.outer, 2 * w.outer, 2 * w.outer);
        const QRectF inner(centre.x() - w.inner, centre.y() - w.inner, 2 * w.inner, 2 * w.inner);
        path.arcMoveTo(outer, qtAngle(w.startDegrees));
        path.arcTo(outer, qtAngle(w.startDegrees), -w.spanDegrees);
        path.arcTo(inner, qtAngle(w.startDegrees + w.spanDegrees), w.spanDegrees);
        path.closeSubpath();
        p.setPen(QPen(QColor(0, 0, 0, 90), 0.5));
        p.setBrush(ClassColour(w.klass, pBins.Classes()));
        p.drawPath(path);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, 70), 1, Qt::DotLine));
    for (const RoseRing& ring : layout.rings)
        p.drawEllipse(centre, ring.radius, ring.radius);
    // The ring labels along the quietest gap between sectors, on a plate of the background so
    // they stay readable over a neighbouring wedge.
    const double labelAngle = layout.labelDegrees * M_PI / 180.0;
    for (const RoseRing& ring : layout.rings) {
        const QString text = QStringLiteral("%1%").arg(ring.percent, 0, 'g', 3);
        const QPointF at(centre.x() + std::sin(labelAngle) * ring.radius,
                         centre.y() - std::cos(labelAngle) * ring.radius);
        QRectF plate(0, 0, fm.horizontalAdvance(text) + 4, fm.height());
        plate.moveCenter(at);
        QColor base = palette().color(QPalette::Base);
        base.setAlpha(200);
        p.setPen(Qt::NoPen);
        p.setBrush(base);
        p.drawRoundedRect(plate, 3, 3);
        p.setPen(QColor(0, 0, 0, 150));
        p.drawText(plate, Qt::AlignCenter, text);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(palette().color(QPalette::Text));
    p.setBrush(palette().base());
    p.drawEllipse(centre, calmRadius, calmRadius);
    const QString calm = pBins.Total() > 0
                             ? QStringLiteral("%1%").arg(layout.calmPercent, 0, 'f', 0)
                             : QStringLiteral("–");
    p.drawText(
        QRectF(centre.x() - calmRadius, centre.y() - calmRadius, 2 * calmRadius, 2 * calmRadius),
        Qt::AlignCenter, calm);
    const char* const points[] = {"N", "E", "S", "W"};
    for (int i = 0; i < 4; ++i) {
        const double a = i * M_PI / 2.0;
        const QPointF at(centre.x() + std::sin(a) * (radius + fm.height() / 2 + 3),
                         centre.y() - std::cos(a) * (radius + fm.height() / 2 + 3));
        const QString text = QString::fromLatin1(points[i]);
        p.drawText(QRectF(at.x() - 10, at.y() - fm.height() / 2.0, 20, fm.height()),
                   Qt::AlignCenter, text);
    }
    // The legend: class colours with their speeds, and the calm limit.
    int y = rect().bottom() - legendHeight + 4;
    const int column = width() / 2;
    for (const QString& line : title) {
        p.drawText(QPointF(6, y + fm.ascent()), line);
        y += fm.height() + 2;
    }
    for (int k = 0; k < pBins.Classes(); ++k) {
        const int x = 6 + (k % 2) * column;
        const int yy = y + (k / 2) * (fm.height() + 2);
        p.setPen(Qt::NoPen);
        p.setBrush(ClassColour(k, pBins.Classes()));
        p.drawRect(x, yy + 2, 14, fm.height() - 4);
        p.setPen(palette().color(QPalette::Text));
        p.drawText(QPointF(x + 20, yy + fm.ascent()), ClassLabel(k));
    }
}
