// SPDX-License-Identifier: GPL-3.0-or-later
// The History window's Survey page on the offscreen platform over a real history file: the
// summary and charts of a made-up wind, the fields it refuses, the records it exports, and the
// PDF report read back with pdftotext (poppler-utils), one page per section.
#include "FixedClock.h"
#include "RecordingDialogs.h"
#include "history/HistoryStore.h"
#include "history/SurveyExport.h"
#include "platform/Platform.h"
#include "prefs/PrefsModule.h"
#include "prefs/Settings.h"
#include "ui/history/HistoryWindow.h"
#include "ui/history/SurveyCharts.h"
#include "ui/history/SurveyPage.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

namespace {

const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1772323200 + 2 * 86400, Qt::UTC);
constexpr qint64 kStart = 1772323200; // 2026-03-01T00:00:00Z

// A day of 10-minute blocks alternating 5 and 9 m/s (σ 1 from the sums), from the north and the
// east in turns; the evening's last two hours missing.
bool WriteHistory(const QString& path) {
    HistoryStore store;
    if (!store.Open(path, true, false).Ok())
        return false;
    HistoryBatch batch;
    for (qint64 b = 0; b < 144 - 12; ++b) {
        const double mean = b % 2 ? 9.0 : 5.0;
        for (int m = 0; m < 10; ++m) {
            WindSummary s;
            s.mean = mean;
            s.gust = mean + 3;
            s.max = mean + 4;
            s.min = mean - 2;
            s.direction = b % 2 ? 90.0 : 0.0;
            s.steadiness = 1.0;
            s.readings = 60;
            MinuteRow row(kStart + b * 600 + m * 60, s);
            row.sums = SpeedSums{60, 60 * mean, 60 * (mean * mean + 1.0),
                                 60 * (mean * mean * mean + 3.0 * mean)};
            batch.minutes.append(row);
        }
    }
    return store.Write(batch).Ok();
}

// The PDF's text, page by page (pdftotext separates pages with a form feed).
QStringList PdfPages(const QString& path) {
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
        return {};
    // The fonts' ligatures come back as one character each.
    QString text = QString::fromUtf8(tool.readAllStandardOutput());
    text.replace(QChar(0xFB01), QStringLiteral("fi")).replace(QChar(0xFB02), QStringLiteral("fl"));
    QStringList pages = text.split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

} // namespace

class TstSurveyPage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        qputenv("TZ", "UTC");
        tzset();
        PrefsModule::Init(QStringLiteral("ventaroprefs.txt"), 1);
        pPath = pDir.filePath(QStringLiteral("history.sqlite"));
        QVERIFY(WriteHistory(pPath));
        pScopedClock = std::make_unique<platform::ScopedClock>(&pClock);
        pScopedDialogs = std::make_unique<platform::ScopedDialogs>(&pDialogs);
    }

    void surveysTheHistory() {
        SurveyPage page(pPath);
        page.resize(1000, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.edtAnemometerHeight->setText(QStringLiteral("10"));
        page.edtHubHeight->setText(QStringLiteral("10"));
        page.edtPowerCurve->setPlainText(QStringLiteral("m/s, kW\n3, 0\n11, 10\n25, 10"));
        QTest::mouseClick(page.pshSurveyRefresh, Qt::LeftButton);
        QVERIFY(page.staSurveyProblem->isHidden());
        const SurveyReport& r = page.Report();
        // 288 blocks in the two days up to now, 132 of them recorded.
        QCOMPARE(r.overall.expected, 288);
        QCOMPARE(r.overall.recovered, 132);
        // Half the time 5 m/s (2.5 kW), half 9 m/s (7.5 kW): 5 kW for a year.
        QCOMPARE(r.annualEnergyKwh, 5.0 * 8766.0);
        const QString summary = page.staSurveySummary->text();
        QVERIFY2(summary.contains(QStringLiteral("45.8 % (132 of 288")), qPrintable(summary));
        QVERIFY(summary.contains(QStringLiteral("43830 kWh, capacity factor 50.0 %")));
        // The fields went to the preferences.
        QCOMPARE(settings::SurveyPowerCurve.Text(), QStringLiteral("3,0;11,10;25,10"));
        QCOMPARE(settings::SurveyHubHeight.Text(), QStringLiteral("10"));

        // Each chart drew something in its colours, not only its frame.
        for (SurveyChart* chart : page.charts) {
            const QImage image = chart->grab().toImage();
            int coloured = 0;
            for (int y = 0; y < image.height(); y += 2)
                for (int x = 0; x < image.width(); x += 2) {
                    const QColor c = image.pixelColor(x, y);
                    coloured += c.saturation() > 80;
                }
            QVERIFY2(coloured > 20, qPrintable(SurveyCharts::Title(chart->Kind())));
        }

        // The records as CSV: a header and one line a recorded block.
        const QString csv = pDir.filePath(QStringLiteral("records.csv"));
        pDialogs.saveAnswers << csv;
        QTest::mouseClick(page.pshSurveyCsv, Qt::LeftButton);
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), TenMinuteCsv(page.Records()));
        QCOMPARE(page.Records().size(), 132);

        // The PDF report: a summary page and one page per section, each with its figures.
        const QString pdf = pDir.filePath(QStringLiteral("survey.pdf"));
        pDialogs.saveAnswers << pdf;
        QTest::mouseClick(page.pshSurveyPdf, Qt::LeftButton);
        QVERIFY(
            pDialogs.saveRequests.last().endsWith(QStringLiteral("ventaro-survey-20260301.pdf")));
        const QStringList pages = PdfPages(pdf);
        QCOMPARE(pages.size(), 6);
        QVERIFY(pages[0].contains(QStringLiteral("Wind survey")));
        QVERIFY(pages[0].contains(QStringLiteral("45.8 %")));
        QVERIFY(pages[0].contains(QStringLiteral("k = ")));
        QVERIFY(pages[1].contains(QStringLiteral("Data recovery per month")));
        QVERIFY(pages[1].contains(QStringLiteral("2026-03")));
        QVERIFY2(pages[2].contains(QStringLiteral("Speed distribution and Weibull fits")),
                 qPrintable(pages[2]));
        QVERIFY(pages[3].contains(QStringLiteral("Energy rose")));
        QVERIFY(pages[4].contains(QStringLiteral("Turbulence intensity against the IEC")));
        QVERIFY(pages[5].contains(QStringLiteral("Annual energy at the hub")));
        QVERIFY(pages[5].contains(QStringLiteral("43830")));
    }

    void refusesWhatItCannotRead_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("problem");
        QTest::newRow("hub height not a number")
            << "edtHubHeight"
            << "tall"
            << "The hub height must be a number from 0.5 to 500.";
        QTest::newRow("shear out of range")
            << "edtShear"
            << "3"
            << "The shear exponent must be a number from -0.5 to 1.";
        QTest::newRow("a power curve of one line")
            << "edtPowerCurve"
            << "3,0"
            << "The power curve: a power curve needs at least two lines of m/s, kW.";
        QTest::newRow("a series without its height") << "edtSecondSeries"
                                                     << "2026-03-01T00:00:00Z,5"
                                                     << "Give the second anemometer's height.";
    }
    void refusesWhatItCannotRead() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, problem);
        SurveyPage page(pPath);
        if (auto* line = page.findChild<QLineEdit*>(field))
            line->setText(text);
        else
            page.findChild<QPlainTextEdit*>(field)->setPlainText(text);
        QVERIFY(!page.Refresh());
        QCOMPARE(page.staSurveyProblem->text(), problem);
        QVERIFY(!page.staSurveyProblem->isHidden());
    }

    // A power curve and a second height's series loaded from files, as if pasted; a file that
    // cannot be read says so.
    void loadsFiles() {
        SurveyPage page(pPath);
        const QString curve = pDir.filePath(QStringLiteral("curve.csv"));
        QFile file(curve);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("m/s;kW\r\n3;0\r\n11;10\r\n25;10\r\n") > 0);
        file.close();
        pDialogs.openAnswers << curve << pDir.filePath(QStringLiteral("missing.csv"));
        QTest::mouseClick(page.pshLoadPowerCurve, Qt::LeftButton);
        QCOMPARE(page.edtPowerCurve->toPlainText(), QStringLiteral("m/s;kW\n3;0\n11;10\n25;10\n"));
        QVERIFY(page.Refresh());
        QCOMPARE(page.Report().ratedKw, 10.0);
        QTest::mouseClick(page.pshLoadSecondSeries, Qt::LeftButton);
        QVERIFY(
            pDialogs.messages.last().endsWith(QStringLiteral("missing.csv could not be read.")));
        QVERIFY(page.edtSecondSeries->toPlainText().isEmpty());
    }

    // The History window shows the survey on its second page, read when first opened.
    void aPageOfTheHistoryWindow() {
        HistoryWindow window(nullptr, pPath);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.tabs->tabText(1), QStringLiteral("Survey"));
        QCOMPARE(window.surveyPage->Report().overall.expected, 0);
        window.tabs->setCurrentIndex(1);
        QCOMPARE(window.surveyPage->Report().overall.recovered, 132);
    }

private:
    QTemporaryDir pDir;
    QString pPath;
    FixedClock pClock{kNow};
    RecordingDialogs pDialogs;
    std::unique_ptr<platform::ScopedClock> pScopedClock;
    std::unique_ptr<platform::ScopedDialogs> pScopedDialogs;
};

QTEST_MAIN(TstSurveyPage)
#include "tst_surveypage.moc"
