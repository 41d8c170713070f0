// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "history/RoseGeometry.h"
#include "history/WindRoseBins.h"

#include <QWidget>

// The wind rose: 16 sectors of stacked speed classes (Beaufort force bands, coloured, with a
// legend in the user's unit), percent rings, and the calm percent in the centre. The shapes come
// from RoseGeometry; this only paints them.
class WindRoseView : public QWidget {
    Q_OBJECT
public:
    explicit WindRoseView(QWidget* parent = nullptr);
    void SetBins(const WindRoseBins& bins);
    void SetUnit(const QString& name, double perMps);
    const WindRoseBins& Bins() const { return pBins; }
    // The legend text of speed class k: its Beaufort forces and its speeds in the user's unit.
    QString ClassLabel(int klass) const;
    // The Beaufort forces of speed class k: "1–2", "3", "7+".
    QString ClassForces(int klass) const;
    // The legend's heading (two lines): what the colours are, the unit, the calm limit.
    QString LegendTitle() const;
    static QColor ClassColour(int klass, int classes);
    QSize sizeHint() const override { return QSize(300, 360); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WindRoseBins pBins;
    QString pUnit = QStringLiteral("M/S");
    double pFactor = 1.0;
};
