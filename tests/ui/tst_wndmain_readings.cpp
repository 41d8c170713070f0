// SPDX-License-Identifier: GPL-3.0-or-later
// Every accepted line through the main window: the read-outs, the latched speed alarm with its
// commands to the board, "Reset Displays", Alarm Test, and the debug line.
#include "MainWindowRig.h"

#include "web/WebOutput.h"

#include <QAction>
#include <QCheckBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <memory>

using Settings = QList<std::pair<QString, QString>>;

// Each test builds its own MainWindowRig and feeds lines through the simulated board, so no state
// carries from one test to the next.
class TestWndMainReadings : public QObject {
    Q_OBJECT

private slots:
    void readOuts_data();
    void readOuts();
    void alarmLatchesUntilReset();
    void alarmTest_data();
    void alarmTest();
    void debugLine_data();
    void debugLine();
    void designTextNeverShown();
    void readingFitsItsLabel_data();
    void readingFitsItsLabel();
    void readingTakesItsFontBackAfterAnError();
    void savingKeepsTheAlarmUntilReset();
    void resetFromElsewhereEmptiesTheDisplays_data();
    void resetFromElsewhereEmptiesTheDisplays();
};

// The port path lies inside the rig's folders and is never created, so opening it fails and the
// window puts up a message.
void TestWndMainReadings::designTextNeverShown() {
    // The port cannot be opened: while the message is up, the label shows no made-up reading.
    MainWindowRig rig;
    const QString gone = rig.folders.Path(QStringLiteral("gone"));
    rig.ports.names = {gone};
    QStringList shownDuringMessage;
    // Records what the speed label holds at the moment each message is shown. The empty string
    // expected below means the label was blank then, and "Connection Failed" appears only after
    // the message.
    rig.dialogs.onMessage = [&](const QString&) { shownDuringMessage << rig.Reading(); };
    QVERIFY(rig.Start({{QStringLiteral("SerialPortStr:"), gone}}));
    QCOMPARE(shownDuringMessage, QStringList{QString()});
    QCOMPARE(rig.Reading(), QStringLiteral("Connection Failed"));
}

void TestWndMainReadings::readingFitsItsLabel_data() {
    QTest::addColumn<QString>("units");
    QTest::addColumn<QString>("adjust");
    QTest::addColumn<int>("period");
    QTest::addColumn<QString>("reading");
    // The widths differ by the unit and the point, e.g. period 213 is 2500 / 213 ≈ 11.74 MPH,
    // about 10.2 knots, and period 20 is 125 MPH, about 108.6 knots.
    QTest::newRow("short reading") << "MPH"
                                   << "0" << 250 << "10.0  MPH  N";
    QTest::newRow("knots from the west-south-west") << "Knots"
                                                    << "248" << 213 << "10.2  Knots  W/SW";
    QTest::newRow("widest: three digits, knots, three-letter point")
        << "Knots"
        << "338" << 20 << "108.6  Knots  N/NW";
}

void TestWndMainReadings::readingFitsItsLabel() {
    QFETCH(QString, units);
    QFETCH(QString, adjust);
    QFETCH(int, period);
    QFETCH(QString, reading);
    MainWindowRig rig;
    QVERIFY(
        rig.Start({{QStringLiteral("Units:"), units}, {QStringLiteral("DirAdjustVal:"), adjust}}));
    QVERIFY(rig.Feed(MainWindowRig::Line(period, 50), reading));
    QLabel* label = rig.window->staWindSpeed;
    // All of it inside the label, at no less than the smallest reading size, still bold.
    QVERIFY2(QFontMetrics(label->font()).horizontalAdvance(reading) <= label->width(),
             qPrintable(QString::number(QFontMetrics(label->font()).horizontalAdvance(reading))));
    QVERIFY(label->font().pixelSize() >= 16);
    QVERIFY(label->font().bold());
}

void TestWndMainReadings::readingTakesItsFontBackAfterAnError() {
    MainWindowRig rig;
    QVERIFY(rig.Start());
    const QFont readingFont = rig.window->staWindSpeed->font();
    // A line that is not a reading. The wait below only confirms it has reached the station's raw
    // message before the timer is driven by hand.
    rig.board.write("Ventaro Multi firmware version 105\r\n");
    QTRY_VERIFY(rig.window->Station()->RawMessage().contains(QLatin1Char(' ')));
    // Timer2 is stopped so that exactly six Timer2_Action calls run, after which the label is
    // expected at 12 px.
    rig.window->Station()->Timer2()->stop();
    for (int i = 0; i < 6; ++i)
        rig.window->Timer2_Action();
    QCOMPARE(rig.window->staWindSpeed->font().pixelSize(), 12);
    // The board is set up again and speaks: the reading is shown in its own size.
    rig.window->Init();
    QVERIFY(rig.Feed(MainWindowRig::Line(250, 50), QStringLiteral("10.0  MPH  N")));
    QCOMPARE(rig.window->staWindSpeed->font(), readingFont);
}

void TestWndMainReadings::savingKeepsTheAlarmUntilReset() {
    MainWindowRig rig;
    QVERIFY(rig.Start({{QStringLiteral("AlarmSpeed:"), QStringLiteral("15")}}));
    // 20 MPH is at or above AlarmSpeed 15, so the alarm label is shown before Init runs.
    QVERIFY(rig.Feed(MainWindowRig::Line(125, 50), QStringLiteral("20.0  MPH  N")));
    QVERIFY(rig.window->staAlarmMessage->isVisible());
    // Saving the preferences builds new sensors, whose alarm is not latched; the label the
    // user has not yet reset stays, also through the readings that follow.
    rig.window->Init();
    QVERIFY(rig.window->staAlarmMessage->isVisible());
    // 5 MPH is below the alarm speed, yet the label stays, because only "Reset Displays" hides it.
    QVERIFY(rig.Feed(MainWindowRig::Line(500, 50), QStringLiteral("5.0  MPH  N")));
    QVERIFY(rig.window->staAlarmMessage->isVisible());
    QTest::mouseClick(rig.window->pshResetDisplays, Qt::LeftButton);
    QVERIFY(!rig.window->staAlarmMessage->isVisible());
}

void TestWndMainReadings::resetFromElsewhereEmptiesTheDisplays_data() {
    QTest::addColumn<QString>("from");
    QTest::newRow("the tray menu") << "tray";
    QTest::newRow("the web API") << "web";
    QTest::newRow("Home Assistant") << "Home Assistant";
}

void TestWndMainReadings::resetFromElsewhereEmptiesTheDisplays() {
    QFETCH(QString, from);
    MainWindowRig rig;
    QVERIFY(rig.Start({{QStringLiteral("AlarmSpeed:"), QStringLiteral("15")},
                       {QStringLiteral("WebToken:"), QStringLiteral("reset-token")}}));
    QVERIFY(rig.Feed(MainWindowRig::Line(125, 50), QStringLiteral("20.0  MPH  N")));
    QVERIFY(rig.window->staAlarmMessage->isVisible());
    // Waiting for "A" first means the "AF" checked later shows the "F" was sent by the reset,
    // after the alarm.
    QVERIFY(rig.board.waitForReceived("A"));

    QNetworkAccessManager http;
    // The reply is owned here so it is deleted when the test ends; it stays empty for the tray and
    // Home Assistant rows.
    std::unique_ptr<QNetworkReply> reply;
    if (from == QLatin1String("tray")) {
        auto* item = rig.window->findChild<QAction*>(QStringLiteral("trayReset"));
        QVERIFY(item);
        item->trigger();
    } else if (from == QLatin1String("web")) {
        const WebOutput* web = rig.window->Station()->Output<WebOutput>();
        QVERIFY(web);
        // Waits until the web output is listening, since Port() is only used after Serving()
        // reports true.
        QTRY_VERIFY(web->Serving());
        QNetworkRequest request(
            QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1/reset").arg(web->Port())));
        request.setRawHeader("Authorization", "Bearer reset-token");
        reply.reset(http.post(request, QByteArray()));
        QTRY_VERIFY(reply->isFinished());
        // A 200 status shows the request was accepted before the labels are checked.
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    } else {
        // What the MQTT output does with Home Assistant's reset button.
        rig.window->Station()->RequestReset(from);
    }

    // As "Reset Displays" leaves them: the seven labels empty, no "Alarm On!", "F" sent.
    for (QLabel* label :
         {rig.window->staWindSpeed, rig.window->staMax, rig.window->staMaxDT,
          rig.window->staAverage, rig.window->staSinceDT, rig.window->staMin, rig.window->staMinDT})
        QVERIFY2(label->text().isEmpty(), qPrintable(label->objectName()));
    QVERIFY(!rig.window->staAlarmMessage->isVisible());
    QVERIFY(rig.board.waitForReceived("AF"));
    // The next line fills them again, without an alarm below its speed.
    QVERIFY(rig.Feed(MainWindowRig::Line(250, 50), QStringLiteral("10.0  MPH  N")));
    // Max shows 10.0 rather than 20.0, so the statistics started afresh after the reset.
    QCOMPARE(rig.window->staMax->text(), QStringLiteral("10.0"));
    QVERIFY(!rig.window->staAlarmMessage->isVisible());
}

void TestWndMainReadings::readOuts_data() {
    QTest::addColumn<QString>("units");
    QTest::addColumn<QString>("adjust");
    QTest::addColumn<QList<int>>("periods");
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QString>("maximum");
    QTest::addColumn<QString>("average");
    QTest::addColumn<QString>("minimum");

    // With the default rotor value 2.5, a period of p ms is 2500 / p MPH.
    QTest::newRow("calm from the north") << "MPH"
                                         << "0" << QList<int>{0} << "0.0  MPH  N"
                                         << "0.0"
                                         << "0.0"
                                         << "0.0";
    // The line is the same in every row, so only DirAdjustVal moves the point: 0 gives N, 90 gives
    // E, 22 gives N/NE and 270 gives W.
    QTest::newRow("MPH from the east") << "MPH"
                                       << "90" << QList<int>{250} << "10.0  MPH  E"
                                       << "10.0"
                                       << "10.0"
                                       << "10.0";
    // 10 MPH is about 8.69 knots, shown as 8.7. The statistics labels carry the number only.
    QTest::newRow("knots carry the unit only in the reading")
        << "Knots"
        << "0" << QList<int>{250} << "8.7  Knots  N"
        << "8.7"
        << "8.7"
        << "8.7";
    // 10 MPH is about 4.47 m/s, giving 4.5; in KPH 10 MPH is about 16.09, giving 16.1.
    QTest::newRow("metres per second") << "M/S"
                                       << "22" << QList<int>{250} << "4.5  M/S  N/NE"
                                       << "4.5"
                                       << "4.5"
                                       << "4.5";
    QTest::newRow("kilometres per hour") << "KPH"
                                         << "270" << QList<int>{250} << "16.1  KPH  W"
                                         << "16.1"
                                         << "16.1"
                                         << "16.1";
    // The unit text is shown as the settings file wrote it ("kph"), while the value is still
    // converted to kilometres per hour.
    QTest::newRow("unit from the file shown as written")
        << "kph"
        << "270" << QList<int>{250} << "16.1  kph  W"
        << "16.1"
        << "16.1"
        << "16.1";
    // Periods 250, 500 and 125 give 10, 5 and 20 MPH. The reading shows the last line (20.0); the
    // maximum is 20.0, the average is 35 / 3 = 11.67, shown as 11.7, and the minimum is 5.0.
    QTest::newRow("statistics over three lines")
        << "MPH"
        << "0" << QList<int>{250, 500, 125} << "20.0  MPH  N"
        << "20.0"
        << "11.7"
        << "5.0";
}

void TestWndMainReadings::readOuts() {
    QFETCH(QString, units);
    QFETCH(QString, adjust);
    QFETCH(QList<int>, periods);
    QFETCH(QString, reading);
    QFETCH(QString, maximum);
    QFETCH(QString, average);
    QFETCH(QString, minimum);

    MainWindowRig rig;
    QVERIFY(
        rig.Start({{QStringLiteral("Units:"), units}, {QStringLiteral("DirAdjustVal:"), adjust}}));
    QByteArray lines;
    for (int period : periods)
        lines += MainWindowRig::Line(period, 50);
    // Feed passes the whole batch and returns once the label shows the expected reading, so the
    // statistics below are checked after the last line.
    QVERIFY(rig.Feed(lines, reading));

    QCOMPARE(rig.window->staMax->text(), maximum);
    QCOMPARE(rig.window->staAverage->text(), average);
    QCOMPARE(rig.window->staMin->text(), minimum);
    // The rig's clock is not advanced, so all three date-time labels hold the same time,
    // rig.Now().
    QCOMPARE(rig.window->staMaxDT->text(), rig.Now());
    QCOMPARE(rig.window->staSinceDT->text(), rig.Now());
    QCOMPARE(rig.window->staMinDT->text(), rig.Now());
    QVERIFY(!rig.window->staAlarmMessage->isVisible());
    // A valid reading under the alarm speed puts up no message.
    QVERIFY(rig.dialogs.messages.isEmpty());
}

void TestWndMainReadings::alarmLatchesUntilReset() {
    MainWindowRig rig;
    QVERIFY(rig.Start({{QStringLiteral("AlarmSpeed:"), QStringLiteral("15")}}));

    QVERIFY(rig.Feed(MainWindowRig::Line(250, 50), QStringLiteral("10.0  MPH  N")));
    QVERIFY(!rig.window->staAlarmMessage->isVisible());

    // 20 MPH reaches the alarm speed: the label shows and the board hears "A" ...
    QVERIFY(rig.Feed(MainWindowRig::Line(125, 50), QStringLiteral("20.0  MPH  N")));
    QVERIFY(rig.window->staAlarmMessage->isVisible());
    QVERIFY(rig.board.waitForReceived("A"));
    // ... and again with every line while the alarm stays latched, even below the speed.
    QVERIFY(rig.Feed(MainWindowRig::Line(500, 50), QStringLiteral("5.0  MPH  N")));
    QVERIFY(rig.board.waitForReceived("AA"));

    QTest::mouseClick(rig.window->pshResetDisplays, Qt::LeftButton);
    for (QLabel* label :
         {rig.window->staWindSpeed, rig.window->staMax, rig.window->staMaxDT,
          rig.window->staAverage, rig.window->staSinceDT, rig.window->staMin, rig.window->staMinDT})
        QVERIFY2(label->text().isEmpty(), qPrintable(label->objectName()));
    QVERIFY(!rig.window->staAlarmMessage->isVisible());
    // The reset adds "F" after the two "A"s.
    QVERIFY(rig.board.waitForReceived("AAF"));

    // The statistics start afresh: a slow line refills the labels without an alarm ...
    QVERIFY(rig.Feed(MainWindowRig::Line(250, 50), QStringLiteral("10.0  MPH  N")));
    QCOMPARE(rig.window->staMax->text(), QStringLiteral("10.0"));
    QVERIFY(!rig.window->staAlarmMessage->isVisible());
    // ... and only a new maximum at the alarm speed raises it again.
    QVERIFY(rig.Feed(MainWindowRig::Line(125, 50), QStringLiteral("20.0  MPH  N")));
    QVERIFY(rig.window->staAlarmMessage->isVisible());
    QVERIFY(rig.board.waitForReceived("AAFA"));
    // An exact comparison: nothing was sent besides these four commands, none for the 10 MPH line
    // after the reset.
    QCOMPARE(rig.board.received(), QByteArray("AAFA"));
}

void TestWndMainReadings::alarmTest_data() {
    QTest::addColumn<bool>("connected");
    QTest::newRow("connected board hears A each time") << true;
    QTest::newRow("no receiver yet: label only") << false;
}

void TestWndMainReadings::alarmTest() {
    QFETCH(bool, connected);
    MainWindowRig rig;
    QVERIFY(rig.Start({{QStringLiteral("SerialPortStr:"),
                        connected ? rig.board.slavePath() : QStringLiteral("/dev/ttyGone0")}}));
    QAction* item = rig.window->EditAlarmTest();
    QVERIFY(item);
    item->trigger();
    // Triggered twice, the label stays visible; the test item does not toggle it.
    QVERIFY(rig.window->staAlarmMessage->isVisible());
    item->trigger();
    QVERIFY(rig.window->staAlarmMessage->isVisible());
    if (connected) {
        QVERIFY(rig.board.waitForReceived("AA"));
        // The exact "AA" shows one "A" per trigger and nothing else.
        QCOMPARE(rig.board.received(), QByteArray("AA"));
    } else {
        // No weather-data receiver exists, so only the label can show the test.
        QVERIFY(!rig.window->Station()->myWeatherData());
    }
}

void TestWndMainReadings::debugLine_data() {
    QTest::addColumn<bool>("debugMode");
    QTest::addColumn<QByteArray>("batch");
    QTest::addColumn<QString>("expected");

    const QByteArray good = MainWindowRig::Line(250, 50);
    // This line has the reading's four fields, but its last field differs from the good line's,
    // and the window counts it as bad.
    const QByteArray bad = "250,50,110,9\r\n";
    QTest::newRow("debug mode: one line per reading")
        << true << good << QStringLiteral("bmc=0  RawMessage=250,50,110,542");
    // bmc counts the bad lines. RawMessage joins both lines of the batch with their "\r\n"
    // removed, so "…,9" runs straight into "250,…".
    QTest::newRow("debug mode: bad lines counted, raw batch without line ends")
        << true << bad + good << QStringLiteral("bmc=1  RawMessage=250,50,110,9250,50,110,542");
    QTest::newRow("normal mode: nothing") << false << good << QString();
}

void TestWndMainReadings::debugLine() {
    QFETCH(bool, debugMode);
    QFETCH(QByteArray, batch);
    QFETCH(QString, expected);

    MainWindowRig rig;
    if (debugMode)
        QVERIFY(rig.MakeDebugMarker());
    QVERIFY(rig.Start({{QStringLiteral("WindowWidth:"), QStringLiteral("585")},
                       {QStringLiteral("WindowHeight:"), QStringLiteral("600")}}));
    // With Timer2 stopped, only the fed batch writes to the debug log, so the text can be compared
    // exactly.
    rig.window->Station()->Timer2()->stop(); // no watchdog lines in between
    QVERIFY(rig.Feed(batch, QStringLiteral("10.0  MPH  N")));

    const QString log = rig.window->edtDebugLog->toPlainText();
    if (expected.isEmpty()) {
        QCOMPARE(log, QString());
    } else {
        // One entry per reading: the time, "--> ", the counters and raw text, then a newline.
        QCOMPARE(log, rig.Now() + QStringLiteral("--> ") + expected + QLatin1Char('\n'));
    }
}

QTEST_MAIN(TestWndMainReadings)
#include "tst_wndmain_readings.moc"
