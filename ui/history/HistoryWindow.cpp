#include "ui/history/HistoryWindow.h"

#include "history/HistoryRecorder.h"
#include "platform/Platform.h"
#include "prefs/Settings.h"
#include "ui/history/DirectionChart.h"
#include "ui/history/SpeedChart.h"
#include "ui/history/WindRoseView.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString Compass16(double degrees) {
    static const char* const names[] = {"N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE",
                                        "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"};
    return QString::fromLatin1(names[WindRoseBins::SectorOf(degrees)]);
}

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
    : QWidget(parent, Qt::Window), recorder(recorder), query(path) {
    setObjectName(QStringLiteral("HistoryWindow"));
    setWindowTitle(tr("History"));
    resize(1000, 640);

    auto* top = new QVBoxLayout(this);
    staFigures = new QLabel(this);
    staFigures->setObjectName(QStringLiteral("staFigures"));
    staFigures->setTextFormat(Qt::PlainText);
    QFont big = staFigures->font();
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
    rangeButtons = new QButtonGroup(this);
    for (qint64 r : Ranges()) {
        auto* b = new QPushButton(RangeName(r), this);
        b->setCheckable(true);
        b->setObjectName(QStringLiteral("pshRange%1").arg(r));
        rangeButtons->addButton(b);
        connect(b, &QPushButton::clicked, this, [this, r] { ShowRange(r); });
        bar->addWidget(b);
    }
    bar->addStretch();
    pshLive = new QPushButton(tr("Live"), this);
    pshLive->setObjectName(QStringLiteral("pshLive"));
    connect(pshLive, &QPushButton::clicked, this, &HistoryWindow::GoLive);
    pshExportCsv = new QPushButton(tr("Export CSV…"), this);
    pshExportCsv->setObjectName(QStringLiteral("pshExportCsv"));
    connect(pshExportCsv, &QPushButton::clicked, this, &HistoryWindow::ExportCsvAction);
    pshSavePng = new QPushButton(tr("Save PNG…"), this);
    pshSavePng->setObjectName(QStringLiteral("pshSavePng"));
    connect(pshSavePng, &QPushButton::clicked, this, &HistoryWindow::SavePngAction);
    bar->addWidget(pshLive);
    bar->addWidget(pshExportCsv);
    bar->addWidget(pshSavePng);
    top->addLayout(bar);

    auto* body = new QHBoxLayout;
    charts = new QWidget(this);
    auto* chartColumn = new QVBoxLayout(charts);
    chartColumn->setContentsMargins(0, 0, 0, 0);
    speedChart = new SpeedChart(charts);
    directionChart = new DirectionChart(charts);
    chartColumn->addWidget(speedChart, 3);
    chartColumn->addWidget(directionChart, 2);
    body->addWidget(charts, 1);
    windRose = new WindRoseView(this);
    body->addWidget(windRose);
    top->addLayout(body, 1);

    for (TimeChart* chart :
         {static_cast<TimeChart*>(speedChart), static_cast<TimeChart*>(directionChart)}) {
        connect(chart, &TimeChart::viewRequested, this,
                [this](qint64 f, qint64 t) { SetView(f, t); });
    }
    roseTimer = new QTimer(this);
    roseTimer->setSingleShot(true);
    roseTimer->setInterval(200);
    connect(roseTimer, &QTimer::timeout, this, &HistoryWindow::RefreshRose);
    timer = new QTimer(this);
    timer->setInterval(1000);
    connect(timer, &QTimer::timeout, this, &HistoryWindow::Tick);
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

void HistoryWindow::SetHealthSource(std::function<StationHealth()> source) {
    healthSource = std::move(source);
    if (healthSource)
        SetHealth(healthSource());
}

void HistoryWindow::SetUnit(const QString& name, double perMps) {
    if (name == unit && perMps == factor)
        return; // the station says it with every reading
    unit = name;
    factor = perMps > 0.0 ? perMps : 1.0;
    speedChart->SetUnit(name, factor);
    windRose->SetUnit(name, factor);
    RefreshFigures();
}

void HistoryWindow::SetAlarm(std::optional<double> speedInUnit) {
    speedChart->SetAlarm(speedInUnit);
}

QString HistoryWindow::Speed(std::optional<double> mps) const {
    return mps ? QString::number(*mps * factor, 'f', 1) : QStringLiteral("–");
}

void HistoryWindow::RefreshFigures() {
    if (!recorder) {
        staFigures->setText(tr("No live figures."));
        return;
    }
    const WindFigures f = recorder->Figures();
    QString direction;
    if (f.calm)
        direction = tr("calm");
    else if (f.direction)
        direction = QStringLiteral("%1° %2, steadiness %3%")
                        .arg(qRound(*f.direction) % 360)
                        .arg(Compass16(*f.direction))
                        .arg(qRound(f.steadiness.value_or(0.0) * 100));
    else
        direction = QStringLiteral("–");
    staFigures->setText(
        tr("%1 — 2 min %2 · 10 min %3 · gust %4 · lull %5 · gust factor %6 · %7 · %8")
            .arg(unit, Speed(f.mean2), Speed(f.mean10), Speed(f.gust), Speed(f.lull),
                 f.gustFactor ? QString::number(*f.gustFactor, 'f', 2) : QStringLiteral("–"),
                 direction,
                 f.beaufort ? tr("force %1 %2").arg(*f.beaufort).arg(f.beaufortName)
                            : QStringLiteral("–")));
}

void HistoryWindow::SetHealth(const StationHealth& h) {
    const auto when = [](const QDateTime& t) {
        return t.isValid() ? t.toLocalTime().toString(QStringLiteral("HH:mm:ss"))
                           : QStringLiteral("–");
    };
    staHealth->setText(
        tr("%1 · last line %2 · last minute: %3 accepted, %4 rejected · "
           "log written %5 · web post %6")
            .arg(h.connection.isEmpty() ? tr("Not connected") : h.connection, when(h.lastLine))
            .arg(h.acceptedLastMinute)
            .arg(h.rejectedLastMinute)
            .arg(when(h.lastLogWrite), h.lastPost.isEmpty() ? QStringLiteral("–") : h.lastPost));
}

void HistoryWindow::ShowMessage(const QString& text) {
    staMessage->setText(text);
    staMessage->setVisible(!text.isEmpty());
}

void HistoryWindow::ShowRange(qint64 seconds) {
    span = seconds;
    if (Ranges().contains(seconds))
        settings::HistoryRange.Set(qint32(seconds));
    for (QAbstractButton* b : rangeButtons->buttons())
        b->setChecked(b->objectName() == QStringLiteral("pshRange%1").arg(seconds));
    GoLive();
}

void HistoryWindow::GoLive() {
    live = true;
    pshLive->setEnabled(false);
    to = Now() + 1;
    from = to - span;
    Refresh();
}

void HistoryWindow::SetView(qint64 newFrom, qint64 newTo) {
    live = false;
    pshLive->setEnabled(true);
    from = newFrom;
    to = std::max(newTo, newFrom + TimeChart::ShortestView);
    span = to - from;
    Refresh(false);
}

void HistoryWindow::Refresh(bool roseNow) {
    const int columns = std::max(1, speedChart->Plot().width());
    series = query.Series(from, to, columns);
    speedChart->SetView(from, to);
    directionChart->SetView(from, to);
    speedChart->SetSeries(series);
    directionChart->SetSeries(series);
    lastQuery = Now();
    if (roseNow)
        RefreshRose();
    else
        roseTimer->start();
}

void HistoryWindow::RefreshRose() {
    roseTimer->stop();
    WindRoseBins bins;
    query.Rose(from, to, bins);
    windRose->SetBins(bins);
}

void HistoryWindow::Tick() {
    RefreshFigures();
    if (healthSource)
        SetHealth(healthSource());
    if (!live)
        return;
    // Look again when the clock has moved by a pixel column's worth of time (at least 1 s).
    const qint64 now = Now();
    const qint64 perColumn = std::max<qint64>(1, span / std::max(1, speedChart->Plot().width()));
    if (now - lastQuery >= perColumn) {
        to = now + 1;
        from = to - span;
        Refresh();
    }
}

bool HistoryWindow::ExportCsv(const QString& path) const {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    const QString u = unit;
    QByteArray text = QStringLiteral("time_utc,seconds,mean_%1,lowest_mean_%1,highest_mean_%1,"
                                     "gust_%1,lull_%1,direction_deg\n")
                          .arg(u.toLower().replace(QLatin1Char('/'), QLatin1Char('p')))
                          .toUtf8();
    const auto value = [this](std::optional<double> v) {
        return v ? QString::number(*v * factor, 'f', 2) : QString();
    };
    for (const ChartSample& s : series.samples) {
        if (s.t + s.span <= from || s.t >= to)
            continue;
        text +=
            QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8\n")
                .arg(Iso(s.t))
                .arg(s.span)
                .arg(value(s.mean), value(s.meanLow), value(s.meanHigh), value(s.gust),
                     value(s.lull), s.direction ? QString::number(*s.direction, 'f', 0) : QString())
                .toUtf8();
    }
    if (file.write(text) != text.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool HistoryWindow::SavePng(const QString& path) const {
    return charts->grab().save(path, "PNG");
}

void HistoryWindow::ExportCsvAction() {
    const QString name = QStringLiteral("ventaro-history-%1.csv")
                             .arg(QDateTime::fromSecsSinceEpoch(from, Qt::UTC)
                                      .toString(QStringLiteral("yyyyMMdd-HHmm")));
    const QString path = platform::dialogs().SaveFile(
        platform::folders().Documents(), tr("Export the shown history as CSV"), name, this);
    if (!path.isEmpty() && !ExportCsv(path))
        platform::dialogs().Message(tr("The history could not be written to %1.").arg(path), this);
}

void HistoryWindow::SavePngAction() {
    const QString path = platform::dialogs().SaveFile(platform::folders().Documents(),
                                                      tr("Save the charts as a picture"),
                                                      QStringLiteral("ventaro-history.png"), this);
    if (!path.isEmpty() && !SavePng(path))
        platform::dialogs().Message(tr("The picture could not be written to %1.").arg(path), this);
}

void HistoryWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!restored) {
        restored = true;
        if (settings::HistoryWindowGeometry.Stored())
            restoreGeometry(
                QByteArray::fromBase64(settings::HistoryWindowGeometry.Text().toLatin1()));
    }
    timer->start();
    RefreshFigures();
    if (live)
        GoLive();
}

void HistoryWindow::closeEvent(QCloseEvent* event) {
    settings::HistoryWindowGeometry.Set(QString::fromLatin1(saveGeometry().toBase64()));
    timer->stop();
    QWidget::closeEvent(event);
}
