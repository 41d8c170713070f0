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
    void exportsTheShownRangeAsCsv();
    void savesTheChartsAsPng();
    void roseCountsTheRange();
    void remembersItsGeometry();

private:
    QTemporaryDir dir;
    QString path;
    FixedClock clock{kNow};
    RecordingDialogs dialogs;
    std::unique_ptr<platform::ScopedClock> scopedClock;
    std::unique_ptr<platform::ScopedDialogs> scopedDialogs;
    std::unique_ptr<HistoryWindow> window;
};

void TstHistoryWindow::initTestCase() {
    path = dir.filePath("history.sqlite");
    QVERIFY(WriteHistory(path));
    scopedClock = std::make_unique<platform::ScopedClock>(&clock);
    scopedDialogs = std::make_unique<platform::ScopedDialogs>(&dialogs);
}

void TstHistoryWindow::init() {
    window = std::make_unique<HistoryWindow>(nullptr, path);
    window->resize(1000, 640);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->ShowRange(600);
}

void TstHistoryWindow::cleanup() {
    window.reset();
}

void TstHistoryWindow::rangeButtons_data() {
    QTest::addColumn<qint64>("span");
    for (qint64 span : HistoryWindow::Ranges())
        QTest::newRow(qPrintable(HistoryWindow::RangeName(span))) << span;
}

void TstHistoryWindow::rangeButtons() {
    QFETCH(qint64, span);
    auto* button = window->findChild<QPushButton*>(QStringLiteral("pshRange%1").arg(span));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(button->isChecked());
    QVERIFY(window->IsLive());
    QVERIFY(!window->pshLive->isEnabled());
    QCOMPARE(window->To(), kT + 1);
    QCOMPARE(window->From(), kT + 1 - span);
    QCOMPARE(window->speedChart->From(), window->From());
    QCOMPARE(window->directionChart->To(), window->To());
    QVERIFY(!window->Series().samples.isEmpty());
}

void TstHistoryWindow::gapIsDrawnAsAGap() {
    SpeedChart* chart = window->speedChart;
    QCOMPARE(chart->Runs().size(), 2);
    const TimeAxis axis = chart->Axis();
    const QImage image = chart->grab().toImage();
    const QColor line(20, 70, 180);
    QVERIFY(HasColour(image, int(axis.X(kT - 500)), line));
    QVERIFY(!HasColour(image, int(axis.X(kT - 350)), line));
    QVERIFY(HasColour(image, int(axis.X(kT - 100)), line));
    // The direction chart leaves the same gap.
    QCOMPARE(window->directionChart->Runs().size(), 2);
}

void TstHistoryWindow::wheelZoomsBothChartsAndLiveReturns() {
    SpeedChart* chart = window->speedChart;
    const QPointF at(chart->Axis().X(kT - 200), chart->height() / 2);
    QWheelEvent wheel(at, chart->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart, &wheel);
    QVERIFY(!window->IsLive());
    QVERIFY(window->pshLive->isEnabled());
    QCOMPARE(window->To() - window->From(), 480); // one notch: 80 %
    QVERIFY(window->From() <= kT - 200 && window->To() >= kT - 200);
    QCOMPARE(window->directionChart->From(), window->From());
    QCOMPARE(window->directionChart->To(), window->To());
    // The rose follows once the view stands still.
    long long inView = 0;
    for (qint64 t = std::max(window->From(), kT - 600); t < std::min(window->To(), kT); ++t)
        inView += (t < kT - 400 || t >= kT - 300) ? 1 : 0;
    QTRY_COMPARE(window->windRose->Bins().Total(), inView);

    QTest::mouseClick(window->pshLive, Qt::LeftButton);
    QVERIFY(window->IsLive());
    QCOMPARE(window->To(), kT + 1);
    QCOMPARE(window->To() - window->From(), 480); // live keeps the zoomed span
}

void TstHistoryWindow::dragPansBothCharts() {
    DirectionChart* chart = window->directionChart;
    const double perPixel = chart->Axis().SecondsPerPixel();
    const QPoint start(chart->Plot().center());
    QTest::mousePress(chart, Qt::LeftButton, Qt::NoModifier, start);
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(100, 0)),
                     chart->mapToGlobal(QPointF(start + QPoint(100, 0))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(chart, &move);
    QTest::mouseRelease(chart, Qt::LeftButton, Qt::NoModifier, start + QPoint(100, 0));
    QVERIFY(!window->IsLive());
    QCOMPARE(window->To(), kT + 1 - qint64(std::llround(100 * perPixel)));
    QCOMPARE(window->To() - window->From(), 600);
    QCOMPARE(window->speedChart->From(), window->From());
}

void TstHistoryWindow::hoverReadsOutInTheUserUnit() {
    window->SetUnit("KPH", 3.6);
    SpeedChart* chart = window->speedChart;
    const int x = int(chart->Axis().X(kT - 100.5));
    QVERIFY2(chart->ReadOutAt(x).contains("mean 18.0"), qPrintable(chart->ReadOutAt(x)));
    QVERIFY(chart->ReadOutAt(x).endsWith("KPH"));
    QVERIFY(window->directionChart->ReadOutAt(x).contains(QString::fromUtf8("direction 270°")));
    QVERIFY(chart->ReadOutAt(int(chart->Axis().X(kT - 350))).isEmpty());
}

void TstHistoryWindow::exportsTheShownRangeAsCsv() {
    window->SetUnit("KPH", 3.6);
    const QString csv = dir.filePath("export.csv");
    dialogs.saveAnswers = {csv};
    QTest::mouseClick(window->pshExportCsv, Qt::LeftButton);
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.first(), QString("time_utc,seconds,mean_kph,lowest_mean_kph,highest_mean_kph,"
                                    "gust_kph,lull_kph,direction_deg"));
    QCOMPARE(lines.size() - 1, window->Series().samples.size());
    QVERIFY2(lines.at(1).startsWith("2026-06-01T11:50:0"), qPrintable(lines.at(1)));
    QVERIFY(lines.at(1).contains(",18.00,"));
    QVERIFY(lines.at(1).endsWith(",270"));
    QVERIFY(dialogs.messages.isEmpty());
}

void TstHistoryWindow::savesTheChartsAsPng() {
    const QString png = dir.filePath("charts.png");
    dialogs.saveAnswers = {png};
    QTest::mouseClick(window->pshSavePng, Qt::LeftButton);
    QImage image;
    QVERIFY(image.load(png));
    QVERIFY(image.width() >= window->speedChart->width());
    QVERIFY(image.height() >= window->speedChart->height() + window->directionChart->height());
    // Nowhere to write: told, never a crash.
    dialogs.saveAnswers = {dir.filePath("no/such/folder/charts.png")};
    QTest::mouseClick(window->pshSavePng, Qt::LeftButton);
    QCOMPARE(dialogs.messages.size(), 1);
}

void TstHistoryWindow::roseCountsTheRange() {
    const WindRoseBins& bins = window->windRose->Bins();
    // The live 10 minutes end with the clock's second: the first second is just outside.
    QCOMPARE(bins.Total(), 499);
    QCOMPARE(bins.SectorTotal(12), 499); // all from the west
    QCOMPARE(bins.Calms(), 0);
}

void TstHistoryWindow::remembersItsGeometry() {
    QTest::mouseClick(window->findChild<QPushButton*>("pshRange21600"), Qt::LeftButton);
    window->resize(900, 560);
    window->move(40, 30);
    const QRect placed = window->geometry();
    window->close();
    QVERIFY(PrefsModule::detail::HasPrefsItem("HistoryWindowGeometry:"));
    window = std::make_unique<HistoryWindow>(nullptr, path);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCOMPARE(window->geometry().size(), placed.size());
    QCOMPARE(window->To() - window->From(), 21600); // and the range chosen last
}

QTEST_MAIN(TstHistoryWindow)
#include "tst_historywindow.moc"
