// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/history/TimeChart.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

TimeChart::TimeChart(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setMinimumSize(320, 120);
    // The offset is taken once from the system's zone at construction, and kept until SetUtcOffset
    // changes it; it goes to the axis when the ticks are made.
    pUtcOffset = QDateTime::currentDateTime().offsetFromUtc();
}

QRect TimeChart::Plot() const {
    return rect().adjusted(MarginLeft, MarginTop, -MarginRight, -MarginBottom);
}

TimeAxis TimeChart::Axis() const {
    const QRect plot = Plot();
    // The axis maps pFrom to the plot's left pixel and pTo to one past its right pixel.
    return TimeAxis(pFrom, pTo, plot.left(), plot.right() + 1);
}

void TimeChart::SetUtcOffset(int seconds) {
    pUtcOffset = seconds;
    update();
}

void TimeChart::SetView(qint64 newFrom, qint64 newTo) {
    pFrom = newFrom;
    // pTo is kept at least one second after pFrom, so the axis never gets an empty or reversed
    // span.
    pTo = std::max(newTo, newFrom + 1);
    Rebuild();
}

void TimeChart::SetSeries(const ChartSeries& newSeries) {
    pSeries = newSeries;
    Rebuild();
}

void TimeChart::Rebuild() {
    // The columns depend on the pixel width as well as on the series, so view, series and size
    // changes all rebuild them.
    pRuns = ChartGeometry::Columns(pSeries, Axis());
    pFailedColumns = ChartGeometry::FailedColumns(pSeries, Axis());
    update();
}

void TimeChart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Rebuild();
}

QString TimeChart::ReadOutAt(int x) const {
    const std::optional<ChartColumn> column = ChartGeometry::Nearest(pRuns, x);
    if (!column)
        return QString();
    // The read-out time is shown in the system's local time.
    const QString when = QDateTime::fromSecsSinceEpoch(column->t).toLocalTime().toString(
        QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QString quality;
    if (column->suspectSeconds > 0 || column->failedSeconds > 0)
        quality = tr("  (%1 s suspect, %2 s failed)")
                      .arg(column->suspectSeconds)
                      .arg(column->failedSeconds);
    return when + QStringLiteral("  ") + ReadOut(*column) + quality;
}

QRect TimeChart::ReadOutRect(int x) const {
    const QString text = ReadOutAt(x);
    if (text.isEmpty())
        return {};
    const QRect box = QFontMetrics(font()).boundingRect(text).adjusted(-4, -2, 4, 2);
    return ChartGeometry::ReadOutBox(Plot(), x, box.size());
}

void TimeChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    const QRect plot = Plot();
    const TimeAxis axis = Axis();
    const QVector<TimeAxis::Tick> ticks = axis.Ticks(pUtcOffset);
    // A new day (or year) gets a darker line and a bold label.
    for (const TimeAxis::Tick& tick : ticks) {
        p.setPen(tick.major ? QColor(0, 0, 0, 110) : QColor(0, 0, 0, 40));
        p.drawLine(QPointF(tick.x, plot.top()), QPointF(tick.x, plot.bottom()));
    }
    p.setPen(palette().color(QPalette::Text));
    const QFontMetrics fm(font());
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics boldMetrics(bold);
    for (const TimeAxis::Tick& tick : ticks) {
        p.setFont(tick.major ? bold : font());
        const int w = (tick.major ? boldMetrics : fm).horizontalAdvance(tick.label);
        // Labels are centred on their tick but clamped inside the plot: a 60-pixel label on a tick
        // 5 pixels from the left edge starts at the left edge instead of 25 pixels outside it.
        const int x = std::clamp(int(tick.x) - w / 2, plot.left(), plot.right() - w);
        p.drawText(x, plot.bottom() + fm.ascent() + 4, tick.label);
    }
    p.setFont(font());
    p.save();
    // The clip reaches 2 pixels above and below the plot and 1 to its right, so strokes lying on
    // its edges are drawn whole.
    p.setClipRect(plot.adjusted(0, -2, 1, 2));
    // Suspect shading is painted first and failed bars last, so the content shows over the shading
    // and the bars over the content.
    PaintSuspect(p);
    PaintContent(p, axis);
    PaintFailed(p);
    p.restore();
    p.setPen(QColor(0, 0, 0, 120));
    p.drawRect(plot);
    if (pHoverX) {
        p.setPen(QColor(0, 0, 0, 160));
        p.drawLine(*pHoverX, plot.top(), *pHoverX, plot.bottom());
        const QString text = ReadOutAt(*pHoverX);
        if (!text.isEmpty()) {
            const QRect placed = ReadOutRect(*pHoverX);
            p.fillRect(placed, QColor(255, 255, 224, 230));
            p.drawRect(placed);
            p.drawText(placed, Qt::AlignCenter, text);
        }
    }
}

void TimeChart::PaintSuspect(QPainter& p) const {
    const QRect plot = Plot();
    p.save();
    p.setPen(Qt::NoPen);
    for (const auto& [from, to] : ChartGeometry::SuspectSpans(pRuns)) {
        const QRect span(from, plot.top(), to - from, plot.height());
        // Each suspect span gets a translucent orange fill and then a hatch in SuspectColour over
        // it.
        p.fillRect(span, QColor(255, 200, 120, 60));
        p.fillRect(span, QBrush(SuspectColour(), Qt::BDiagPattern));
    }
    p.restore();
}

void TimeChart::PaintFailed(QPainter& p) const {
    // A short grey bar at the foot of the plot for each column with failed seconds: what the
    // board said there is in no line, band or point above.
    const QRect plot = Plot();
    // For example a 120-pixel plot gives 10-pixel bars, while plots under 48 pixels tall keep the
    // 4-pixel minimum; each bar is 3 pixels wide, centred on its column.
    const int height = std::max(4, plot.height() / 12);
    for (int x : pFailedColumns)
        p.fillRect(QRect(x - 1, plot.bottom() - height + 1, 3, height), FailedColour());
}

void TimeChart::Zoom(double factor, double centre) {
    const double span = double(pTo - pFrom);
    double newSpan = std::clamp(span * factor, double(ShortestView), double(LongestView));
    // share keeps the time under the cursor at the same place: a span of 3600 from 0 with the
    // centre at 900 gives a share of 0.25, and a factor of 0.8 gives a span of 2880 running from
    // 180 to 3060, with 900 still a quarter of the way in.
    const double share = span > 0 ? (centre - pFrom) / span : 0.5;
    const qint64 newFrom = qint64(std::llround(centre - share * newSpan));
    // The view is only requested here; it changes when the owner calls SetView.
    emit viewRequested(newFrom, newFrom + qint64(std::llround(newSpan)));
}

void TimeChart::wheelEvent(QWheelEvent* event) {
    // One wheel notch is 120 units; turning forward gives 0.8 per notch and zooms in, turning
    // backward gives 1.25 and zooms out.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0.0)
        return;
    Zoom(std::pow(0.8, notches), Axis().T(event->position().x()));
    event->accept();
}

void TimeChart::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pDragStart = event->position().toPoint();
        pDragFrom = pFrom;
        pDragTo = pTo;
    }
}

void TimeChart::mouseMoveEvent(QMouseEvent* event) {
    // Hover follows the mouse even with no button held, since mouse tracking is on.
    pHoverX = event->position().toPoint().x();
    if (pDragStart) {
        const double dx = event->position().x() - pDragStart->x();
        // The shift is measured from the press against the view saved then, so repeated moves do
        // not add up; dragging right gives a positive shift and moves the view to earlier times.
        const qint64 shift = qint64(std::llround(dx * Axis().SecondsPerPixel()));
        if (shift != 0)
            emit viewRequested(pDragFrom - shift, pDragTo - shift);
    }
    update();
}

void TimeChart::mouseReleaseEvent(QMouseEvent*) {
    pDragStart.reset();
}

void TimeChart::leaveEvent(QEvent*) {
    // Clearing the hover removes the line and the read-out at the next paint.
    pHoverX.reset();
    update();
}
