// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's controls, size and place between runs, the debug layout and log, the
// close sequence, and the menu commands bound to the shared menu bar.
#include "MainWindowRig.h"

#include "platform/Vendor.h"
#include "ui/about/wndAbout.h"
#include "ui/main/Compass.h"
#include "ui/prefs/wndPrefs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTimer>

using Settings = QList<std::pair<QString, QString>>;

// Each test builds its own MainWindowRig before any window, and its folders, settings, dialogs and
// desktop calls are read from that rig, so nothing carries from one test to the next.
class TestWndMainLayout : public QObject {
    Q_OBJECT

private slots:
    void controls_data();
    void controls();
    void windowAtCreation();
    void captionsByIndex();
    void focusOrder();
    void tabWalk_data();
    void tabWalk();
    void placeStoredAndRestored_data();
    void placeStoredAndRestored();
    void quittingAddsOnlyTheStationIdToAnOlderFile();
    void debugLayout_data();
    void debugLayout();
    void logTextAndClear();
    void closeWithoutReceiver();
    void menuCommands();
    void documentation_data();
    void documentation();
    void helpWithoutProgram_data();
    void helpWithoutProgram();
};

// Each row gives one control's rectangle relative to the central widget, its text, whether it
// shows, its font pixel size and boldness, and a label's horizontal alignment; controls() checks
// every column on a freshly shown window that had no settings loaded.
void TestWndMainLayout::controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place"); // in the window's content area
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<int>("points"); // 0: the default size
    QTest::addColumn<bool>("bold");
    QTest::addColumn<int>("alignment"); // horizontal alignment of labels, 0 for other controls

    // Alignments are kept as plain ints to fit the int column; controls() masks the label's flags
    // with Qt::AlignHorizontal_Mask first, so any vertical flag the label carries does not upset
    // the compare.
    const int left = Qt::AlignLeft, centre = Qt::AlignHCenter;
    QTest::newRow("myCompass") << "myCompass" << QRect(1, 1, 252, 252) << "" << true << 0 << false
                               << 0;
    QTest::newRow("GroupBox1") << "GroupBox1" << QRect(283, 189, 119, 58) << "Data Logging:" << true
                               << 12 << false << 0;
    QTest::newRow("radOn") << "radOn" << QRect(292, 216, 45, 20) << "On" << true << 12 << false
                           << 0;
    QTest::newRow("radOff") << "radOff" << QRect(343, 216, 45, 20) << "Off" << true << 12 << false
                            << 0;
    // The wind-speed label starts with the sample text "N/NW 100.7 Knots", and it is the only row
    // with a 30-pixel bold font.
    QTest::newRow("staWindSpeed") << "staWindSpeed" << QRect(283, 1, 300, 42) << "N/NW 100.7 Knots"
                                  << true << 30 << true << left;
    QTest::newRow("GroupBox2") << "GroupBox2" << QRect(283, 47, 282, 135) << "" << true << 12
                               << false << 0;
    QTest::newRow("staMax") << "staMax" << QRect(372, 62, 45, 20) << "0.0" << true << 14 << true
                            << centre;
    QTest::newRow("staAverage") << "staAverage" << QRect(372, 90, 45, 20) << "0.0" << true << 14
                                << true << centre;
    QTest::newRow("staMin") << "staMin" << QRect(372, 118, 45, 20) << "0.0" << true << 14 << true
                            << centre;
    QTest::newRow("pshResetDisplays") << "pshResetDisplays" << QRect(429, 147, 124, 21)
                                      << "Reset Displays" << true << 12 << false << 0;
    QTest::newRow("staMaxDT") << "staMaxDT" << QRect(429, 62, 124, 20) << "" << true << 11 << false
                              << centre;
    QTest::newRow("staSinceDT") << "staSinceDT" << QRect(429, 90, 124, 20) << "" << true << 11
                                << false << centre;
    QTest::newRow("staMinDT") << "staMinDT" << QRect(429, 118, 124, 20) << "" << true << 11 << false
                              << centre;
    // The alarm message is the only control in the upper area expected hidden at creation, and
    // controls() also checks that its text colour is pure red.
    QTest::newRow("staAlarmMessage") << "staAlarmMessage" << QRect(291, 147, 100, 20) << "Alarm On!"
                                     << false << 14 << true << centre;
    // The log box and Clear button are hidden because a window built directly, with no debug
    // marker, is in normal mode; 0 points means their font size is not checked.
    QTest::newRow("chkLog") << "chkLog" << QRect(20, 265, 100, 20) << "Log" << false << 0 << false
                            << 0;
    QTest::newRow("pshClear") << "pshClear" << QRect(485, 265, 80, 20) << "Clear" << false << 0
                              << false << 0;
}

void TestWndMainLayout::controls() {
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, text);
    QFETCH(bool, visible);
    QFETCH(int, points);
    QFETCH(bool, bold);
    QFETCH(int, alignment);

    MainWindowRig rig;
    wndMain window;
    // Shown because isVisible() is false for every child of a window that has never been shown,
    // which would make every visible row fail.
    window.show();
    auto* control = window.findChild<QWidget*>(name);
    QVERIFY(control);
    QWidget* content = window.centralWidget();
    // Mapping to the central widget keeps the expected rectangles free of the menu bar's height
    // and the window frame.
    QCOMPARE(QRect(control->mapTo(content, QPoint(0, 0)), control->size()), place);
    QCOMPARE(control->isVisible(), visible);
    // Text is read by kind of control: a label's text, a button's text (radio and push buttons
    // alike), or a group box's title; any other kind of control has its text column ignored.
    if (auto* label = qobject_cast<QLabel*>(control)) {
        QCOMPARE(label->text(), text);
        QCOMPARE(int(label->alignment() & Qt::AlignHorizontal_Mask), alignment);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        QCOMPARE(button->text(), text);
    } else if (auto* box = qobject_cast<QGroupBox*>(control)) {
        QCOMPARE(box->title(), text);
    }
    // A row with 0 skips the size check, leaving that control's inherited font size untested.
    if (points)
        QCOMPARE(control->font().pixelSize(), points);
    QCOMPARE(control->font().bold(), bold);
    if (name == QLatin1String("staAlarmMessage"))
        QCOMPARE(control->palette().color(QPalette::WindowText), QColor(255, 0, 0));
}

void TestWndMainLayout::windowAtCreation() {
    MainWindowRig rig;
    wndMain window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Untitled"));
    QCOMPARE(window.ContentWidth(), 585);
    QCOMPARE(window.ContentHeight(), 265);
    // Not resizable in normal mode.
    QCOMPARE(window.minimumWidth(), window.maximumWidth());
    QCOMPARE(window.minimumHeight(), window.maximumHeight());
    QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(window.radOff->isChecked());
    QVERIFY(!window.radOn->isChecked());
    QVERIFY(!window.Station()->Output<WindLogOutput>()->LogTimer().isActive());
    QCOMPARE(window.Station()->Output<WindLogOutput>()->LogTimer().interval(), 1000);
    QVERIFY(!window.Station()->Timer2()->isActive());
    QCOMPARE(window.Station()->Timer2()->interval(), 3000);
    QVERIFY(window.edtDebugLog->isReadOnly());
    QCOMPARE(window.edtDebugLog->font().pixelSize(), 10);
    QCOMPARE(window.Station()->ConnectCounter(), 0);
    QCOMPARE(window.Station()->Output<WebPostingOutput>()->LiveDisplayCount(), 0);
    QCOMPARE(window.Station()->Output<WebPostingOutput>()->LiveDisplayEvery(), 0);
    QVERIFY(qobject_cast<QMenuBar*>(window.menuWidget()));
}

void TestWndMainLayout::captionsByIndex() {
    MainWindowRig rig;
    wndMain window;
    const QStringList captions{"Maximum:", "Average:", "Minimum:"};
    // The three caption labels share the object name "staLabel", so findChildren returns all of
    // them while staLabel(i) picks one by index.
    const auto named = window.findChildren<QLabel*>(QStringLiteral("staLabel"));
    QCOMPARE(named.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(window.staLabel(i)->text(), captions.at(i));
        QCOMPARE(window.staLabel(i)->font().pixelSize(), 12);
        QVERIFY(window.staLabel(i)->alignment() & Qt::AlignRight);
        // Captions sit 28 pixels apart from y 62, so index 2 lands at (291, 118), level with
        // staMin; an index past the end gives null.
        QCOMPARE(window.staLabel(i)->mapTo(window.centralWidget(), QPoint(0, 0)),
                 QPoint(291, 62 + 28 * i));
        QVERIFY(named.contains(window.staLabel(i)));
    }
    QVERIFY(!window.staLabel(3));
}

void TestWndMainLayout::focusOrder() {
    MainWindowRig rig;
    wndMain window;
    const QList<QWidget*> expected{window.edtDebugLog,      window.radOn,  window.radOff,
                                   window.pshResetDisplays, window.chkLog, window.pshClear};
    QList<QWidget*> chain;
    QWidget* w = window.edtDebugLog;
    // Walks nextInFocusChain from the log edit and keeps each expected widget the first time it is
    // met, so chain records their relative order and skips everything else; the 200-step cap ends
    // the walk if one is never reached, and the compare then fails.
    for (int i = 0; i < 200 && chain.size() < expected.size(); ++i, w = w->nextInFocusChain()) {
        if (expected.contains(w) && !chain.contains(w))
            chain << w;
    }
    QCOMPARE(chain, expected);
    // The compass takes no focus, which is why it is missing from the expected order.
    QCOMPARE(window.myCompass->focusPolicy(), Qt::NoFocus);
}

void TestWndMainLayout::tabWalk_data() {
    QTest::addColumn<bool>("debugMode");
    QTest::addColumn<QStringList>("order");
    // The two logging buttons form one group: Tab stops at it once (on "On", the first), and
    // the arrow keys move between its buttons, as the desktop does with every radio group.
    QTest::newRow("debug layout: every control in turn")
        << true << QStringList{"edtDebugLog", "radOn", "pshResetDisplays", "chkLog", "pshClear"};
    // In normal mode the log edit, Log box and Clear button are hidden and so leave the tab chain,
    // which leaves two stops.
    QTest::newRow("normal mode: hidden debug controls skipped")
        << false << QStringList{"radOn", "pshResetDisplays"};
}

void TestWndMainLayout::tabWalk() {
    QFETCH(bool, debugMode);
    QFETCH(QStringList, order);
    MainWindowRig rig;
    if (debugMode)
        QVERIFY(rig.MakeDebugMarker());
    // The 600 height gives the debug layout room for its log area; a normal-mode window keeps 585
    // x 265 whatever is stored.
    QVERIFY(rig.Start({{QStringLiteral("WindowWidth:"), QStringLiteral("585")},
                       {QStringLiteral("WindowHeight:"), QStringLiteral("600")}}));
    rig.window->activateWindow();
    // Focus moves and key clicks need an active window, so the test waits for activation before
    // setting focus.
    QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
    rig.window->findChild<QWidget*>(order.first())->setFocus(Qt::TabFocusReason);

    // Tab goes once round the visible controls in their order, and back to the first.
    QStringList walked;
    // Runs order.size() + 1 times, so the last name recorded shows Tab wrapping back round; in
    // debug mode walked holds six names and ends with "edtDebugLog" again.
    for (int i = 0; i <= order.size(); ++i) {
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        walked << focused->objectName();
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    QCOMPARE(walked, order + QStringList{order.first()});
    // Shift+Tab goes round the other way.
    rig.window->findChild<QWidget*>(order.first())->setFocus(Qt::BacktabFocusReason);
    QStringList back;
    for (int i = 0; i <= order.size(); ++i) {
        QWidget* focused = QApplication::focusWidget();
        // Backtab visits in reverse, so prepending rebuilds forward order; in normal mode it
        // starts on radOn, Backtab goes to pshResetDisplays and then back to radOn, giving radOn,
        // pshResetDisplays, radOn, the same as walked.
        back.prepend(focused->objectName());
        QTest::keyClick(focused, Qt::Key_Backtab);
    }
    QCOMPARE(back, order + QStringList{order.first()});

    // Within the logging group an arrow key goes on from "On" to "Off" (already selected, so
    // logging stays as it was).
    rig.window->radOn->setFocus(Qt::TabFocusReason);
    // Right moves focus and the check to radOff; radOff was already the checked one, so logging
    // stays off and its timer stays stopped.
    QTest::keyClick(rig.window->radOn, Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget(), rig.window->radOff);
    QVERIFY(rig.window->radOff->isChecked());
    QVERIFY(!rig.window->Station()->Output<WindLogOutput>()->LogTimer().isActive());
}

void TestWndMainLayout::placeStoredAndRestored_data() {
    QTest::addColumn<bool>("debugMode");
    QTest::addColumn<bool>("quitCommand"); // Quit from the menu rather than the close box
    QTest::addColumn<QSize>("resizedTo");  // in debug mode; the normal window cannot resize
    QTest::addColumn<QSize>("stored");
    // An invalid resizedTo means no resize. Normal mode stores 585 x 265 however it is closed,
    // while debug mode as opened stores 585 x 600, the height debugLayout gives after a normal
    // run.
    QTest::newRow("normal mode, close box") << false << false << QSize() << QSize(585, 265);
    QTest::newRow("normal mode, Quit") << false << true << QSize() << QSize(585, 265);
    QTest::newRow("debug mode resized to 900 x 700, Quit")
        << true << true << QSize(900, 700) << QSize(900, 700);
    QTest::newRow("debug mode as opened, close box") << true << false << QSize() << QSize(585, 600);
}

void TestWndMainLayout::quittingAddsOnlyTheStationIdToAnOlderFile() {
    // A file as the described program leaves it: every key it knows, nothing newer (but the
    // local web port every test window gets).
    const Settings older = {
        {QStringLiteral("LogInterval:"), QStringLiteral("3")},
        {QStringLiteral("Units:"), QStringLiteral("KPH")},
        {QStringLiteral("PostInternet:"), QStringLiteral("False")},
        {QStringLiteral("AveMethod:"), QStringLiteral("2")},
        {QStringLiteral("AutoLogStart:"), QStringLiteral("False")},
        {QStringLiteral("AlarmSpeed:"), QStringLiteral("60")},
        {QStringLiteral("DirSmoothVal:"), QStringLiteral("15")},
        {QStringLiteral("RotorVal:"), QStringLiteral("2.5")},
        {QStringLiteral("DirAdjustVal:"), QStringLiteral("0")},
        {QStringLiteral("DirInvert"), QStringLiteral("False")},
        {QStringLiteral("MinVoltCal"), QStringLiteral("50")},
        {QStringLiteral("MaxVoltCal"), QStringLiteral("972")},
        {QStringLiteral("Url:"), QStringLiteral("http://example.invalid/log")},
        {QStringLiteral("LiveDisplayURL:"), QStringLiteral("http://example.invalid/live")},
        {QStringLiteral("LiveDisplayInterval:"), QStringLiteral("Off")},
        {QStringLiteral("WindowWidth:"), QStringLiteral("585")},
        {QStringLiteral("WindowHeight:"), QStringLiteral("265")},
        {QStringLiteral("PrefFileVer"), QStringLiteral("1")},
        {QStringLiteral("WebPort:"), QStringLiteral("0")},
        {QStringLiteral("WebBind:"), QStringLiteral("127.0.0.1")},
    };
    // The test compares sets of keys, not values, so only new keys in the saved file can fail it.
    MainWindowRig rig;
    QVERIFY(rig.Start(older));
    const auto keysOf = [](const QByteArray& text) {
        QSet<QByteArray> keys;
        for (const QByteArray& line : text.split('\n'))
            if (!line.isEmpty())
                keys.insert(line.left(line.indexOf('\t')));
        return keys;
    };
    // Read after Start, so keysBefore is exactly what this run found, and any key the close
    // sequence writes turns up in the difference.
    QFile before(rig.PrefsPath());
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QSet<QByteArray> keysBefore = keysOf(before.readAll());
    before.close();

    rig.CloseAndSave();

    QFile after(rig.PrefsPath());
    QVERIFY(after.open(QIODevice::ReadOnly));
    // The described keys the file lacked (the sensors' names, which every save writes) are
    // the only others; of the new ones, only the station id, made once.
    const QSet<QByteArray> described = {
        "SerialPortStr:", "Sensor1Active:",    "Sensor2Active:", "Sensor3Active:", "Sensor4Active:",
        "Sensor5Active:", "Sensor1Name:",      "Sensor2Name:",   "Sensor3Name:",   "Sensor4Name:",
        "Sensor5Name:",   "WindDataFilePath:", "WindowTop:",     "WindowLeft:"};
    // Say the save writes the old keys plus "Sensor1Name:" and "StationID:": taking away
    // keysBefore leaves both, and taking away described leaves only "StationID:", which is what
    // the compare expects.
    const QSet<QByteArray> added = keysOf(after.readAll()) - keysBefore - described;
    QCOMPARE(added, QSet<QByteArray>{"StationID:"});
    QCOMPARE(rig.dialogs.messages, QStringList());
}

void TestWndMainLayout::placeStoredAndRestored() {
    QFETCH(bool, debugMode);
    QFETCH(bool, quitCommand);
    QFETCH(QSize, resizedTo);
    QFETCH(QSize, stored);

    MainWindowRig rig;
    if (debugMode)
        QVERIFY(rig.MakeDebugMarker());
    // Sizes from an earlier normal run.
    QVERIFY(rig.Start({{QStringLiteral("WindowTop:"), QStringLiteral("120")},
                       {QStringLiteral("WindowLeft:"), QStringLiteral("80")},
                       {QStringLiteral("WindowWidth:"), QStringLiteral("585")},
                       {QStringLiteral("WindowHeight:"), QStringLiteral("265")}}));
    // The stored WindowLeft 80 and WindowTop 120 become the window's x and y at start.
    QCOMPARE(rig.window->pos(), QPoint(80, 120));
    // The move gives a place that differs from the stored one, so reading 210 and 150 back proves
    // the close sequence wrote it.
    rig.window->move(210, 150);
    if (resizedTo.isValid())
        rig.window->SetContentSize(resizedTo.width(), resizedTo.height());

    // The window's close sequence stores its geometry; the application then writes the file.
    if (quitCommand)
        rig.window->FileQuit()->trigger();
    else
        rig.window->close();
    QVERIFY(!rig.window->isVisible());
    // Closing the window only stores its geometry; the application's Event_Close is what writes
    // the file, so the prefs are loaded only after it.
    TheApp().Event_Close();

    // Initialised and loaded from the same file name, so the checks below see what the close
    // wrote.
    PrefsModule::Init(QStringLiteral("ventaroprefs.txt"), 1);
    PrefsModule::LoadPrefs();
    QCOMPARE(PrefsModule::detail::GetInt32(QStringLiteral("WindowLeft:")), 210);
    QCOMPARE(PrefsModule::detail::GetInt32(QStringLiteral("WindowTop:")), 150);
    QCOMPARE(PrefsModule::detail::GetInt32(QStringLiteral("WindowWidth:")), stored.width());
    QCOMPARE(PrefsModule::detail::GetInt32(QStringLiteral("WindowHeight:")), stored.height());

    // The next run opens at the same place: normal mode at the normal size, debug mode at
    // the stored size.
    rig.window.reset();
    TheApp() = App();
    TheApp().Event_Open();
    rig.window = std::make_unique<ProbeMain>();
    rig.window->show();
    rig.window->Event_Open();
    QCOMPARE(rig.window->pos(), QPoint(210, 150));
    // Normal mode always comes back at 585 x 265; only debug mode takes its size from the file,
    // for example 900 x 700 in the resized row.
    QCOMPARE(QSize(rig.window->ContentWidth(), rig.window->ContentHeight()),
             debugMode ? stored : QSize(585, 265));
}

void TestWndMainLayout::debugLayout_data() {
    QTest::addColumn<Settings>("stored");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("missingItemMessages");
    // After a normal run the stored 265 height grows to 600 for the log area, while a debug run's
    // own size is kept as stored.
    QTest::newRow("after a normal run: 600 high")
        << Settings{{"WindowWidth:", "585"}, {"WindowHeight:", "265"}} << QSize(585, 600) << 0;
    QTest::newRow("after a debug run at 900 x 700")
        << Settings{{"WindowWidth:", "900"}, {"WindowHeight:", "700"}} << QSize(900, 700) << 0;
    // With nothing stored the window takes the smallest debug size, and one "Prefs Item not
    // found!" message appears for each of the two missing size keys; the other rows store both and
    // expect none.
    QTest::newRow("no stored size: the smallest debug window")
        << Settings{} << QSize(585, 400) << 2;
    // A stored 5000 x 3000 is held to the 1600 x 1600 limit.
    QTest::newRow("stored size beyond the limits")
        << Settings{{"WindowWidth:", "5000"}, {"WindowHeight:", "3000"}} << QSize(1600, 1600) << 0;
}

void TestWndMainLayout::debugLayout() {
    QFETCH(Settings, stored);
    QFETCH(QSize, size);
    QFETCH(int, missingItemMessages);

    MainWindowRig rig;
    QVERIFY(rig.MakeDebugMarker()); // empty: only its existence counts
    QVERIFY(rig.Start(stored));

    QVERIFY(rig.window->windowTitle().endsWith(QStringLiteral("  DebugMode")));
    QCOMPARE(QSize(rig.window->ContentWidth(), rig.window->ContentHeight()), size);
    QCOMPARE(rig.dialogs.messages.count(QStringLiteral("Prefs Item not found!")),
             missingItemMessages);
    QVERIFY(rig.window->chkLog->isVisible());
    QVERIFY(rig.window->chkLog->isChecked());
    QVERIFY(rig.window->pshClear->isVisible());
    QVERIFY(rig.window->edtDebugLog->isVisible());
    // The log area keeps 20 from the sides and the bottom; "Clear" stays at the right.
    const QWidget* content = rig.window->centralWidget();
    // For 585 x 600 this is QRect(20, 297, 545, 283): 20 + 545 leaves 20 at the right, and 297 +
    // 283 = 580 leaves 20 at the bottom.
    QCOMPARE(rig.window->edtDebugLog->geometry(),
             QRect(20, 297, size.width() - 40, size.height() - 317));
    // right() is x + width - 1, so size.width() - 21 leaves 20 free pixels at the edge; at width
    // 585 that is 564, the same as the normal layout's Clear at 485 plus 80.
    QCOMPARE(rig.window->pshClear->geometry().right(), size.width() - 21);
    QCOMPARE(content->size(), size);
    // Resizable from now on, within the debug limits.
    QCOMPARE(rig.window->minimumWidth(), 585);
    QCOMPARE(rig.window->maximumWidth(), 1600);
    rig.window->SetContentSize(700, 300);
    // The 300 height asked for is below the 400 debug minimum and comes back as 400, while the
    // width of 700 is kept.
    QCOMPARE(QSize(rig.window->ContentWidth(), rig.window->ContentHeight()), QSize(700, 400));
}

void TestWndMainLayout::logTextAndClear() {
    MainWindowRig rig;
    wndMain window;
    // A window built directly starts with Log off, and while it is off logText writes nothing.
    window.logText(QStringLiteral("not written while Log is off"));
    QCOMPARE(window.edtDebugLog->toPlainText(), QString());

    window.chkLog->setChecked(true);
    window.logText(QStringLiteral("first"));
    window.logText(QStringLiteral("two\nlines"));
    // Each message gets one rig.Now() stamp and "--> " and ends with a newline; a message with an
    // inner newline keeps it and still gets only one stamp.
    QCOMPARE(window.edtDebugLog->toPlainText(), rig.Now() + QStringLiteral("--> first\n") +
                                                    rig.Now() + QStringLiteral("--> two\nlines\n"));
    QTest::mouseClick(window.pshClear, Qt::LeftButton);
    QCOMPARE(window.edtDebugLog->toPlainText(), QString());
}

void TestWndMainLayout::closeWithoutReceiver() {
    MainWindowRig rig;
    // The port is listed by the rig but no such file exists, so opening it fails and the reading
    // label shows "Connection Failed".
    const QString missing = rig.folders.Path(QStringLiteral("no-such-device"));
    rig.ports.names = {missing};
    QVERIFY(rig.Start({{QStringLiteral("SerialPortStr:"), missing}}));
    QCOMPARE(rig.Reading(), QStringLiteral("Connection Failed"));
    // Closing with no receiver must still save the prefs, which the 585 width read back shows.
    rig.CloseAndSave();
    QVERIFY(!rig.window->isVisible());
    PrefsModule::Init(QStringLiteral("ventaroprefs.txt"), 1);
    PrefsModule::LoadPrefs();
    QCOMPARE(PrefsModule::detail::GetInt32(QStringLiteral("WindowWidth:")), 585);
}

void TestWndMainLayout::menuCommands() {
    MainWindowRig rig;
    QVERIFY(rig.Start());
    // Every item of the menu bar can be reached by its name.
    for (const char* name : {"FileMenu",           "FileQuit",
                             "EditMenu",           "EditUndo",
                             "UntitledMenu1",      "EditCut",
                             "EditCopy",           "EditPaste",
                             "EditClear",          "UntitledMenu0",
                             "EditSelectAll",      "UntitledSeparator0",
                             "EditAlarmTest",      "UntitledSeparator1",
                             "EditPreferences",    "HelpMenu",
                             "AppleAboutVentaro",  "AppleCheckforUpdates",
                             "UntitledSeparator2", "HelpVentaroontheWeb",
                             "HelpDocumentation"})
        QVERIFY2(rig.window->MenuItem(QString::fromLatin1(name)), name);
    // The named accessor and the lookup by name must give the same action.
    QCOMPARE(rig.window->EditPreferences(),
             rig.window->MenuItem(QStringLiteral("EditPreferences")));

    // Opening a menu enables the program's own items.
    rig.window->EditPreferences()->setEnabled(false);
    rig.window->HelpDocumentation()->setEnabled(false);
    emit rig.window->menuWidget()->findChild<QMenu*>(QStringLiteral("EditMenu"))->aboutToShow();
    QVERIFY(rig.window->EditPreferences()->isEnabled());
    QVERIFY(rig.window->HelpDocumentation()->isEnabled());

    rig.window->HelpVentaroontheWeb()->trigger();
    // desktop.calls records each request as a prefix and its target, here "url:" and the home
    // page.
    QCOMPARE(rig.desktop.calls, QStringList{QStringLiteral("url:") + Vendor::HomePage()});

    // Each choice of Preferences makes a new window, shown as a sheet.
    rig.window->EditPreferences()->trigger();
    rig.window->EditPreferences()->trigger();
    const auto sheets = rig.window->findChildren<wndPrefs*>();
    QCOMPARE(sheets.size(), 2);
    for (wndPrefs* sheet : sheets) {
        QVERIFY(!sheet->firstlaunch);
        QVERIFY(sheet->isVisible());
        sheet->close();
    }

    rig.window->AppleAboutVentaro()->trigger();
    QVERIFY(wndAbout::Current());
    wndAbout::Current()->close();
}

void TestWndMainLayout::documentation_data() {
    QTest::addColumn<bool>("present");
    QTest::newRow("guide beside the program is opened") << true;
    QTest::newRow("no guide: nothing happens") << false;
}

void TestWndMainLayout::documentation() {
    QFETCH(bool, present);
    MainWindowRig rig;
    const QString guide =
        QDir(rig.folders.Application()).filePath(QStringLiteral("Ventaro Instructions.pdf"));
    // An empty file is enough, since whether the guide is opened depends only on whether it
    // exists.
    if (present) {
        QFile file(guide);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    wndMain window;
    window.HelpDocumentation()->trigger();
    // The guide's path goes out with the "open:" prefix; with no guide there is no call and no
    // message.
    QCOMPARE(rig.desktop.calls,
             present ? QStringList{QStringLiteral("open:") + guide} : QStringList());
    QVERIFY(rig.dialogs.messages.isEmpty());
}

void TestWndMainLayout::helpWithoutProgram_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("guide"); // the target is the guide beside the program
    QTest::newRow("web site without a browser: says so") << "HelpVentaroontheWeb" << false;
    QTest::newRow("guide without a PDF viewer: says so") << "HelpDocumentation" << true;
}

void TestWndMainLayout::helpWithoutProgram() {
    QFETCH(QString, item);
    QFETCH(bool, guide);
    MainWindowRig rig;
    // With opens false every desktop request fails, yet it is still recorded once and gives a
    // single message naming the target.
    rig.desktop.opens = false;
    const QString target =
        guide ? QDir(rig.folders.Application()).filePath(QStringLiteral("Ventaro Instructions.pdf"))
              : Vendor::HomePage();
    if (guide) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    wndMain window;
    window.MenuItem(item)->trigger();
    QCOMPARE(rig.desktop.calls.size(), 1);
    QCOMPARE(rig.dialogs.messages,
             QStringList{"Could not open " + target + ": no program is set up to open it."});
}

QTEST_MAIN(TestWndMainLayout)
#include "tst_wndmain_layout.moc"
