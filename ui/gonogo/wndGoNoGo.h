// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QList>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class StationView;

// View > Go / no-go…: each work-window profile's state in big coloured words with its reason,
// the wind trends, the job being recorded (started and stopped here with a name, an operator
// and a profile), and the job records: the hash chain checked, the newest record exported as
// PDF or CSV. A thin window over what the station announces (Refresh() on its workChanged).
class wndGoNoGo : public QWidget {
    Q_OBJECT
public:
    explicit wndGoNoGo(StationView& station, QWidget* parent = nullptr);

    // Shows the station's latest announcement.
    void Refresh();
    // The chain's check of the history file's job records, shown in the records' label.
    void Verify();
    // The record `id` (the newest when 0) written to `path` as PDF (".pdf") or CSV.
    bool Export(qint64 id, const QString& path, QString* words);

private:
    void StartJob();
    void StopJob();
    void ExportNewest(bool pdf);

    StationView& pStation;
    QVBoxLayout* pProfilesBox = nullptr;
    QList<QLabel*> pProfileLabels;
    QLabel* pTrend = nullptr;
    QComboBox* pPopProfile = nullptr;
    QLineEdit* pEdtName = nullptr;
    QLineEdit* pEdtOperator = nullptr;
    QPushButton* pPshStart = nullptr;
    QPushButton* pPshStop = nullptr;
    QLabel* pJob = nullptr;
    QLabel* pRecords = nullptr;
};
