// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "history/SurveyReport.h"

#include <QString>
#include <QWidget>

class QPainter;

// Paints the survey's charts from the shapes SurveyGeometry gives, on a widget of the History
// window's Survey page and on the pages of the PDF report alike.
namespace SurveyCharts {

enum class Kind { Recovery, Histogram, EnergyRose, Turbulence, Energy };
inline constexpr Kind AllKinds[] = {Kind::Recovery, Kind::Histogram, Kind::EnergyRose,
                                    Kind::Turbulence, Kind::Energy};
QString Title(Kind kind);
void Paint(QPainter& painter, const QRectF& area, Kind kind, const SurveyReport& report);

} // namespace SurveyCharts

// One survey chart on screen.
class SurveyChart : public QWidget {
    Q_OBJECT
public:
    SurveyChart(SurveyCharts::Kind kind, QWidget* parent = nullptr);
    void SetReport(const SurveyReport& report);
    SurveyCharts::Kind Kind() const { return pKind; }
    QSize sizeHint() const override { return QSize(420, 260); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SurveyCharts::Kind pKind;
    SurveyReport pReport;
};
