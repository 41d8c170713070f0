// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "history/ChartGeometry.h"
#include "history/TimeAxis.h"

#include <QColor>
#include <QWidget>

#include <optional>

// The common part of the history charts: a time axis across the plot, the grid and its labels,
// the hover line with a read-out, wheel zoom and drag pan. A chart only asks for a new view
// (viewRequested); the window decides and hands the view back with SetView, so charts that
// share the time axis stay together.
class TimeChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int MarginLeft = 52;
    static constexpr int MarginRight = 14;
    static constexpr int MarginTop = 8;
    static constexpr int MarginBottom = 22;
    static constexpr qint64 ShortestView = 60;
    static constexpr qint64 LongestView = 2 * 366 * 86400;

    explicit TimeChart(QWidget* parent = nullptr);

    void SetView(qint64 from, qint64 to);
    void SetSeries(const ChartSeries& series);
    qint64 From() const { return pFrom; }
    qint64 To() const { return pTo; }
    QRect Plot() const;
    TimeAxis Axis() const;
    const QVector<ChartRun>& Runs() const { return pRuns; }
    // The pixel columns with failed seconds, drawn as grey marks along the foot of the plot.
    const QVector<int>& FailedColumns() const { return pFailedColumns; }
    // The marks' colours: failed seconds, and the hatching over suspect spans.
    static QColor FailedColour() { return QColor(128, 128, 128); }
    static QColor SuspectColour() { return QColor(200, 120, 0, 150); }
    // The local clock's offset from UTC for tick labels (the system's, by default).
    void SetUtcOffset(int seconds);
    // Zooms by `factor` (< 1 narrows) about time `centre`, within the shortest and longest
    // views; what a wheel notch does.
    void Zoom(double factor, double centre);
    // The read-out for pixel column x, or empty text when there is nothing under it.
    QString ReadOutAt(int x) const;
    // Where that read-out is drawn (inside the plot), or an empty rectangle.
    QRect ReadOutRect(int x) const;

signals:
    void viewRequested(qint64 from, qint64 to);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

    // The chart's own drawing inside the plot, and its value axis on the left.
    virtual void PaintContent(QPainter& painter, const TimeAxis& axis) = 0;
    virtual QString ReadOut(const ChartColumn& column) const = 0;

private:
    void Rebuild();
    // Suspect spans hatched under the content; failed seconds as marks over it.
    void PaintSuspect(QPainter& painter) const;
    void PaintFailed(QPainter& painter) const;

    qint64 pFrom = 0;
    qint64 pTo = 600;
    int pUtcOffset = 0;
    ChartSeries pSeries;
    QVector<ChartRun> pRuns;
    QVector<int> pFailedColumns;
    std::optional<int> pHoverX;
    std::optional<QPoint> pDragStart;
    qint64 pDragFrom = 0;
    qint64 pDragTo = 0;
};
