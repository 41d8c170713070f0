// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "history/SurveyReport.h"

#include <QVector>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SurveyChart;

// The History window's Survey page: the wind survey of a chosen range (everything kept, the
// last year or month, or the range the charts show) with the site and the turbine (heights,
// shear, elevation or air density, a pasted power curve, a second height's pasted series),
// its summary and charts; saves the PDF report and the 10-minute records as CSV. The figures
// come from history/ (SurveyQuery, MakeSurvey); this only shows them.
class SurveyPage : public QWidget {
    Q_OBJECT
public:
    enum Range { Everything = 0, LastYear = 1, LastMonth = 2, Shown = 3 };

    SurveyPage(const QString& historyPath, QWidget* parent = nullptr);
    // The History window's shown range, for the "shown range" choice.
    void SetShownRange(qint64 from, qint64 to);
    // Reads the history for the chosen range and shows the survey; the fields' values are kept
    // in the preferences. False, with the reason on the page, when a field or the history
    // cannot be read.
    bool Refresh();
    const SurveyReport& Report() const { return pReport; }
    const QVector<TenMinuteRecord>& Records() const { return pRecords; }
    bool SavePdf(const QString& path, QString* error);
    bool ExportRecords(const QString& path);

    QComboBox* cmbSurveyRange = nullptr;
    QLineEdit* edtAnemometerHeight = nullptr;
    QLineEdit* edtHubHeight = nullptr;
    QLineEdit* edtShear = nullptr;
    QLineEdit* edtElevation = nullptr;
    QLineEdit* edtAirDensity = nullptr;
    QLineEdit* edtSecondHeight = nullptr;
    QPlainTextEdit* edtPowerCurve = nullptr;
    QPlainTextEdit* edtSecondSeries = nullptr;
    QPushButton* pshSurveyRefresh = nullptr;
    QPushButton* pshSurveyPdf = nullptr;
    QPushButton* pshSurveyCsv = nullptr;
    QPushButton* pshLoadPowerCurve = nullptr;
    QPushButton* pshLoadSecondSeries = nullptr;
    QLabel* staSurveySummary = nullptr;
    QLabel* staSurveyProblem = nullptr;
    QVector<SurveyChart*> charts;

private:
    // The options the fields give; none, with the reason, when one cannot be read.
    std::optional<SurveyOptions> Options(QString* problem) const;
    void SaveFields() const;
    void SavePdfAction();
    void ExportRecordsAction();
    // Puts a chosen text file (at most MaxLoadBytes) into the box, as if pasted.
    void LoadInto(QPlainTextEdit* box, const QString& prompt);
    static constexpr qint64 MaxLoadBytes = 16 * 1024 * 1024;
    QString DefaultName(const char* extension) const;

    QString pPath;
    qint64 pShownFrom = 0, pShownTo = 0;
    QVector<TenMinuteRecord> pRecords;
    SurveyReport pReport;
};
