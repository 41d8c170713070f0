// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/gonogo/wndGoNoGo.h"

#include "gonogo/JobChain.h"
#include "gonogo/JobRecord.h"
#include "gonogo/ProfileJudge.h"
#include "output/StationView.h"
#include "platform/Platform.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace {

QString Colour(const QString& level) {
    if (level == QLatin1String("GO"))
        return QStringLiteral("#1b7f2a");
    if (level == QLatin1String("CAUTION"))
        return QStringLiteral("#b36b00");
    return QStringLiteral("#c0392b");
}

} // namespace

wndGoNoGo::wndGoNoGo(StationView& station, QWidget* parent)
    : QWidget(parent, Qt::Window), pStation(station) {
    setObjectName(QStringLiteral("wndGoNoGo"));
    setWindowTitle(QStringLiteral("Go / no-go"));
    auto* layout = new QVBoxLayout(this);
    pProfilesBox = new QVBoxLayout;
    layout->addLayout(pProfilesBox);
    pTrend = new QLabel(this);
    pTrend->setObjectName(QStringLiteral("staTrend"));
    pTrend->setWordWrap(true);
    layout->addWidget(pTrend);

    auto* jobBox = new QGroupBox(QStringLiteral("Job record"), this);
    auto* form = new QFormLayout(jobBox);
    pPopProfile = new QComboBox(jobBox);
    pPopProfile->setObjectName(QStringLiteral("popProfile"));
    pEdtName = new QLineEdit(jobBox);
    pEdtName->setObjectName(QStringLiteral("edtJobName"));
    pEdtName->setPlaceholderText(QStringLiteral("North field, barley"));
    pEdtOperator = new QLineEdit(jobBox);
    pEdtOperator->setObjectName(QStringLiteral("edtOperator"));
    form->addRow(QStringLiteral("Profile:"), pPopProfile);
    form->addRow(QStringLiteral("Job:"), pEdtName);
    form->addRow(QStringLiteral("Operator:"), pEdtOperator);
    auto* buttons = new QHBoxLayout;
    pPshStart = new QPushButton(QStringLiteral("Start job"), jobBox);
    pPshStart->setObjectName(QStringLiteral("pshStartJob"));
    pPshStop = new QPushButton(QStringLiteral("Stop job"), jobBox);
    pPshStop->setObjectName(QStringLiteral("pshStopJob"));
    buttons->addWidget(pPshStart);
    buttons->addWidget(pPshStop);
    form->addRow(buttons);
    pJob = new QLabel(jobBox);
    pJob->setObjectName(QStringLiteral("staJob"));
    pJob->setWordWrap(true);
    form->addRow(pJob);
    layout->addWidget(jobBox);

    auto* recordsBox = new QGroupBox(QStringLiteral("Records"), this);
    auto* records = new QVBoxLayout(recordsBox);
    auto* recordButtons = new QHBoxLayout;
    auto* verify = new QPushButton(QStringLiteral("Verify records"), recordsBox);
    verify->setObjectName(QStringLiteral("pshVerify"));
    auto* pdf = new QPushButton(QStringLiteral("Newest as PDF…"), recordsBox);
    pdf->setObjectName(QStringLiteral("pshExportPdf"));
    auto* csv = new QPushButton(QStringLiteral("Newest as CSV…"), recordsBox);
    csv->setObjectName(QStringLiteral("pshExportCsv"));
    recordButtons->addWidget(verify);
    recordButtons->addWidget(pdf);
    recordButtons->addWidget(csv);
    records->addLayout(recordButtons);
    pRecords = new QLabel(recordsBox);
    pRecords->setObjectName(QStringLiteral("staRecords"));
    pRecords->setWordWrap(true);
    pRecords->setTextInteractionFlags(Qt::TextSelectableByMouse);
    records->addWidget(pRecords);
    layout->addWidget(recordsBox);
    layout->addStretch();

    connect(pPshStart, &QPushButton::clicked, this, &wndGoNoGo::StartJob);
    connect(pPshStop, &QPushButton::clicked, this, &wndGoNoGo::StopJob);
    connect(verify, &QPushButton::clicked, this, &wndGoNoGo::Verify);
    connect(pdf, &QPushButton::clicked, this, [this] { ExportNewest(true); });
    connect(csv, &QPushButton::clicked, this, [this] { ExportNewest(false); });
    resize(520, 560);
    Refresh();
}

void wndGoNoGo::Refresh() {
    const WorkAnnouncement work = pStation.Work();
    while (pProfileLabels.size() > work.profiles.size())
        delete pProfileLabels.takeLast();
    while (pProfileLabels.size() < work.profiles.size()) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("staProfile%1").arg(pProfileLabels.size()));
        label->setWordWrap(true);
        label->setTextFormat(Qt::RichText);
        pProfilesBox->addWidget(label);
        pProfileLabels << label;
    }
    for (int i = 0; i < work.profiles.size(); ++i) {
        const AnnouncedProfile& p = work.profiles[i];
        QString line = p.reason.toHtmlEscaped();
        if (p.clearAt)
            line += QStringLiteral("<br>inside the limits: %1 at %2 unless the wind leaves them")
                        .arg(QStringLiteral("GO"), gonogo::ClockTime(*p.clearAt));
        pProfileLabels[i]->setText(
            QStringLiteral("<span style='font-size:15pt'><b>%1</b></span> "
                           "<span style='font-size:22pt;font-weight:bold;color:%2'>%3</span><br>%4")
                .arg(p.name.toHtmlEscaped(), Colour(p.level), p.level, line));
        pProfileLabels[i]->setAccessibleName(p.name + QStringLiteral(": ") + p.level);
    }
    if (work.profiles.isEmpty())
        pTrend->setText(QStringLiteral("No work-window profile yet: add them with the "
                                       "\"WorkProfiles:\" setting (see the user guide)."));
    const QString trend = work.trendWords.isEmpty() ? QStringLiteral("too little wind data yet")
                                                    : work.trendWords.join(QStringLiteral(", "));
    pTrend->setText(QStringLiteral("Trend over %1 min: %2")
                        .arg(work.trend.windowMinutes > 0 ? work.trend.windowMinutes : 30)
                        .arg(trend));

    const QString chosen = pPopProfile->currentText();
    QStringList names;
    for (const AnnouncedProfile& p : work.profiles)
        names << p.name;
    QStringList current;
    for (int i = 0; i < pPopProfile->count(); ++i)
        current << pPopProfile->itemText(i);
    if (current != names) {
        pPopProfile->clear();
        pPopProfile->addItems(names);
        if (names.contains(chosen))
            pPopProfile->setCurrentText(chosen);
    }
    const AnnouncedJob& job = work.job;
    pPshStart->setEnabled(!job.running && !names.isEmpty());
    pPshStop->setEnabled(job.running);
    pPopProfile->setEnabled(!job.running);
    if (job.running)
        pJob->setText(
            QStringLiteral("Recording \"%1\" by %2 under %3 since %4 (record %5).")
                .arg(job.name, job.operatorName, job.profile, gonogo::ClockTime(job.started))
                .arg(job.id));
    else if (pJob->text().startsWith(QLatin1String("Recording")))
        pJob->clear();
}

void wndGoNoGo::StartJob() {
    JobRequest request;
    request.kind = JobRequest::Kind::Start;
    request.profile = pPopProfile->currentText();
    request.name = pEdtName->text();
    request.operatorName = pEdtOperator->text();
    request.who = QStringLiteral("window");
    QString words;
    pStation.RequestJob(request, &words);
    pJob->setText(words.left(1).toUpper() + words.mid(1) + QLatin1Char('.'));
    Refresh();
}

void wndGoNoGo::StopJob() {
    JobRequest request;
    request.kind = JobRequest::Kind::Stop;
    request.who = QStringLiteral("window");
    QString words;
    pStation.RequestJob(request, &words);
    pJob->setText(words.left(1).toUpper() + words.mid(1) + QLatin1Char('.'));
    Refresh();
}

void wndGoNoGo::Verify() {
    QList<HistoryStore::JobRow> rows;
    QString error;
    if (pStation.HistoryPath().isEmpty()) {
        pRecords->setText(QStringLiteral("The history is off: no job records."));
        return;
    }
    if (!gonogo::ReadJobs(pStation.HistoryPath(), &rows, &error)) {
        pRecords->setText(QStringLiteral("The job records cannot be read: ") + error);
        return;
    }
    const gonogo::ChainReport report = gonogo::VerifyJobs(rows);
    QString text = report.Lines().join(QLatin1Char('\n'));
    if (!report.lastHash.isEmpty())
        text += QStringLiteral("\nNewest record's SHA-256: ") + report.lastHash;
    pRecords->setText(text);
    pRecords->setStyleSheet(report.Ok() ? QString() : QStringLiteral("color:#c0392b"));
}

bool wndGoNoGo::Export(qint64 id, const QString& path, QString* words) {
    QList<HistoryStore::JobRow> rows;
    QString error;
    if (pStation.HistoryPath().isEmpty() ||
        !gonogo::ReadJobs(pStation.HistoryPath(), &rows, &error) || rows.isEmpty()) {
        *words = QStringLiteral("No job record to export.");
        return false;
    }
    const HistoryStore::JobRow* row = &rows.last();
    for (const HistoryStore::JobRow& r : rows)
        if (r.id == id)
            row = &r;
    auto record = gonogo::JobRecord::FromContent(row->content);
    if (!record) {
        *words = QStringLiteral("Record %1 cannot be read.").arg(row->id);
        return false;
    }
    record->id = row->id;
    const QByteArray bytes = path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)
                                 ? gonogo::JobPdf(*record, row->prevHash, row->hash)
                                 : gonogo::JobCsv(*record, row->prevHash, row->hash);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        *words = QStringLiteral("Cannot write %1.").arg(path);
        return false;
    }
    if (!file.commit()) {
        *words = QStringLiteral("Cannot write %1.").arg(path);
        return false;
    }
    *words = QStringLiteral("Record %1 written to %2.").arg(row->id).arg(path);
    return true;
}

void wndGoNoGo::ExportNewest(bool pdf) {
    platform::SaveFileOptions options;
    options.filters = {pdf ? QStringLiteral("PDF files (*.pdf)")
                           : QStringLiteral("CSV files (*.csv)")};
    const QString path = platform::dialogs().SaveFile(
        platform::folders().Documents(), QStringLiteral("Save the job record as"),
        pdf ? QStringLiteral("job-record.pdf") : QStringLiteral("job-record.csv"), this, options);
    if (path.isEmpty())
        return;
    QString words;
    Export(0, path, &words);
    pRecords->setText(words);
}
