// SPDX-License-Identifier: GPL-3.0-or-later
// View > Runways as a real widget on the offscreen platform: the wind groups, each end's
// components (favoured in bold, a reached limit in red), the runways drawn with the wind
// arrow, and the settings saved to the store (a runway that cannot be read refused).
#include "tests/prefs/PrefsFixture.h"

#include "prefs/PrefsModule.h"
#include "prefs/Settings.h"
#include "prefs/SettingsCatalogue.h"
#include "ui/aviation/RunwaysPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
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
};

QTEST_MAIN(TestRunwaysPanel)
#include "tst_RunwaysPanel.moc"
