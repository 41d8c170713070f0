// SPDX-License-Identifier: GPL-3.0-or-later
// The History window as a real widget on the offscreen platform over a real history file:
// ranges and live, gaps left empty, wheel zoom and drag pan on the shared time axis, the
// hover read-out in the user's unit, CSV and PNG export, the wind rose, and the remembered
// geometry.
#include "FixedClock.h"
#include "RecordingDialogs.h"
#include "history/HistoryAggregator.h"
#include "history/HistoryStore.h"
#include "platform/Platform.h"
#include "prefs/PrefsModule.h"
#include "ui/history/DirectionChart.h"
#include "ui/history/HistoryWindow.h"
#include "ui/history/SpeedChart.h"
#include "ui/history/WindRoseView.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

const QDateTime kNow(QDate(2026, 6, 1), QTime(12, 0, 0), Qt::UTC);
const qint64 kT = kNow.toSecsSinceEpoch();

// Ten minutes before kNow at 5 m/s from the west, with nothing from 400 to 300 s before.
bool WriteHistory(const QString& path) {
    HistoryStore store;
    if (!store.Open(path, true, false).Ok())
        return false;
    HistoryAggregator aggregator;
    for (qint64 t = kT - 600; t < kT; ++t) {
        if (t < kT - 400 || t >= kT - 300)
            aggregator.Add(t * 1000 + 500, 5.0, 270);
    }
    aggregator.CloseBefore((kT + 60) * 1000);
    return store.Write(aggregator.Take()).Ok();
}

bool HasColour(const QImage& image, int x, const QColor& colour) {
    for (int y = 0; y < image.height(); ++y) {
        if (image.pixelColor(x, y) == colour)
            return true;
    }
    return false;
}

} // namespace

class TstHistoryWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void rangeButtons_data();
    void rangeButtons();
    void gapIsDrawnAsAGap();
    void wheelZoomsBothChartsAndLiveReturns();
    void dragPansBothCharts();
    void hoverReadsOutInTheUserUnit();
    void hoverReadOutLeavesTheMarginsFree();
    void headerFiguresLargerWithAPixelFont();
    void legendNamesTheSpeedLayers();
    void alarmLineClearOfTheBorder();
    void exportsTheShownRangeAsCsv_data();
    void exportsTheShownRangeAsCsv();
    void csvRowsFollowTheRange_data();
    void csvRowsFollowTheRange();
    void savesTheChartsAsPng();
    void roseCountsTheRange();
    void roseLegendSaysBeaufort();
    void remembersItsGeometry();
    void headerShowsTheMqttState_data();
    void headerShowsTheMqttState();
    void qualityIsMarkedAndShared();

private:
    QTemporaryDir pDir;
    QString pPath;
    FixedClock pClock{kNow};
    RecordingDialogs pDialogs;
    std::unique_ptr<platform::ScopedClock> pScopedClock;
    std::unique_ptr<platform::ScopedDialogs> pScopedDialogs;
    std::unique_ptr<HistoryWindow> pWindow;
};

void TstHistoryWindow::initTestCase() {
    pPath = pDir.filePath("history.sqlite");
    QVERIFY(WriteHistory(pPath));
    pScopedClock = std::make_unique<platform::ScopedClock>(&pClock);
    pScopedDialogs = std::make_unique<platform::ScopedDialogs>(&pDialogs);
}

void TstHistoryWindow::init() {
    pWindow = std::make_unique<HistoryWindow>(nullptr, pPath);
    pWindow->resize(1000, 640);
    pWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(pWindow.get()));
    pWindow->ShowRange(600);
}

void TstHistoryWindow::cleanup() {
    pWindow.reset();
}

void TstHistoryWindow::rangeButtons_data() {
    QTest::addColumn<qint64>("span");
    for (qint64 span : HistoryWindow::Ranges())
        QTest::newRow(qPrintable(HistoryWindow::RangeName(span))) << span;
}

void TstHistoryWindow::rangeButtons() {
    QFETCH(qint64, span);
    auto* button = pWindow->findChild<QPushButton*>(QStringLiteral("pshRange%1").arg(span));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(button->isChecked());
    QVERIFY(pWindow->IsLive());
    QVERIFY(!pWindow->pshLive->isEnabled());
    QCOMPARE(pWindow->To(), kT + 1);
    QCOMPARE(pWindow->From(), kT + 1 - span);
    QCOMPARE(pWindow->speedChart->From(), pWindow->From());
    QCOMPARE(pWindow->directionChart->To(), pWindow->To());
    QVERIFY(!pWindow->Series().samples.isEmpty());
}

void TstHistoryWindow::gapIsDrawnAsAGap() {
    SpeedChart* chart = pWindow->speedChart;
    QCOMPARE(chart->Runs().size(), 2);
    const TimeAxis axis = chart->Axis();
    const QImage image = chart->grab().toImage();
    const QColor line(20, 70, 180);
    QVERIFY(HasColour(image, int(axis.X(kT - 500)), line));
    QVERIFY(!HasColour(image, int(axis.X(kT - 350)), line));
    QVERIFY(HasColour(image, int(axis.X(kT - 100)), line));
    // The direction chart leaves the same gap.
    QCOMPARE(pWindow->directionChart->Runs().size(), 2);
}

void TstHistoryWindow::wheelZoomsBothChartsAndLiveReturns() {
    SpeedChart* chart = pWindow->speedChart;
    const QPointF at(chart->Axis().X(kT - 200), chart->height() / 2);
    QWheelEvent wheel(at, chart->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart, &wheel);
    QVERIFY(!pWindow->IsLive());
    QVERIFY(pWindow->pshLive->isEnabled());
    QCOMPARE(pWindow->To() - pWindow->From(), 480); // one notch: 80 %
    for (QPushButton* range :
         pWindow->findChildren<QPushButton*>(QRegularExpression(QStringLiteral("^pshRange"))))
        QVERIFY2(!range->isChecked(), qPrintable(range->objectName())); // no range stands for it
    QVERIFY(pWindow->From() <= kT - 200 && pWindow->To() >= kT - 200);
    QCOMPARE(pWindow->directionChart->From(), pWindow->From());
    QCOMPARE(pWindow->directionChart->To(), pWindow->To());
    // The rose follows once the view stands still.
    long long inView = 0;
    for (qint64 t = std::max(pWindow->From(), kT - 600); t < std::min(pWindow->To(), kT); ++t)
        inView += (t < kT - 400 || t >= kT - 300) ? 1 : 0;
    QTRY_COMPARE(pWindow->windRose->Bins().Total(), inView);

    QTest::mouseClick(pWindow->pshLive, Qt::LeftButton);
    QVERIFY(pWindow->IsLive());
    QCOMPARE(pWindow->To(), kT + 1);
    QCOMPARE(pWindow->To() - pWindow->From(), 480); // live keeps the zoomed span
    QVERIFY(!pWindow->findChild<QPushButton*>("pshRange600")->isChecked());
    // A range button lights again when pressed.
    QTest::mouseClick(pWindow->findChild<QPushButton*>("pshRange3600"), Qt::LeftButton);
    QVERIFY(pWindow->findChild<QPushButton*>("pshRange3600")->isChecked());
    QVERIFY(!pWindow->findChild<QPushButton*>("pshRange600")->isChecked());
}

void TstHistoryWindow::dragPansBothCharts() {
    DirectionChart* chart = pWindow->directionChart;
    const double perPixel = chart->Axis().SecondsPerPixel();
    const QPoint start(chart->Plot().center());
    QTest::mousePress(chart, Qt::LeftButton, Qt::NoModifier, start);
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(100, 0)),
                     chart->mapToGlobal(QPointF(start + QPoint(100, 0))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(chart, &move);
    QTest::mouseRelease(chart, Qt::LeftButton, Qt::NoModifier, start + QPoint(100, 0));
    QVERIFY(!pWindow->IsLive());
    QCOMPARE(pWindow->To(), kT + 1 - qint64(std::llround(100 * perPixel)));
    QCOMPARE(pWindow->To() - pWindow->From(), 600);
    QCOMPARE(pWindow->speedChart->From(), pWindow->From());
}

void TstHistoryWindow::hoverReadsOutInTheUserUnit() {
    pWindow->SetUnit("KPH", 3.6);
    SpeedChart* chart = pWindow->speedChart;
    const int x = int(chart->Axis().X(kT - 100.5));
    QVERIFY2(chart->ReadOutAt(x).contains("mean 18.0"), qPrintable(chart->ReadOutAt(x)));
    QVERIFY(chart->ReadOutAt(x).endsWith("KPH"));
    // The direction with the speed.
    QVERIFY2(chart->ReadOutAt(x).contains(QString::fromUtf8("W 270°  mean 18.0")),
             qPrintable(chart->ReadOutAt(x)));
    QVERIFY(pWindow->directionChart->ReadOutAt(x).contains(QString::fromUtf8("direction 270°")));
    QVERIFY(chart->ReadOutAt(int(chart->Axis().X(kT - 350))).isEmpty());
}

void TstHistoryWindow::hoverReadOutLeavesTheMarginsFree() {
    SpeedChart* chart = pWindow->speedChart;
    const QRect plot = chart->Plot();
    // Wherever the mouse is over data, the read-out stays inside the plot: the unit and the
    // value labels in the margin stay readable.
    for (qint64 t : {kT - 598LL, kT - 500LL, kT - 100LL, kT - 2LL}) {
        const int x = int(chart->Axis().X(t + 0.5));
        const QRect box = chart->ReadOutRect(x);
        QVERIFY2(!box.isEmpty(), qPrintable(QString::number(t)));
        QVERIFY2(plot.contains(box), qPrintable(QString::number(t)));
    }
    QVERIFY(chart->ReadOutRect(int(chart->Axis().X(kT - 350))).isEmpty()); // the gap
}

void TstHistoryWindow::headerFiguresLargerWithAPixelFont() {
    // The windows' fonts are pixel-sized; the figures line is still made larger, silently.
    const QFont appFont = QApplication::font();
    QFont pixels = appFont;
    pixels.setPixelSize(12);
    QApplication::setFont(pixels);
    QTest::failOnWarning(QRegularExpression(QStringLiteral("QFont")));
    HistoryWindow other(nullptr, pPath);
    QApplication::setFont(appFont);
    QCOMPARE(other.staHealth->font().pixelSize(), 12);
    QCOMPARE(other.staFigures->font().pixelSize(), 14);
}

void TstHistoryWindow::legendNamesTheSpeedLayers() {
    QVERIFY(pWindow->staSpeedLegend->isVisible());
    const QString legend = pWindow->staSpeedLegend->text();
    for (const char* layer : {"mean speed", "lowest to highest mean", "gusts", "alarm speed"})
        QVERIFY2(legend.contains(QLatin1String(layer)), qPrintable(legend));
    QVERIFY(legend.contains(SpeedChart::MeanColour().name()));
    QVERIFY(legend.contains(SpeedChart::AlarmColour().name()));
    // Above the speed chart, lined up with its plot.
    QVERIFY(pWindow->staSpeedLegend->geometry().bottom() < pWindow->speedChart->geometry().top());
}

void TstHistoryWindow::alarmLineClearOfTheBorder() {
    pWindow->SetUnit("KPH", 3.6); // the wind is 18 KPH, its gusts too
    pWindow->SetAlarm(20.0);      // the round top the wind alone would get
    const ValueScale scale = pWindow->speedChart->Scale();
    QVERIFY2(scale.top > 20.0, qPrintable(QString::number(scale.top)));
    const QRect plot = pWindow->speedChart->Plot();
    const double y = plot.bottom() - 20.0 / scale.top * (plot.height() - 1);
    QVERIFY(y > plot.top() + 5);
    // The red line is drawn there.
    const QImage image = pWindow->speedChart->grab().toImage();
    bool red = false;
    for (int x = plot.left() + 1; x < plot.right() && !red; ++x)
        red = image.pixelColor(x, qRound(y)) == SpeedChart::AlarmColour();
    QVERIFY(red);
}

void TstHistoryWindow::exportsTheShownRangeAsCsv_data() {
    QTest::addColumn<int>("rows"); // the choice beside the button
    QTest::addColumn<QStringList>("expected");
    // 5 m/s (18 KPH) from the west from 11:50 to 12:00 but for 11:53:20 to 11:55:00.
    QTest::newRow("per minute: a row for each minute with wind")
        << 60 << QStringList{"2026-06-01T11:50:00Z,60,", "2026-06-01T11:51:00Z,60,",
                             "2026-06-01T11:52:00Z,60,", "2026-06-01T11:53:00Z,60,",
                             "2026-06-01T11:55:00Z,60,", "2026-06-01T11:56:00Z,60,",
                             "2026-06-01T11:57:00Z,60,", "2026-06-01T11:58:00Z,60,",
                             "2026-06-01T11:59:00Z,60,"};
    QTest::newRow("per hour: the hour that holds the range")
        << 3600 << QStringList{"2026-06-01T11:00:00Z,3600,"};
    QTest::newRow("per day: the day that holds the range")
        << 86400 << QStringList{"2026-06-01T00:00:00Z,86400,"};
}

void TstHistoryWindow::exportsTheShownRangeAsCsv() {
    QFETCH(int, rows);
    QFETCH(QStringList, expected);
    pWindow->SetUnit("KPH", 3.6);
    pWindow->cmbCsvRows->setCurrentIndex(pWindow->cmbCsvRows->findData(qint64(rows)));
    QCOMPARE(pWindow->CsvRowSeconds(), qint64(rows));
    const QString csv = pDir.filePath("export.csv");
    pDialogs.saveRequests.clear();
    pDialogs.saveAnswers = {csv};
    QTest::mouseClick(pWindow->pshExportCsv, Qt::LeftButton);
    // The suggested name says when the range starts (local clock).
    const QString start = QDateTime::fromSecsSinceEpoch(pWindow->From())
                              .toLocalTime()
                              .toString(QStringLiteral("yyyyMMdd-HHmm"));
    QCOMPARE(pDialogs.saveRequests.size(), 1);
    QVERIFY2(pDialogs.saveRequests.first().endsWith("|ventaro-history-" + start + ".csv"),
             qPrintable(pDialogs.saveRequests.first()));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    // The quality counts come last, so readers of the earlier columns keep working.
    QCOMPARE(lines.first(), QString("time_utc,seconds,mean_kph,lowest_mean_kph,highest_mean_kph,"
                                    "gust_kph,lull_kph,direction_deg,suspect_seconds,"
                                    "failed_seconds"));
    QCOMPARE(lines.size() - 1, expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QVERIFY2(lines.at(i + 1).startsWith(expected.at(i)), qPrintable(lines.at(i + 1)));
        QVERIFY2(lines.at(i + 1).contains(",18.00,"), qPrintable(lines.at(i + 1)));
        QVERIFY2(lines.at(i + 1).endsWith(",270,0,0"), qPrintable(lines.at(i + 1)));
    }
    QVERIFY(pDialogs.messages.isEmpty());
}

void TstHistoryWindow::csvRowsFollowTheRange_data() {
    QTest::addColumn<qint64>("span");
    QTest::addColumn<qint64>("rows");
    QTest::newRow("10 min: per minute") << 600LL << 60LL;
    QTest::newRow("24 hours: per minute") << 86400LL << 60LL;
    QTest::newRow("7 days: per hour") << 7 * 86400LL << 3600LL;
    QTest::newRow("30 days: per hour") << 30 * 86400LL << 3600LL;
    QTest::newRow("1 year: per day") << 365 * 86400LL << 86400LL;
}

void TstHistoryWindow::csvRowsFollowTheRange() {
    QFETCH(qint64, span);
    QFETCH(qint64, rows);
    QTest::mouseClick(pWindow->findChild<QPushButton*>(QStringLiteral("pshRange%1").arg(span)),
                      Qt::LeftButton);
    QCOMPARE(pWindow->CsvRowSeconds(), rows);
}

void TstHistoryWindow::savesTheChartsAsPng() {
    const QString png = pDir.filePath("charts.png");
    pDialogs.saveAnswers = {png};
    QTest::mouseClick(pWindow->pshSavePng, Qt::LeftButton);
    QImage image;
    QVERIFY(image.load(png));
    // The charts with their legend, the rose beside them, and a title above.
    QVERIFY(image.width() >= pWindow->speedChart->width() + pWindow->windRose->width());
    QVERIFY(image.height() > pWindow->staSpeedLegend->height() + pWindow->speedChart->height() +
                                 pWindow->directionChart->height());
    const QString start = QDateTime::fromSecsSinceEpoch(pWindow->From())
                              .toLocalTime()
                              .toString(QStringLiteral("yyyyMMdd-HHmm"));
    QVERIFY2(pDialogs.saveRequests.last().endsWith("|ventaro-history-" + start + ".png"),
             qPrintable(pDialogs.saveRequests.last()));
    const QString title = pWindow->PictureTitle();
    QVERIFY2(title.startsWith("Ventaro wind history, 1 Jun 2026 "), qPrintable(title));
    QVERIFY2(title.contains("(10 min)"), qPrintable(title));
    // The rose is in the picture: its colours right of the charts.
    bool roseColour = false;
    const QColor westWind =
        QColor::fromRgb(WindRoseView::ClassColour(1, pWindow->windRose->Bins().Classes()).rgb());
    for (int x = pWindow->speedChart->width(); x < image.width() && !roseColour; ++x)
        roseColour = HasColour(image, x, westWind);
    QVERIFY(roseColour);
    // Nowhere to write: told, never a crash.
    pDialogs.saveAnswers = {pDir.filePath("no/such/folder/charts.png")};
    QTest::mouseClick(pWindow->pshSavePng, Qt::LeftButton);
    QCOMPARE(pDialogs.messages.size(), 1);
}

void TstHistoryWindow::roseCountsTheRange() {
    const WindRoseBins& bins = pWindow->windRose->Bins();
    // The live 10 minutes end with the clock's second: the first second is just outside.
    QCOMPARE(bins.Total(), 499);
    QCOMPARE(bins.SectorTotal(12), 499); // all from the west
    QCOMPARE(bins.Calms(), 0);
}

void TstHistoryWindow::roseLegendSaysBeaufort() {
    pWindow->SetUnit("KPH", 3.6);
    WindRoseView* rose = pWindow->windRose;
    QVERIFY(rose->LegendTitle().startsWith("Beaufort force bands, KPH"));
    QCOMPARE(rose->ClassLabel(0), QString::fromUtf8("F1–2: 1.8 – 12.2"));
    QCOMPARE(rose->ClassForces(1), QString("3"));
    QCOMPARE(rose->ClassLabel(rose->Bins().Classes() - 1), QString::fromUtf8("F7+: ≥ 50.0"));
}

void TstHistoryWindow::remembersItsGeometry() {
    QTest::mouseClick(pWindow->findChild<QPushButton*>("pshRange21600"), Qt::LeftButton);
    pWindow->resize(900, 560);
    pWindow->move(40, 30);
    const QRect placed = pWindow->geometry();
    pWindow->close();
    QVERIFY(PrefsModule::detail::HasPrefsItem("HistoryWindowGeometry:"));
    pWindow = std::make_unique<HistoryWindow>(nullptr, pPath);
    pWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(pWindow.get()));
    QCOMPARE(pWindow->geometry().size(), placed.size());
    QCOMPARE(pWindow->To() - pWindow->From(), 21600); // and the range chosen last
}

void TstHistoryWindow::headerShowsTheMqttState_data() {
    QTest::addColumn<QString>("mqtt");
    QTest::addColumn<QString>("ending");
    QTest::newRow("off: not shown") << ""
                                    << "web post –";
    QTest::newRow("connected") << "connected"
                               << "web post – · MQTT connected";
    QTest::newRow("refused with the reason") << "refused: not authorised"
                                             << "web post – · MQTT refused: not authorised";
    QTest::newRow("settings it cannot use")
        << "off: The base topic may not hold + or #."
        << "web post – · MQTT off: The base topic may not hold + or #.";
}

void TstHistoryWindow::headerShowsTheMqttState() {
    QFETCH(QString, mqtt);
    QFETCH(QString, ending);
    StationHealth health;
    health.connection = QStringLiteral("Connected");
    health.mqtt = mqtt;
    pWindow->SetHealth(health);
    QVERIFY2(pWindow->staHealth->text().startsWith(QStringLiteral("Connected · ")),
             qPrintable(pWindow->staHealth->text()));
    QVERIFY2(pWindow->staHealth->text().endsWith(ending), qPrintable(pWindow->staHealth->text()));
}

void TstHistoryWindow::qualityIsMarkedAndShared() {
    // Ten minutes of 5 m/s with a failed spike every ten seconds and 20 suspect seconds.
    const QString path = pDir.filePath("quality.sqlite");
    {
        HistoryStore store;
        QVERIFY(store.Open(path, true, false).Ok());
        HistoryAggregator aggregator;
        for (qint64 t = kT - 600; t < kT; ++t) {
            WindSecond s;
            s.t = t;
            const bool spike = t % 10 == 3;
            for (int i = 0; i < 4; ++i)
                s.Add(spike ? 224.0 : 5.0, 270);
            if (spike)
                s.qc.speed = wind::QcFlag::Fail;
            else if (t >= kT - 200 && t < kT - 180)
                s.qc.speed = wind::QcFlag::Suspect;
            aggregator.AddSecond(s);
        }
        aggregator.CloseBefore((kT + 120) * 1000);
        QVERIFY(store.Write(aggregator.Take()).Ok());
    }
    HistoryWindow window(nullptr, path);
    window.resize(1000, 640);
    WindFigures figures;
    figures.goodShareToday = 0.9;
    figures.suspect10 = 20;
    figures.failed10 = 60;
    window.SetFiguresSource([figures] { return figures; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.ShowRange(600);
    // The header: today's share of good seconds, and the last 10 minutes' flags.
    QVERIFY2(window.staFigures->text().contains(
                 "Good seconds today: 90.0 % · last 10 min: 20 suspect, 60 failed"),
             qPrintable(window.staFigures->text()));
    // The spikes are in no line or band: the scale stays at the wind's.
    SpeedChart* chart = window.speedChart;
    QVERIFY(chart->Scale().top < 10.0);
    QCOMPARE(chart->FailedColumns().size(), 60);
    // Grey marks at the foot of the plot where the spikes were, none elsewhere; the suspect
    // span hatched.
    const QImage image = chart->grab().toImage();
    const QRect plot = chart->Plot();
    const TimeAxis axis = chart->Axis();
    const auto grey = [&](qint64 t) {
        return image.pixelColor(int(axis.X(t + 0.5)), plot.bottom() - 1) ==
               TimeChart::FailedColour();
    };
    QVERIFY(grey(kT - 597));
    QVERIFY(grey(kT - 7));
    QVERIFY(!grey(kT - 592));
    bool hatched = false;
    const int x0 = int(axis.X(kT - 195));
    for (int x = x0 - 3; x <= x0 + 3 && !hatched; ++x) {
        for (int y = plot.top() + 1; y < plot.top() + 20 && !hatched; ++y)
            hatched = image.pixelColor(x, y).red() > image.pixelColor(x, y).blue() + 40;
    }
    QVERIFY(hatched);
    bool orange = false;
    const int x1 = int(axis.X(kT - 400));
    for (int y = plot.top() + 1; y < plot.top() + 20 && !orange; ++y)
        orange = image.pixelColor(x1, y).red() > image.pixelColor(x1, y).blue() + 40;
    QVERIFY(!orange);
    // The hover read-out counts the column's flags.
    QVERIFY2(chart->ReadOutAt(int(axis.X(kT - 190.5))).contains(" s suspect, 0 s failed)"),
             qPrintable(chart->ReadOutAt(int(axis.X(kT - 190.5)))));
    // The legend names the marks.
    QVERIFY(window.staSpeedLegend->text().contains("failed seconds (kept out)"));
    QVERIFY(window.staSpeedLegend->text().contains("suspect"));
    if (!qEnvironmentVariableIsEmpty("VENTARO_SHOT"))
        window.grab().save(qEnvironmentVariable("VENTARO_SHOT"));
}

QTEST_MAIN(TstHistoryWindow)
#include "tst_historywindow.moc"
