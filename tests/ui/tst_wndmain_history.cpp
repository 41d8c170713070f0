// SPDX-License-Identifier: GPL-3.0-or-later
// The wind history in the running program: the station records each accepted reading in
// metres per second whatever the display unit, View > History opens the History window with
// the live figures and the station's health, and trouble with the history file is told once.
#include "MainWindowRig.h"
#include "UnwritableFolder.h"

#include "history/HistoryOutput.h"
#include "history/HistoryRecorder.h"
#include "history/HistoryStore.h"
#include "ui/history/HistoryWindow.h"
#include "ui/history/SpeedChart.h"
#include "ui/main/MenuBar1.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

#include <limits>

class TestWndMainHistory : public QObject {
    Q_OBJECT

private slots:
    void recordsMetresPerSecond_data();
    void recordsMetresPerSecond();
    void viewHistoryOpensTheWindow();
    void unwritableHistoryIsToldOnce();
    void noSampleTextBehindTheFirstMessage();
    void emptyAlarmSpeedIsAnAlarmAtZero();
    void everyRefusedLineIsRejected();
    void networksShowInTheHealthHeader();
};

void TestWndMainHistory::recordsMetresPerSecond_data() {
    QTest::addColumn<QString>("units");
    // A period of 250 ms is 10 MPH: 4.4704 m/s in every unit.
    for (const char* units : {"MPH", "KPH", "M/S", "Knots"})
        QTest::newRow(units) << QString::fromLatin1(units);
}

void TestWndMainHistory::recordsMetresPerSecond() {
    QFETCH(QString, units);
    MainWindowRig rig;
    QVERIFY(
        rig.Start({{QStringLiteral("Units:"), units}, {QStringLiteral("DirAdjustVal:"), "270"}}));
    HistoryRecorder* recorder = rig.window->Station()->Output<HistoryOutput>()->Recorder();
    QVERIFY(recorder);
    const WindStation* station = rig.window->Station();
    QVERIFY(rig.Feed(MainWindowRig::Line(250, 0) + MainWindowRig::Line(250, 0), rig.Reading()));
    QTRY_COMPARE(station->Figures().readings10, 2);
    const WindFigures f = station->Figures();
    QVERIFY(f.mean2 && std::abs(*f.mean2 - 4.4704) < 1e-3);
    QVERIFY(f.direction && std::abs(*f.direction - 270.0) < 1e-6);

    // Closing hands the last second to the file.
    const QString path = WindStation::DefaultHistoryPath();
    QVERIFY(path.startsWith(rig.folders.Data()));
    rig.CloseAndSave();
    rig.window.reset();
    HistoryStore store;
    QVERIFY(store.Open(path, false, true).Ok());
    int rows = 0;
    store.ForEachSecond(0, std::numeric_limits<qint64>::max(), [&](const WindSecond& s) {
        ++rows;
        QCOMPARE(s.n, 2);
        QVERIFY(std::abs(s.Mean() - 4.4704) < 1e-3);
    });
    QCOMPARE(rows, 1);
}

void TestWndMainHistory::viewHistoryOpensTheWindow() {
    MainWindowRig rig;
    QVERIFY(rig.Start({{QStringLiteral("Units:"), "KPH"}}));
    QVERIFY(rig.Feed(MainWindowRig::Line(250, 0), QStringLiteral("16.1  KPH  N")));

    // View sits before Help, with History on Ctrl+H.
    auto* bar = qobject_cast<MenuBar1*>(rig.window->menuWidget());
    QVERIFY(bar);
    const QList<QAction*> menus = bar->actions();
    QCOMPARE(menus.size(), 4);
    QCOMPARE(menus.at(2)->menu()->objectName(), QString("ViewMenu"));
    QAction* item = rig.window->ViewHistory();
    QVERIFY(item);
    QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));

    item->trigger();
    HistoryWindow* history = rig.window->History();
    QVERIFY(history);
    QVERIFY(history->isVisible());
    QVERIFY(history->isWindow());
    QVERIFY2(history->staFigures->text().startsWith("KPH — 2 min 16.1"),
             qPrintable(history->staFigures->text()));
    QTRY_VERIFY2(history->staHealth->text().startsWith("Connected"),
                 qPrintable(history->staHealth->text()));
    QVERIFY(history->staHealth->text().contains("1 accepted, 0 rejected"));
    // A line with a bad checksum counts as rejected.
    QVERIFY(rig.Feed(QByteArray("250,0,110,1\r\n") + MainWindowRig::Line(125, 0),
                     QStringLiteral("32.2  KPH  N")));
    QTRY_VERIFY2(history->staHealth->text().contains("2 accepted, 1 rejected"),
                 qPrintable(history->staHealth->text()));
    // A second time raises the same window.
    item->trigger();
    QCOMPARE(rig.window->History(), history);
}

void TestWndMainHistory::unwritableHistoryIsToldOnce() {
    MainWindowRig rig;
    QVERIFY(QDir().mkpath(rig.folders.Data()));
    UnwritableFolder locked(rig.folders.Data());
    if (!locked.ok)
        QSKIP("cannot make a folder unwritable here");
    QVERIFY(rig.Start());
    QTRY_COMPARE(rig.dialogs.messages.size(), 1);
    QVERIFY2(rig.dialogs.messages.first().startsWith("History is paused"),
             qPrintable(rig.dialogs.messages.first()));
    // Readings go on.
    QVERIFY(rig.Feed(MainWindowRig::Line(250, 0), QStringLiteral("10.0  MPH  N")));
    QCOMPARE(rig.dialogs.messages.size(), 1);
}

void TestWndMainHistory::noSampleTextBehindTheFirstMessage() {
    MainWindowRig rig;
    QVERIFY(QDir().mkpath(rig.folders.Data()));
    UnwritableFolder locked(rig.folders.Data());
    if (!locked.ok)
        QSKIP("cannot make a folder unwritable here");
    // What the reading label shows behind the first message of the start.
    QStringList behind;
    rig.dialogs.onMessage = [&](const QString&) {
        if (auto* label = rig.window->findChild<QLabel*>(QStringLiteral("staWindSpeed")))
            behind << label->text();
    };
    QVERIFY(rig.Start());
    QTRY_VERIFY(!behind.isEmpty());
    QVERIFY2(!behind.first().contains(QLatin1String("100.7")), qPrintable(behind.first()));
}

void TestWndMainHistory::emptyAlarmSpeedIsAnAlarmAtZero() {
    // An empty alarm speed latches the alarm at the first speed above 0: the History window
    // draws its line at 0 rather than calling it no alarm.
    MainWindowRig rig;
    QVERIFY(rig.Start({{QStringLiteral("AlarmSpeed:"), QString()}}));
    QVERIFY(rig.Feed(MainWindowRig::Line(250, 0), QStringLiteral("10.0  MPH  N")));
    QVERIFY(rig.window->staAlarmMessage->isVisible());
    rig.window->ViewHistory()->trigger();
    HistoryWindow* history = rig.window->History();
    QVERIFY(history);
    auto* chart = history->findChild<SpeedChart*>();
    QVERIFY(chart);
    QCOMPARE(chart->Alarm(), std::optional<double>(0.0));
}

void TestWndMainHistory::everyRefusedLineIsRejected() {
    MainWindowRig rig;
    QVERIFY(rig.Start());
    QVERIFY(rig.Feed(MainWindowRig::Line(250, 0), QStringLiteral("10.0  MPH  N")));
    rig.window->ViewHistory()->trigger();
    HistoryWindow* history = rig.window->History();
    QVERIFY(history);
    // A bad checksum, a line of three fields and one of five: three refused lines.
    QVERIFY(rig.Feed(QByteArray("250,0,110,1\r\n250,0,360\r\n1,2,3,4,5\r\n") +
                         MainWindowRig::Line(125, 0),
                     QStringLiteral("20.0  MPH  N")));
    QTRY_VERIFY2(history->staHealth->text().contains("2 accepted, 3 rejected"),
                 qPrintable(history->staHealth->text()));
    QCOMPARE(rig.window->Station()->RejectedLines(),
             (QList<QPair<QString, quint64>>{{QStringLiteral("checksum"), 1},
                                             {QStringLiteral("fields"), 2}}));
}

void TestWndMainHistory::networksShowInTheHealthHeader() {
    MainWindowRig rig;
    // An address nothing answers on: the header shows the network's state whatever comes back.
    QVERIFY(rig.Start({{QStringLiteral("WindguruEnabled:"), QStringLiteral("True")},
                       {QStringLiteral("WindguruStation:"), QStringLiteral("club")},
                       {QStringLiteral("WindguruPassword:"), QStringLiteral("pw")},
                       {QStringLiteral("WindguruUrl:"), QStringLiteral("http://127.0.0.1:9/")}}));
    QVERIFY(rig.Feed(MainWindowRig::Line(250, 0), QStringLiteral("10.0  MPH  N")));
    rig.window->ViewHistory()->trigger();
    HistoryWindow* history = rig.window->History();
    QVERIFY(history);
    QTRY_VERIFY2(history->staHealth->text().contains("\nuploads: Windguru "),
                 qPrintable(history->staHealth->text()));
    QVERIFY(!history->staHealth->text().contains("pw"));
}

QTEST_MAIN(TestWndMainHistory)
#include "tst_wndmain_history.moc"
