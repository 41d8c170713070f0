// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/history/HistoryWindow.h"

#include "ui/aviation/CoverageTable.h"

#include "history/HistoryRecorder.h"
#include "platform/Platform.h"
#include "prefs/PrefsModule.h"
#include "prefs/Settings.h"
#include "ui/history/DirectionChart.h"
#include "ui/history/SpeedChart.h"
#include "ui/history/SurveyPage.h"
#include "ui/history/WindRoseView.h"
#include "wind/CompassPoints.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

QString Iso(qint64 t) {
    return QDateTime::fromSecsSinceEpoch(t, Qt::UTC).toString(Qt::ISODate);
}

} // namespace

QVector<qint64> HistoryWindow::Ranges() {
    return {600, 3600, 6 * 3600, 86400, 7 * 86400, 30 * 86400, 365 * 86400};
}

QString HistoryWindow::RangeName(qint64 seconds) {
    switch (seconds) {
    case 600:
        return tr("10 min");
    case 3600:
        return tr("1 hour");
    case 6 * 3600:
        return tr("6 hours");
    case 86400:
        return tr("24 hours");
    case 7 * 86400:
        return tr("7 days");
    case 30 * 86400:
        return tr("30 days");
    default:
        return tr("1 year");
    }
}

HistoryWindow::HistoryWindow(HistoryRecorder* recorder, const QString& path, QWidget* parent)
    : QWidget(parent, Qt::Window), pRecorder(recorder), pQuery(path), pPath(path) {
    setObjectName(QStringLiteral("HistoryWindow"));
    setWindowTitle(tr("History"));
    resize(1000, 640);

    auto* top = new QVBoxLayout(this);
    staFigures = new QLabel(this);
    staFigures->setObjectName(QStringLiteral("staFigures"));
    staFigures->setTextFormat(Qt::PlainText);
    // A little larger than the rest; the windows' fonts are pixel-sized, so scale whichever
    // size the font has.
    QFont big = staFigures->font();
    if (big.pixelSize() > 0)
        big.setPixelSize(qRound(big.pixelSize() * 1.15));
    else
        big.setPointSizeF(big.pointSizeF() * 1.15);
    staFigures->setFont(big);
    staHealth = new QLabel(this);
    staHealth->setObjectName(QStringLiteral("staHealth"));
    staHealth->setTextFormat(Qt::PlainText);
    staMessage = new QLabel(this);
    staMessage->setObjectName(QStringLiteral("staMessage"));
    staMessage->setTextFormat(Qt::PlainText);
    staMessage->setWordWrap(true);
    staMessage->setStyleSheet(QStringLiteral("color: #a04000"));
    staMessage->hide();
    top->addWidget(staFigures);
    top->addWidget(staHealth);
    top->addWidget(staMessage);

    auto* bar = new QHBoxLayout;
    pRangeButtons = new QButtonGroup(this);
    // Not exclusive: a zoomed or panned view shows no range button lit.
    pRangeButtons->setExclusive(false);
    for (qint64 r : Ranges()) {
        auto* b = new QPushButton(RangeName(r), this);
        b->setCheckable(true);
        b->setObjectName(QStringLiteral("pshRange%1").arg(r));
        pRangeButtons->addButton(b);
        connect(b, &QPushButton::clicked, this, [this, r] { ShowRange(r); });
        bar->addWidget(b);
    }
    bar->addStretch();
    pshLive = new QPushButton(tr("Live"), this);
    pshLive->setObjectName(QStringLiteral("pshLive"));
    connect(pshLive, &QPushButton::clicked, this, &HistoryWindow::GoLive);
    cmbCsvRows = new QComboBox(this);
    cmbCsvRows->setObjectName(QStringLiteral("cmbCsvRows"));
    cmbCsvRows->setToolTip(tr("Rows of the CSV export"));
    cmbCsvRows->addItem(tr("per minute"), qint64(60));
    cmbCsvRows->addItem(tr("per hour"), qint64(3600));
    cmbCsvRows->addItem(tr("per day"), qint64(86400));
    pshExportCsv = new QPushButton(tr("Export CSV…"), this);
    pshExportCsv->setObjectName(QStringLiteral("pshExportCsv"));
    connect(pshExportCsv, &QPushButton::clicked, this, &HistoryWindow::ExportCsvAction);
    pshSavePng = new QPushButton(tr("Save PNG…"), this);
    pshSavePng->setObjectName(QStringLiteral("pshSavePng"));
    connect(pshSavePng, &QPushButton::clicked, this, &HistoryWindow::SavePngAction);
    bar->addWidget(pshLive);
    bar->addWidget(cmbCsvRows);
    bar->addWidget(pshExportCsv);
    bar->addWidget(pshSavePng);
    // The crosswind coverage of the shown range, per runway of the aviation settings.
    auto* coverage = new QPushButton(tr("Crosswind coverage…"), this);
    coverage->setObjectName(QStringLiteral("pshCoverage"));
    connect(coverage, &QPushButton::clicked, this, &HistoryWindow::ShowCoverage);
    bar->addWidget(coverage);
    top->addLayout(bar);

    // The charts and the rose on one page, the wind survey on another.
    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabsHistory"));
    auto* windPage = new QWidget(tabs);
    auto* body = new QHBoxLayout(windPage);
    body->setContentsMargins(0, 0, 0, 0);
    pCharts = new QWidget(this);
    auto* chartColumn = new QVBoxLayout(pCharts);
    chartColumn->setContentsMargins(0, 0, 0, 0);
    speedChart = new SpeedChart(pCharts);
    directionChart = new DirectionChart(pCharts);
    staSpeedLegend = new QLabel(SpeedLegend(), pCharts);
    staSpeedLegend->setObjectName(QStringLiteral("staSpeedLegend"));
    staSpeedLegend->setTextFormat(Qt::RichText);
    staSpeedLegend->setContentsMargins(TimeChart::MarginLeft, 0, 0, 0);
    chartColumn->addWidget(staSpeedLegend);
    chartColumn->addWidget(speedChart, 3);
    chartColumn->addWidget(directionChart, 2);
    body->addWidget(pCharts, 1);
    windRose = new WindRoseView(this);
    body->addWidget(windRose);
    tabs->addTab(windPage, tr("Wind"));
    surveyPage = new SurveyPage(path, tabs);
    tabs->addTab(surveyPage, tr("Survey"));
    top->addWidget(tabs, 1);
    connect(tabs, &QTabWidget::currentChanged, this, [this] {
        if (tabs->currentWidget() == surveyPage) {
            surveyPage->SetShownRange(pFrom, pTo);
            if (!pSurveyed)
                pSurveyed = surveyPage->Refresh();
        }
    });

    for (TimeChart* chart :
         {static_cast<TimeChart*>(speedChart), static_cast<TimeChart*>(directionChart)}) {
        connect(chart, &TimeChart::viewRequested, this,
                [this](qint64 f, qint64 t) { SetView(f, t); });
    }
    pRoseTimer = new QTimer(this);
    pRoseTimer->setSingleShot(true);
    pRoseTimer->setInterval(200);
    connect(pRoseTimer, &QTimer::timeout, this, &HistoryWindow::RefreshRose);
    pTimer = new QTimer(this);
    pTimer->setInterval(1000);
    connect(pTimer, &QTimer::timeout, this, &HistoryWindow::Tick);
    if (recorder) {
        connect(recorder, &HistoryRecorder::message, this, &HistoryWindow::ShowMessage);
        if (recorder->ReadOnly())
            ShowMessage(tr("Another Ventaro records this history; shown read-only."));
    }
    SetHealth(StationHealth{});
    // The range chosen last time, else the last 10 minutes.
    qint64 range = 600;
    if (settings::HistoryRange.Stored() &&
        Ranges().contains(qint64(settings::HistoryRange.Int32())))
        range = settings::HistoryRange.Int32();
    ShowRange(range);
}

HistoryWindow::~HistoryWindow() = default;

qint64 HistoryWindow::Now() const {
    return platform::clock().Now().toSecsSinceEpoch();
}

void HistoryWindow::SetFiguresSource(std::function<WindFigures()> source) {
    pFiguresSource = std::move(source);
    RefreshFigures();
}

void HistoryWindow::SetHealthSource(std::function<StationHealth()> source) {
    pHealthSource = std::move(source);
    if (pHealthSource)
        SetHealth(pHealthSource());
}

void HistoryWindow::SetUnit(const QString& name, double perMps) {
    if (name == pUnit && perMps == pFactor)
        return; // the station says it with every reading
    pUnit = name;
    pFactor = perMps > 0.0 ? perMps : 1.0;
    speedChart->SetUnit(name, pFactor);
    windRose->SetUnit(name, pFactor);
    RefreshFigures();
}

void HistoryWindow::SetAlarm(std::optional<double> speedInUnit) {
    speedChart->SetAlarm(speedInUnit);
}

QString HistoryWindow::Speed(std::optional<double> mps) const {
    return mps ? QString::number(*mps * pFactor, 'f', 1) : QStringLiteral("–");
}

void HistoryWindow::RefreshFigures() {
    if (!pFiguresSource) {
        staFigures->setText(tr("No live figures."));
        return;
    }
    const WindFigures f = pFiguresSource();
    QString direction;
    if (f.calm)
        direction = tr("calm");
    else if (f.direction)
        direction = QStringLiteral("%1° %2, steadiness %3%")
                        .arg(qRound(*f.direction) % 360)
                        .arg(wind::StandardPoint(qRound(*f.direction) % 360))
                        .arg(qRound(f.steadiness.value_or(0.0) * 100));
    else
        direction = QStringLiteral("–");
    QString text =
        tr("%1 — 2 min %2 · 10 min %3 · gust %4 · lull %5 · gust factor %6 · %7 · %8")
            .arg(pUnit, Speed(f.mean2), Speed(f.mean10), Speed(f.gust), Speed(f.lull),
                 f.gustFactor ? QString::number(*f.gustFactor, 'f', 2) : QStringLiteral("–"),
                 direction,
                 f.beaufort ? tr("force %1 %2").arg(*f.beaufort).arg(f.beaufortName)
                            : QStringLiteral("–"));
    text += QLatin1Char('\n') + QualityLine(f);
    staFigures->setText(text);
}

QString HistoryWindow::QualityLine(const WindFigures& f) {
    // Today's share of good seconds (passed or only suspect), to a tenth of a percent, never
    // rounded up to 100 while one failed; then what the last 10 minutes flagged, if anything.
    QString share = QStringLiteral("–");
    if (f.goodShareToday) {
        const double percent = std::floor(*f.goodShareToday * 1000.0 + 1e-6) / 10.0;
        share = QStringLiteral("%1 %").arg(percent, 0, 'f', 1);
    }
    QString text = tr("Good seconds today: %1").arg(share);
    if (f.suspect10 > 0 || f.failed10 > 0)
        text +=
            tr(" · last 10 min: %1 suspect, %2 failed (kept out)").arg(f.suspect10).arg(f.failed10);
    return text;
}

void HistoryWindow::SetHealth(const StationHealth& h) {
    const auto when = [](const QDateTime& t) {
        return t.isValid() ? t.toLocalTime().toString(QStringLiteral("HH:mm:ss"))
                           : QStringLiteral("–");
    };
    QString text =
        tr("%1 · last line %2 · last minute: %3 accepted, %4 rejected · "
           "log written %5 · web post %6")
            .arg(h.connection.isEmpty() ? tr("Not connected") : h.connection, when(h.lastLine))
            .arg(h.acceptedLastMinute)
            .arg(h.rejectedLastMinute)
            .arg(when(h.lastLogWrite), h.lastPost.isEmpty() ? QStringLiteral("–") : h.lastPost);
    if (!h.mqtt.isEmpty())
        text += tr(" · MQTT %1").arg(h.mqtt);
    // The outputs that are on, one per line (the uploads list each network's last result).
    for (const QString& output : h.outputs)
        text += QLatin1Char('\n') + output;
    staHealth->setText(text);
}

void HistoryWindow::ShowMessage(const QString& text) {
    staMessage->setText(text);
    staMessage->setVisible(!text.isEmpty());
}

void HistoryWindow::ShowRange(qint64 seconds) {
    pSpan = seconds;
    if (Ranges().contains(seconds))
        settings::HistoryRange.Set(qint32(seconds));
    LightRangeButton(seconds);
    // CSV rows that suit the range: minutes up to a day, hours up to a month, then days.
    const qint64 rows = seconds <= 86400 ? 60 : seconds <= 31 * 86400 ? 3600 : 86400;
    cmbCsvRows->setCurrentIndex(cmbCsvRows->findData(rows));
    GoLive();
}

void HistoryWindow::GoLive() {
    pLive = true;
    pshLive->setEnabled(false);
    pTo = Now() + 1;
    pFrom = pTo - pSpan;
    Refresh();
}

void HistoryWindow::LightRangeButton(qint64 seconds) {
    for (QAbstractButton* b : pRangeButtons->buttons())
        b->setChecked(b->objectName() == QStringLiteral("pshRange%1").arg(seconds));
}

void HistoryWindow::SetView(qint64 newFrom, qint64 newTo) {
    pLive = false;
    LightRangeButton(0); // a view of its own: no range button stands for it
    pshLive->setEnabled(true);
    pFrom = newFrom;
    pTo = std::max(newTo, newFrom + TimeChart::ShortestView);
    pSpan = pTo - pFrom;
    Refresh(false);
}

void HistoryWindow::Refresh(bool roseNow) {
    const int columns = std::max(1, speedChart->Plot().width());
    pSeries = pQuery.Series(pFrom, pTo, columns);
    speedChart->SetView(pFrom, pTo);
    directionChart->SetView(pFrom, pTo);
    speedChart->SetSeries(pSeries);
    directionChart->SetSeries(pSeries);
    pLastQuery = Now();
    if (roseNow)
        RefreshRose();
    else
        pRoseTimer->start();
}

void HistoryWindow::RefreshRose() {
    pRoseTimer->stop();
    WindRoseBins bins;
    pQuery.Rose(pFrom, pTo, bins);
    windRose->SetBins(bins);
}

void HistoryWindow::Tick() {
    RefreshFigures();
    if (pHealthSource)
        SetHealth(pHealthSource());
    if (!pLive)
        return;
    // Look again when the clock has moved by a pixel column's worth of time (at least 1 s).
    const qint64 now = Now();
    const qint64 perColumn = std::max<qint64>(1, pSpan / std::max(1, speedChart->Plot().width()));
    if (now - pLastQuery >= perColumn) {
        pTo = now + 1;
        pFrom = pTo - pSpan;
        Refresh();
    }
}

QString HistoryWindow::SpeedLegend() {
    const auto swatch = [](const QColor& colour, const QString& mark, const QString& text) {
        return QStringLiteral("<span style=\"color:%1\">%2</span>&nbsp;%3")
            .arg(colour.name(QColor::HexRgb), mark, text.toHtmlEscaped());
    };
    // The faint colours as they look over the chart's white.
    const auto onWhite = [](QColor c) {
        const double a = c.alphaF();
        return QColor::fromRgbF(c.redF() * a + (1 - a), c.greenF() * a + (1 - a),
                                c.blueF() * a + (1 - a));
    };
    const QString gap = QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;");
    return swatch(SpeedChart::MeanColour(), QStringLiteral("━━"), tr("mean speed")) + gap +
           swatch(onWhite(SpeedChart::RangeColour()), QStringLiteral("█"),
                  tr("lowest to highest mean")) +
           gap + swatch(onWhite(SpeedChart::GustColour()), QStringLiteral("█"), tr("gusts")) + gap +
           swatch(SpeedChart::AlarmColour(), QStringLiteral("╌╌"), tr("alarm speed")) + gap +
           swatch(TimeChart::FailedColour(), QStringLiteral("▮"), tr("failed seconds (kept out)")) +
           gap + swatch(TimeChart::SuspectColour(), QStringLiteral("▨"), tr("suspect"));
}

qint64 HistoryWindow::CsvRowSeconds() const {
    return cmbCsvRows->currentData().toLongLong();
}

bool HistoryWindow::ExportCsv(const QString& path) {
    return ExportCsv(path, CsvRowSeconds());
}

bool HistoryWindow::ExportCsv(const QString& path, qint64 rowSeconds) {
    if (rowSeconds <= 0)
        return false;
    // Rows of whole minutes, hours or days (UTC) that touch the shown range.
    const qint64 first = pFrom >= 0 ? pFrom / rowSeconds * rowSeconds : pFrom;
    const qint64 rows = (pTo - first + rowSeconds - 1) / rowSeconds;
    if (rows > 1 << 24)
        return false;
    // A whole number of rows asked for as many samples: each sample is one row.
    const ChartSeries exported = pQuery.Series(first, first + rows * rowSeconds, int(rows));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QString u = pUnit.toLower();
    u.replace(QLatin1Char('/'), QLatin1Char('p'));
    const auto value = [this](std::optional<double> v) {
        return v ? QString::number(*v * pFactor, 'f', 2) : QString();
    };
    const auto write = [&file](const QString& line) {
        const QByteArray bytes = line.toUtf8();
        return file.write(bytes) == bytes.size();
    };
    bool ok = write(QStringLiteral("time_utc,seconds,mean_%1,lowest_mean_%1,highest_mean_%1,"
                                   "gust_%1,lull_%1,direction_deg,suspect_seconds,failed_seconds\n")
                        .arg(u));
    // Written row by row: a year of minutes is half a million rows.
    for (const ChartSample& s : exported.samples) {
        if (!ok)
            break;
        if (s.t + s.span <= pFrom || s.t >= pTo)
            continue;
        ok = write(QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9,%10\n")
                       .arg(Iso(s.t))
                       .arg(s.span)
                       .arg(value(s.mean), value(s.meanLow), value(s.meanHigh), value(s.gust),
                            value(s.lull),
                            s.direction ? QString::number(*s.direction, 'f', 0) : QString())
                       .arg(s.suspectSeconds)
                       .arg(s.failedSeconds));
    }
    if (!ok) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString HistoryWindow::PictureTitle() const {
    const auto local = [](qint64 t) {
        return QLocale::c().toString(QDateTime::fromSecsSinceEpoch(t).toLocalTime(),
                                     QStringLiteral("d MMM yyyy HH:mm"));
    };
    const qint64 span = pTo - pFrom;
    const QString length = Ranges().contains(span) ? RangeName(span)
                           : span >= 2 * 86400     ? tr("%1 days").arg(span / 86400.0, 0, 'f', 1)
                           : span >= 2 * 3600      ? tr("%1 hours").arg(span / 3600.0, 0, 'f', 1)
                                                   : tr("%1 min").arg(span / 60.0, 0, 'f', 0);
    return tr("Ventaro wind history, %1 – %2 (%3), speeds in %4")
        .arg(local(pFrom), local(pTo), length, pUnit);
}

QImage HistoryWindow::Picture() const {
    // The title with the range, then the charts with their legend beside the wind rose.
    const QImage chartImage = pCharts->grab().toImage();
    const QImage roseImage = windRose->grab().toImage();
    QFont titleFont = staFigures->font();
    titleFont.setBold(true);
    const QFontMetrics fm(titleFont);
    const int margin = 8;
    const int titleHeight = fm.height() + 2 * margin;
    const QSize size(margin + chartImage.width() + margin + roseImage.width() + margin,
                     titleHeight + std::max(chartImage.height(), roseImage.height()) + margin);
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(palette().color(QPalette::Window));
    QPainter p(&picture);
    p.setFont(titleFont);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRect(margin, margin, size.width() - 2 * margin, fm.height()),
               Qt::AlignLeft | Qt::AlignVCenter, PictureTitle());
    p.drawImage(margin, titleHeight, chartImage);
    p.drawImage(margin + chartImage.width() + margin, titleHeight, roseImage);
    return picture;
}

bool HistoryWindow::SavePng(const QString& path) const {
    return Picture().save(path, "PNG");
}

QString HistoryWindow::DefaultName(const char* extension) const {
    // The start of the shown range, on the local clock, as the user sees it on the axis.
    return QStringLiteral("ventaro-history-%1.%2")
        .arg(QDateTime::fromSecsSinceEpoch(pFrom).toLocalTime().toString(
                 QStringLiteral("yyyyMMdd-HHmm")),
             QLatin1String(extension));
}

void HistoryWindow::ExportCsvAction() {
    const QString path = platform::dialogs().SaveFile(platform::folders().Documents(),
                                                      tr("Export the shown history as CSV"),
                                                      DefaultName("csv"), this);
    if (!path.isEmpty() && !ExportCsv(path))
        platform::dialogs().Message(tr("The history could not be written to %1.").arg(path), this);
}

void HistoryWindow::SavePngAction() {
    const QString path =
        platform::dialogs().SaveFile(platform::folders().Documents(),
                                     tr("Save the charts as a picture"), DefaultName("png"), this);
    if (!path.isEmpty() && !SavePng(path))
        platform::dialogs().Message(tr("The picture could not be written to %1.").arg(path), this);
}

void HistoryWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!pRestored) {
        pRestored = true;
        if (settings::HistoryWindowGeometry.Stored())
            restoreGeometry(
                QByteArray::fromBase64(settings::HistoryWindowGeometry.Text().toLatin1()));
    }
    pTimer->start();
    RefreshFigures();
    if (pLive)
        GoLive();
}

void HistoryWindow::closeEvent(QCloseEvent* event) {
    settings::HistoryWindowGeometry.Set(QString::fromLatin1(saveGeometry().toBase64()));
    pTimer->stop();
    QWidget::closeEvent(event);
}

CoverageTable* HistoryWindow::ShowCoverage() {
    if (!pCoverage)
        pCoverage = new CoverageTable(this);
    pCoverage->Show(pPath, pFrom, pTo);
    pCoverage->show();
    pCoverage->raise();
    return pCoverage;
}
