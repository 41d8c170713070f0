// SPDX-License-Identifier: GPL-3.0-or-later
// View > Runways as a real widget on the offscreen platform: the wind groups, each end's
// components (favoured in bold, a reached limit in red), the runways drawn with the wind
// arrow, and the settings saved to the store (a runway that cannot be read refused).
#include "tests/prefs/PrefsFixture.h"

#include "history/HistoryStore.h"
#include "prefs/PrefsModule.h"
#include "prefs/Settings.h"
#include "prefs/SettingsCatalogue.h"
#include "ui/aviation/CoverageTable.h"
#include "ui/aviation/RunwaysPanel.h"
#include "ui/history/HistoryWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include <optional>

namespace {

constexpr double kKnot = 1852.0 / 3600.0;

// 20 kt from 300 true on 09/27 (heading 270 true; crosswind 10 kt, limit 8 kt) and 18/36.
AviationReport Report() {
    AviationReport r;
    r.enabled = true;
    r.magneticVariation = -2;
    r.runways =
        wind::RunwaysFromText(QStringLiteral("27/09 270 8; 18/36 180"), wind::GroupUnit::Knots);
    for (wind::WindGroup* g : {&r.metar, &r.local}) {
        g->missing = false;
        g->direction = 300;
        g->meanMps = 20 * kKnot;
        g->maxGustMps = 20 * kKnot;
        g->text = QStringLiteral("30020KT");
    }
    r.ends = wind::RunwayWinds(r.runways, r.local, r.magneticVariation);
    return r;
}

// A minute row of a made-up history: its mean (m/s) and direction (none: NaN).
MinuteRow Minute(qint64 t, double mps, double direction) {
    WindSummary s;
    s.mean = mps;
    s.max = s.min = s.gust = s.lull = mps;
    if (!std::isnan(direction))
        s.direction = direction;
    s.readings = 60;
    s.secondsWithReadings = 60;
    return MinuteRow(t, s);
}

} // namespace

class TestRunwaysPanel : public QObject {
    Q_OBJECT
    std::optional<PrefsFixture> pFx;

private slots:
    void init() {
        pFx.emplace();
        PrefsModule::Init(QStringLiteral("testprefs.txt"), 1);
        SettingsCatalogue::InstallDefaults(pFx->folders.Documents());
    }
    void cleanup() { pFx.reset(); }

    void showsGroupsAndEnds() {
        RunwaysPanel panel(Report);
        panel.show();
        QCOMPARE(panel.findChild<QLabel*>("lblMetarWind")->text(), QStringLiteral("30020KT"));
        const QString ends = panel.findChild<QLabel*>("lblRunwayEnds")->text();
        QVERIFY2(ends.contains("<span style=\"color:#c01919\"><b>27 (272°M): head 17 kt · cross "
                               "10 kt right · gust cross 10 kt · limit 8 kt — limit reached"),
                 qPrintable(ends));
        QVERIFY2(ends.contains("09 (092°M): tail 17 kt · cross 10 kt left"), qPrintable(ends));
        QVERIFY2(ends.contains("<b>36 (002°M): head 10 kt · cross 17 kt left"), qPrintable(ends));
        // The diagram: the arrow's blue from the north-west, the 09/27 strip in red.
        const QImage image = panel.findChild<QWidget*>("runwayDiagram")->grab().toImage();
        int blue = 0, red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                blue += c == QColor(0x0a, 0x62, 0xc9) ? 1 : 0;
                red += c == QColor(0xc0, 0x19, 0x19) ? 1 : 0;
            }
        QVERIFY(blue > 50);
        QVERIFY(red > 200);
        // For the eye: the panel as drawn, beside the other screenshots of the build.
        QDir().mkpath(QStringLiteral(ARTIFACTS_DIR));
        panel.resize(520, 760);
        panel.grab().save(QStringLiteral(ARTIFACTS_DIR "/runways-panel.png"));
    }

    void endLines_data() {
        QTest::addColumn<QString>("runways");
        QTest::addColumn<bool>("calm");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<QString>("line");
        QTest::newRow("calm") << "27 270" << true << false << "27 (272°M): head 0 kt · cross 0 kt";
        QTest::newRow("missing") << "27 270 15" << false << true << "27 (272°M): no wind figure";
    }
    void endLines() {
        QFETCH(QString, runways);
        QFETCH(bool, calm);
        QFETCH(bool, missing);
        QFETCH(QString, line);
        wind::WindGroup g;
        g.missing = missing;
        g.calm = calm;
        const auto ends =
            wind::RunwayWinds(wind::RunwaysFromText(runways, wind::GroupUnit::Knots), g, -2);
        QVERIFY(ends.size() == 1);
        QVERIFY2(RunwaysPanel::EndLine(ends[0], wind::GroupUnit::Knots).startsWith(line),
                 qPrintable(RunwaysPanel::EndLine(ends[0], wind::GroupUnit::Knots)));
    }

    void savesTheSettings() {
        RunwaysPanel panel(Report);
        QSignalSpy saved(&panel, &RunwaysPanel::saved);
        panel.findChild<QLineEdit*>("edtRunways")->setText(QStringLiteral("09/27 400"));
        QVERIFY(!panel.pshSaveRunways_Action());
        QVERIFY(panel.findChild<QLabel*>("lblRunwaysSaid")->text().contains("not a runway"));
        QCOMPARE(saved.size(), 0);

        panel.findChild<QLineEdit*>("edtRunways")->setText(QStringLiteral("09/27 087 15"));
        panel.findChild<QDoubleSpinBox*>("edtVariation")->setValue(-2.5);
        panel.findChild<QComboBox*>("popAviationUnit")->setCurrentIndex(1);
        panel.findChild<QCheckBox*>("chkAviationEnabled")->setChecked(true);
        QTest::mouseClick(panel.findChild<QPushButton*>("pshSaveRunways"), Qt::LeftButton);
        QCOMPARE(saved.size(), 1);
        QCOMPARE(settings::AviationRunways.Text(), QStringLiteral("09/27 087 15"));
        QCOMPARE(settings::AviationVariation.Double(), -2.5);
        QCOMPARE(settings::AviationUnit.Text(), QStringLiteral("MPS"));
        QVERIFY(settings::AviationEnabled.Boolean());
        // Written to the file, as every other window's save does.
        QFile file(PrefsModule::FilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("AviationRunways:\t09/27 087 15"));
    }

    // The History window's coverage of the range it shows, from a made-up history: 20 calm
    // minutes, 40 along 09/27, 40 at 15 kt straight across it; and a gale outside the range.
    void historyWindowCoverage() {
        settings::AviationRunways.Set(QStringLiteral("09/27 090"));
        const QString path = pFx->folders.Path(QStringLiteral("history.sqlite"));
        const qint64 from = 1'780'000'020 / 60 * 60;
        HistoryBatch batch;
        qint64 t = from - 600;
        for (int i = 0; i < 10; ++i, t += 60)
            batch.minutes.append(Minute(t, 40 * kKnot, 0.0));
        for (int i = 0; i < 20; ++i, t += 60)
            batch.minutes.append(Minute(t, 0.2, qQNaN()));
        for (int i = 0; i < 40; ++i, t += 60)
            batch.minutes.append(Minute(t, 15 * kKnot, 270.0));
        for (int i = 0; i < 40; ++i, t += 60)
            batch.minutes.append(Minute(t, 15 * kKnot, 180.0));
        {
            HistoryStore store;
            QVERIFY(store.Open(path, true, false).Ok());
            QVERIFY(store.Write(batch).Ok());
        }
        HistoryWindow window(nullptr, path);
        window.SetView(from, t);
        CoverageTable* table = window.ShowCoverage();
        QVERIFY(table && table->Coverage());
        QCOMPARE(table->Coverage()->Minutes(), qint64(100));
        const auto* cells = table->findChild<QTableWidget*>("tblCoverage");
        QCOMPARE(cells->rowCount(), 2);
        // 60 % within 10.5, 13 kt; all within 16 and 20 kt.
        const QStringList expected{"60.0 %", "60.0 %", "100.0 %", "100.0 %"};
        for (int row = 0; row < 2; ++row)
            for (int l = 0; l < 4; ++l)
                QCOMPARE(cells->item(row, l)->text(), expected[l]);
        QCOMPARE(cells->verticalHeaderItem(1)->text(), QStringLiteral("All runways"));
        QVERIFY(table->findChild<QLabel*>("lblCoverageRange")->text().contains("calm 20.0 %"));
    }
};

QTEST_MAIN(TestRunwaysPanel)
#include "tst_RunwaysPanel.moc"
