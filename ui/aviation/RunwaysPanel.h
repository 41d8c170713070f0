// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "wind/AviationReport.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QTimer;
class RunwayDiagram;

// View > Runways: the aviation wind beside the main window (which stays as it is). The METAR
// and local wind groups in large monospace, the runways drawn with the wind arrow, each end's
// headwind or tailwind and crosswind (the favoured end in bold, a reached limit in red), and
// the aviation settings: runways, magnetic variation, unit, and whether the page and Home
// Assistant show it. Reads the station's report once a second while shown.
class RunwaysPanel : public QWidget {
    Q_OBJECT
public:
    explicit RunwaysPanel(std::function<AviationReport()> source, QWidget* parent = nullptr);

    // Reads the report and shows it (the timer's work; tests and the benchmark call it).
    void Update();
    // One end's line: "27 (269°M): head 12 kt · cross 3 kt left · gust cross 5 kt · limit 15 kt".
    static QString EndLine(const wind::EndWind& end, wind::GroupUnit unit);
    // Writes the settings from the fields and the file; false (said in the panel) on failure.
    bool pshSaveRunways_Action();

signals:
    // The settings were written: the station applies them.
    void saved();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void LoadSettings();

    std::function<AviationReport()> pSource;
    QTimer* pTimer = nullptr;
    QLabel* pLblMetar = nullptr;
    QLabel* pLblLocal = nullptr;
    QLabel* pLblEnds = nullptr;
    QLabel* pLblSaid = nullptr;
    RunwayDiagram* pDiagram = nullptr;
    QLineEdit* pEdtRunways = nullptr;
    QDoubleSpinBox* pEdtVariation = nullptr;
    QComboBox* pPopUnit = nullptr;
    QCheckBox* pChkEnabled = nullptr;
};
