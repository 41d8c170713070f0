// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "history/ChartSample.h"
#include "history/HistoryQuery.h"
#include "station/StationHealth.h"
#include "wind/WindStatistics.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class DirectionChart;
class HistoryRecorder;
class QButtonGroup;
class QComboBox;
class CoverageTable;
class QImage;
class QLabel;
class QPushButton;
class QTimer;
class SpeedChart;
class SurveyPage;
class QTabWidget;
class WindRoseView;

// The History window: the live wind statistics and the station's health in a header, the
// speed chart over the direction chart on one time axis, and the wind rose, for ranges from
// 10 minutes to a year. Live ranges follow the clock; zooming or panning leaves live until
// "Live" is pressed (a zoomed view lights no range button). Exports the shown range as CSV
// rows per minute, hour or day, and a picture of the charts, their legend and the rose. A
// second page holds the wind survey (SurveyPage).
class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    // The ranges of the range buttons, in seconds.
    static QVector<qint64> Ranges();
    static QString RangeName(qint64 seconds);

    // `recorder` (may be null) tells what happens to the recording; `path` is the history file
    // to read.
    HistoryWindow(HistoryRecorder* recorder, const QString& path, QWidget* parent = nullptr);
    ~HistoryWindow() override;

    void SetUnit(const QString& name, double perMps);
    void SetAlarm(std::optional<double> speedInUnit);
    void SetHealth(const StationHealth& health);
    // Asked once a second while the window is open.
    void SetHealthSource(std::function<StationHealth()> source);
    // The live wind figures (m/s) for the header, asked as the health is; none: "No live
    // figures."
    void SetFiguresSource(std::function<WindFigures()> source);
    // A sentence from the history (paused, read-only, ...), shown under the header.
    void ShowMessage(const QString& text);

    void ShowRange(qint64 seconds); // live, ending now
    void GoLive();
    void SetView(qint64 from, qint64 to); // leaves live
    bool IsLive() const { return pLive; }
    qint64 From() const { return pFrom; }
    qint64 To() const { return pTo; }
    // Reads the store for the view and repaints; the live timer calls it as time moves. While
    // the user zooms or pans, the rose (a year of it reads half a million rows) waits until
    // the view has stood still for a moment.
    void Refresh(bool roseNow = true);
    void RefreshRose();
    void RefreshFigures();

    // Writes the shown range as CSV, one row per `rowSeconds` (60, 3600 or 86400: whole UTC
    // minutes, hours or days), or per the rows chosen beside the Export button.
    bool ExportCsv(const QString& path, qint64 rowSeconds);
    bool ExportCsv(const QString& path);
    qint64 CsvRowSeconds() const;
    // What Save PNG writes: a title with the range, the charts with their legend, the rose.
    QImage Picture() const;
    QString PictureTitle() const;
    bool SavePng(const QString& path) const;
    // "ventaro-history-20260601-1150.csv": the start of the range on the local clock.
    QString DefaultName(const char* extension) const;
    // The speed chart's legend (rich text with the layers' colours).
    static QString SpeedLegend();
    // The header's quality line: today's share of good seconds and the last 10 minutes' flags.
    static QString QualityLine(const WindFigures& figures);
    const ChartSeries& Series() const { return pSeries; }
    // The crosswind coverage of the shown range, in a window of its own.
    CoverageTable* ShowCoverage();

    SpeedChart* speedChart = nullptr;
    DirectionChart* directionChart = nullptr;
    WindRoseView* windRose = nullptr;
    QLabel* staFigures = nullptr;
    QLabel* staHealth = nullptr;
    QLabel* staMessage = nullptr;
    QLabel* staSpeedLegend = nullptr;
    QComboBox* cmbCsvRows = nullptr;
    QPushButton* pshLive = nullptr;
    QPushButton* pshExportCsv = nullptr;
    QPushButton* pshSavePng = nullptr;
    QTabWidget* tabs = nullptr;
    SurveyPage* surveyPage = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Tick();
    void LightRangeButton(qint64 seconds);
    void ExportCsvAction();
    void SavePngAction();
    qint64 Now() const;
    QString Speed(std::optional<double> mps) const;

    QPointer<HistoryRecorder> pRecorder;
    std::function<StationHealth()> pHealthSource;
    std::function<WindFigures()> pFiguresSource;
    HistoryQuery pQuery;
    ChartSeries pSeries;
    QButtonGroup* pRangeButtons = nullptr;
    QWidget* pCharts = nullptr;
    QTimer* pTimer = nullptr;
    QTimer* pRoseTimer = nullptr;
    QString pUnit = QStringLiteral("M/S");
    double pFactor = 1.0;
    qint64 pSpan = 3600;
    qint64 pFrom = 0;
    qint64 pTo = 0;
    qint64 pLastQuery = 0;
    bool pLive = true;
    bool pRestored = false;
    QString pPath;
    QPointer<CoverageTable> pCoverage;
    bool pSurveyed = false; // the Survey page has been read once
};
