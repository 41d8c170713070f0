// SPDX-License-Identifier: GPL-3.0-or-later
// The Preferences window as a real widget on the offscreen platform, over a real store and real
// files in a temporary folder, with a main window double that records what it is asked to do.
#include "FixedSerialPorts.h"
#include "tests/prefs/PrefsFixture.h"

#include "app/App.h"
#include "platform/TextNumbers.h"
#include "prefs/PrefsHost.h"
#include "prefs/SettingsCatalogue.h"
#include "ui/prefs/wndPrefs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// The main window as the Preferences window sees it: records each request in order.
class RecordingHost : public PrefsHost {
public:
    // Records the call and keeps the port index it was handed. saveStoresKindsAndWritesFile
    // chooses row 2 of the port popup and expects this field to hold 2, so the index is the popup
    // row, not a count from one.
    void Init(qint32 portIndex) override {
        calls << QStringLiteral("Init");
        port = portIndex;
    }
    // The window reads this before deciding whether to stop logging. Tests set `logging` before
    // Open, so the value is in place when Save or Set runs.
    bool LoggingOn() const override { return logging; }
    // Clears `logging` as well as recording the call, so a later LoggingOn inside the same window
    // reports off. setWhileLoggingStopsLoggingEvenWhenCancelled relies on this: only one
    // SelectLoggingOff is recorded across Set and Cancel.
    void SelectLoggingOff() override {
        calls << QStringLiteral("SelectLoggingOff");
        logging = false;
    }
    // Expected only on a first launch that is saved. In saveAndCancelTellTheMainWindow it comes
    // before Init.
    void ShowMainWindow() override { calls << QStringLiteral("ShowMainWindow"); }
    // Expected only when a first-launch window is cancelled or closed with Escape; no other call
    // goes with it.
    void QuitApplication() override { calls << QStringLiteral("QuitApplication"); }

    // Set by each test before Open. It starts false after init, because the host is reassigned
    // there.
    bool logging = false;
    // Every test compares the whole list, so both the order and the number of calls matter, not
    // only whether a call was made.
    QStringList calls;
    // -1 until the first Init, so a test can tell an Init that never happened from one made with
    // row 0.
    qint32 port = -1; // the port index handed with the last Init
};

// The ports the sheet lists when it opens. Row 1 (ttyUSB0) is what MakeValid selects; row 2
// (ttyUSB1) is what saveStoresKindsAndWritesFile expects stored as "SerialPortStr:".
const QStringList kPorts = {QStringLiteral("ttyS0"), QStringLiteral("ttyUSB0"),
                            QStringLiteral("ttyUSB1")};

// The texts are compared with the recorded messages as whole strings, so a change of wording in
// the window must be matched here.
const char* const kAdjustMessage = "Direction Adjustment value is not in the specified range";
const char* const kTopMessage = "Direction calibration top value is not in the specified range";
const char* const kBottomMessage =
    "Direction calibration bottom value is not in the specified range";
// Goes with the 1440-minute limit checked in saveChecks: 1440 passes, while 1440.5 and 1441 both
// give this message.
const char* const kIntervalMessage = "Interval can not be greater than 24hrs.";
// Shown when Save runs with no port row chosen and no follow address. noPortSelectedStoresNothing
// and followInsteadOfPort expect it alone.
const char* const kPortMessage =
    "Please select a valid Ventaro Multi Device Port or Cancel and Quit";

} // namespace

// Drives the Preferences window through real clicks and key presses. Each test opens a fresh
// window over a fresh store and temporary folders, then compares what the host double recorded,
// what the dialogs double showed and what the store and the preferences file hold.
class tst_wndPrefs : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this before each test function and before each of its data rows, so no row sees
    // the store, files, ports or host calls of another.
    void init();
    // Runs after each function or row, even one that failed, so a window left open does not
    // outlive its fixture.
    void cleanup();

    // QtTest pairs each `_data` slot with the slot of the same name without the suffix, and runs
    // that slot once per row added.
    void windowAndControls_data();
    void windowAndControls();
    void controlsWhenCreated();
    void initFillsControls_data();
    void initFillsControls();
    void unknownUnitLeavesNoSelectionAndStoresEmpty();
    void changingUnitChangesOnlyTheLabel();
    void smoothingArrows_data();
    void smoothingArrows();
    void rotorValueMask_data();
    void rotorValueMask();
    void rotorValueKeptUnlessEdited_data();
    void rotorValueKeptUnlessEdited();
    void rotorValueStoredAsTyped_data();
    void rotorValueStoredAsTyped();
    void incompleteRotorValueRefused_data();
    void incompleteRotorValueRefused();

    // The save checks: what Save refuses, the message it shows, what it resets, and what it stores
    // when every check passes.
    void saveChecks_data();
    void saveChecks();
    void bothCalibrationsOutOfRangeTakeTwoSaves();
    void noPortSelectedStoresNothing();
    void followInsteadOfPort_data();
    void followInsteadOfPort();
    void saveStoresKindsAndWritesFile();
    void saveCreatesMissingLogFile();
    void logPathThatCannotHoldAFileIsRefused_data();
    void logPathThatCannotHoldAFileIsRefused();
    void missingDocumentsFolderIsCreatedForTheLog_data();
    void missingDocumentsFolderIsCreatedForTheLog();
    void numericFieldsTakeOnlyTheirNumbers_data();
    void numericFieldsTakeOnlyTheirNumbers();
    void unwritablePreferencesFileIsReported();

    // The calls the window makes on the host for Save, Cancel, Return, Escape and Set, in their
    // order.
    void saveAndCancelTellTheMainWindow_data();
    void saveAndCancelTellTheMainWindow();
    void returnSavesEscapeCancels();
    void returnSavesWhereverTheFocusIs_data();
    void returnSavesWhereverTheFocusIs();
    void setChoosesLogFile_data();
    void setChoosesLogFile();
    void setWhileLoggingStopsLoggingEvenWhenCancelled();
    void setNeitherAsksToReplaceNorHidesOtherFiles();

private:
    // Opens a fresh window, filled from the store, as the main window does.
    wndPrefs* Open(bool firstLaunch = false);
    // Searches every descendant of the open window by object name. It returns null when no window
    // is open or no name matches, and prints the missing name so a failing test shows which
    // control was not found.
    template <class T> T* Child(const char* name) const {
        T* child = pWindow ? pWindow->findChild<T*>(QLatin1String(name)) : nullptr;
        if (!child)
            qWarning("no control %s", name);
        return child;
    }
    // Most fields are QLineEdit; the log path is a QPlainTextEdit and is looked up through Child
    // directly.
    QLineEdit* Field(const char* name) const { return Child<QLineEdit>(name); }
    // A real mouse click, so Save runs through the button's clicked signal as it would for a user,
    // not through a direct method call.
    void ClickSave() { QTest::mouseClick(Child<QPushButton>("pshSave"), Qt::LeftButton); }
    // Reads the store item and passes it through PrefsModule::ToText, so one QString comparison
    // serves whether the item is held as text, an integer or a Boolean.
    QString Stored(const char* key) const {
        return PrefsModule::ToText(PrefsModule::detail::GetPrefsItem(QLatin1String(key)));
    }
    // Fills every field that a check looks at with a passing value and picks a port.
    void MakeValid();

    // Holds the temporary folders, the dialogs double and the preferences path. It is created in
    // init and reset in cleanup, so each row starts with an empty folder tree.
    std::unique_ptr<PrefsFixture> pFixture;
    // The system's serial ports as the sheet finds them when it opens.
    FixedSerialPorts pPorts{kPorts};
    // Declared after pPorts, so it is constructed after the list it points to and destroyed before
    // it, as C++ builds members in declaration order and destroys them in reverse.
    platform::ScopedSerialPorts pScopedPorts{&pPorts};
    // A visible parent for the window, so its window modality has a shown window to apply to.
    std::unique_ptr<QWidget> pMainWindow;
    // Handed to the window by address. init reassigns it rather than replacing the object, so that
    // address stays the same across rows.
    RecordingHost pHost;
    // A QPointer becomes null when the window deletes itself on close.
    // QTRY_VERIFY(pWindow.isNull()) uses that to wait for a Save or Cancel to finish closing it.
    QPointer<wndPrefs> pWindow;
};

// Builds the per-row state in dependency order: fixture first, so its Documents folder exists
// before defaults that refer to it are installed.
void tst_wndPrefs::init() {
    pFixture = std::make_unique<PrefsFixture>();
    // Installs the default settings for the fixture's Documents folder. Tests lean on these
    // defaults passing every save check, and on RotorVal: being "2.5", which
    // incompleteRotorValueRefused expects to remain stored.
    SettingsCatalogue::InstallDefaults(pFixture->folders.Documents());
    // Undoes controlsWhenCreated's extra "ttyACM0", so later rows see exactly the three known
    // ports.
    pPorts.names = kPorts;
    TheApp().SerialPortList = kPorts;
    // -1 means no port is chosen. noPortSelectedStoresNothing expects it to stay -1 after a
    // refused Save.
    TheApp().SerialPortIndex = -1;
    // Assigning a default-built host clears calls, turns logging off and sets port back to -1, all
    // in one step.
    pHost = RecordingHost();
    pMainWindow = std::make_unique<QWidget>();
    // 585 by 265 for the parent window; the Preferences window itself is expected at 457 by 577.
    pMainWindow->resize(585, 265);
    pMainWindow->show();
}

void tst_wndPrefs::cleanup() {
    // The QPointer is null if the window already closed and deleted itself, and deleting a null
    // pointer does nothing, so this is harmless in both cases.
    delete pWindow; // the window deletes itself when closed; one left open goes here
    // The window goes before its parent and the fixture, so nothing it holds outlives the folders
    // and store it was built over.
    pMainWindow.reset();
    pFixture.reset();
    // The port list lives in the application object, which outlives every row, so it is emptied
    // here.
    TheApp().SerialPortList.clear();
}

// Same order of steps as the main window: construct with the host and parent, set firstlaunch,
// fill from the store with init, then show.
wndPrefs* tst_wndPrefs::Open(bool firstLaunch) {
    pWindow = new wndPrefs(&pHost, pMainWindow.get());
    // Set before init and open, so both see it. First-launch rows expect ShowMainWindow and
    // QuitApplication calls that other rows do not.
    pWindow->firstlaunch = firstLaunch;
    pWindow->init();
    pWindow->open();
    // Waits for the window to be mapped before clicks and key presses are sent to it. On timeout
    // it only warns, and the checks that follow then fail on their own terms.
    if (!QTest::qWaitForWindowExposed(pWindow))
        qWarning("preferences window not exposed");
    return pWindow;
}

// The installed defaults already pass every check, so choosing port row 1 (ttyUSB0) is all that is
// needed. unwritablePreferencesFileIsReported expects "ttyUSB0" stored as a result.
void tst_wndPrefs::MakeValid() {
    Child<QComboBox>("popPort")->setCurrentIndex(1);
}

// One row per control: its object name, class, caption, place in window coordinates and text size
// in pixels.
void tst_wndPrefs::windowAndControls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("place");
    // Text size in the window's unit (points of a 72-dpi screen, i.e. pixels); 0: the system's.
    QTest::addColumn<int>("textSize");

    // A plain table so the 37 rows read as one layout; it is turned into QtTest rows below.
    struct Row {
        const char* name;
        const char* kind;
        const char* caption;
        QRect place;
        int size;
    };
    // Places are measured from the window's top-left corner, even for controls inside GroupBox1.
    // For example, edtlogfile at 31,263 lies within the group box at 15,233 sized 422 by 148.
    const Row rows[] = {
        {"StaticText4", "QLabel", "Select Port:", {10, 21, 137, 20}, 12},
        {"popPort", "QComboBox", "", {155, 21, 250, 20}, 0},
        {"StaticText1", "QLabel", "Wind Speed Units:", {10, 53, 137, 20}, 12},
        {"popUnits", "QComboBox", "", {155, 53, 150, 20}, 0},
        {"StaticText3", "QLabel", "Alarm Speed:", {10, 86, 137, 20}, 12},
        {"edtAlarmSpeed", "QLineEdit", "", {155, 85, 60, 22}, 12},
        {"StaticText5", "QLabel", "MPH", {227, 86, 100, 20}, 12}, // the unit init selected
        {"StaticText8", "QLabel", "Rotor Value:", {10, 116, 137, 20}, 12},
        {"edtRotorVal", "QLineEdit", "", {155, 115, 60, 22}, 12},
        {"StaticText9", "QLabel", "Direction Smoothing:", {10, 147, 137, 20}, 12},
        {"edtDirSmoothVal", "QLineEdit", "", {155, 146, 60, 22}, 12},
        {"LittleArrows1", "QWidget", "", {222, 146, 13, 23}, 0},
        {"chkDirInvert", "QCheckBox", "Invert Direction", {251, 147, 186, 20}, 12},
        {"StaticText10", "QLabel", "Direction Adjustment:", {10, 178, 137, 20}, 12},
        {"edtDirAdjust", "QLineEdit", "", {155, 177, 60, 22}, 12},
        {"StaticText11", "QLabel", "Value Range: -179 to 179", {222, 178, 205, 20}, 12},
        {"StaticText12", "QLabel", "Dir. Cal. Bottom/Top:", {10, 208, 137, 20}, 12},
        {"edtDirMinVolt", "QLineEdit", "", {155, 208, 60, 22}, 12},
        {"edtDirMaxVolt", "QLineEdit", "", {222, 208, 60, 22}, 12},
        {"StaticText13", "QLabel", "Value Range: 50 to 972", {294, 208, 143, 20}, 12},
        {"GroupBox1", "QGroupBox", "Log file", {15, 233, 422, 148}, 0},
        {"edtlogfile", "QPlainTextEdit", "", {31, 263, 316, 29}, 10},
        {"pshSet", "QPushButton", "Set", {359, 267, 69, 20}, 12},
        {"StaticText2", "QLabel", "Log Averaging Method:", {31, 304, 143, 20}, 12},
        {"popAveMeth", "QComboBox", "", {182, 304, 180, 20}, 0},
        {"StaticText7", "QLabel", "Log Interval(Min.):", {47, 343, 127, 20}, 12},
        {"edtLogInterval", "QLineEdit", "", {182, 343, 80, 22}, 12},
        {"chkAutoLogStart", "QCheckBox", "Auto Log Start", {297, 344, 120, 20}, 12},
        {"chkPostInternet", "QCheckBox", "Log to Internet", {31, 400, 260, 20}, 12},
        {"StaticText15", "QLabel", "URL:", {15, 432, 40, 20}, 12},
        {"edtUrl", "QLineEdit", "", {58, 433, 379, 22}, 10},
        {"StaticText14", "QLabel", "Live Display Interval:", {15, 467, 132, 20}, 12},
        {"popLiveDisplayInterval", "QComboBox", "", {159, 465, 80, 20}, 0},
        {"StaticText16", "QLabel", "URL:", {15, 496, 40, 20}, 12},
        {"edtLiveDisplayURL", "QLineEdit", "", {58, 497, 379, 22}, 10},
        {"pshCancel", "QPushButton", "Cancel", {287, 537, 69, 20}, 12},
        {"pshSave", "QPushButton", "Save", {368, 537, 69, 20}, 12},
    };
    // The control's name is the row tag, so a failing row names the control that is out of place.
    for (const Row& row : rows)
        QTest::newRow(row.name) << QString::fromLatin1(row.name) << QString::fromLatin1(row.kind)
                                << QString::fromLatin1(row.caption) << row.place << row.size;
}

// Every row also checks the window itself: its title, a fixed size (minimum equal to maximum, so
// it cannot be resized) and window modality.
void tst_wndPrefs::windowAndControls() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, caption);
    QFETCH(QRect, place);
    QFETCH(int, textSize);

    Open();
    QCOMPARE(pWindow->windowTitle(), QStringLiteral("Ventaro Preferences"));
    QCOMPARE(pWindow->size(), QSize(457, 577));
    QCOMPARE(pWindow->minimumSize(), pWindow->maximumSize());
    QCOMPARE(pWindow->windowModality(), Qt::WindowModal);

    auto* control = pWindow->findChild<QWidget*>(name);
    QVERIFY2(control, qPrintable(name));
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);
    // mapTo gives the control's top-left corner in window coordinates through any number of
    // parents. The rectangle is compared with the row's place exactly, to the pixel.
    QCOMPARE(QRect(control->mapTo(pWindow, QPoint(0, 0)), control->size()), place);
    if (auto* label = qobject_cast<QLabel*>(control)) {
        QCOMPARE(label->text(), caption);
        // Only the three labels that sit to the right of a field (the unit and the two range
        // hints) are left-aligned. Every other label is right-aligned against its field, and only
        // the two range hints are italic.
        const bool leftAligned = name == QLatin1String("StaticText5") ||
                                 name == QLatin1String("StaticText11") ||
                                 name == QLatin1String("StaticText13");
        QCOMPARE(bool(label->alignment() & Qt::AlignLeft), leftAligned);
        QCOMPARE(bool(label->alignment() & Qt::AlignRight), !leftAligned);
        QCOMPARE(label->font().italic(),
                 name == QLatin1String("StaticText11") || name == QLatin1String("StaticText13"));
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        QCOMPARE(button->text(), caption);
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        QCOMPARE(group->title(), caption);
    }
    // A size of 0 means the control keeps the window's font. Both sizes are compared because a
    // font set in pixels reports -1 as its point size, and the reverse for one set in points.
    if (textSize > 0) {
        QCOMPARE(control->font().pixelSize(), textSize);
    } else {
        QCOMPARE(control->font().pixelSize(), pWindow->font().pixelSize());
        QCOMPARE(control->font().pointSizeF(), pWindow->font().pointSizeF());
    }
    // The two arrows lie inside their control, where they can be seen and clicked.
    const auto arrows = control->findChildren<QToolButton*>();
    QCOMPARE(arrows.size(), name == QLatin1String("LittleArrows1") ? 2 : 0);
    for (auto* arrow : arrows) {
        QVERIFY(control->rect().contains(arrow->geometry()));
        QVERIFY(arrow->isVisible());
    }
}

// Checks the state that construction alone gives, before init reads the store: no unit selected,
// the unit label still reads "Label:", and the popups are already filled.
void tst_wndPrefs::controlsWhenCreated() {
    // Before init: what the controls hold when the window is created.
    pWindow = new wndPrefs(&pHost, pMainWindow.get());
    auto* units = Child<QComboBox>("popUnits");
    QCOMPARE(units->currentIndex(), -1);
    QCOMPARE(units->count(), 4);
    QCOMPARE(units->itemText(0), QStringLiteral("MPH"));
    QCOMPARE(units->itemText(1), QStringLiteral("KPH"));
    QCOMPARE(units->itemText(2), QStringLiteral("M/S"));
    QCOMPARE(units->itemText(3), QStringLiteral("Knots"));
    QCOMPARE(Child<QLabel>("StaticText5")->text(), QStringLiteral("Label:"));

    auto* port = Child<QComboBox>("popPort");
    // The popup is filled at construction from the installed port list, in the list's order.
    QCOMPARE(port->count(), kPorts.size());
    for (int row = 0; row < kPorts.size(); ++row)
        QCOMPARE(port->itemText(row), kPorts.at(row));
    // Frees the first window before a second is built over a changed port list; the QPointer
    // becomes null here.
    delete pWindow;

    // A board plugged in since the program started is in the list the next time it opens.
    pPorts.names = kPorts + QStringList{QStringLiteral("ttyACM0")};
    pWindow = new wndPrefs(&pHost, pMainWindow.get());
    QCOMPARE(Child<QComboBox>("popPort")->count(), kPorts.size() + 1);
    QCOMPARE(Child<QComboBox>("popPort")->itemText(kPorts.size()), QStringLiteral("ttyACM0"));
    QCOMPARE(TheApp().SerialPortList, pPorts.names);

    auto* methods = Child<QComboBox>("popAveMeth");
    const QStringList names = {"Arithmetic Mean",        "Truncated Mean(3%)",
                               "Truncated Mean(5%)",     "Truncated Mean(10%)",
                               "Root Mean Squared(RMS)", "Root Mean Cubed(RMC)"};
    QCOMPARE(methods->count(), names.size());
    for (int row = 0; row < names.size(); ++row)
        QCOMPARE(methods->itemText(row), names.at(row));
    // The averaging method starts on row 0 even before init, unlike the units popup, which starts
    // with no row.
    QCOMPARE(methods->currentIndex(), 0);

    auto* live = Child<QComboBox>("popLiveDisplayInterval");
    // Five live display intervals, with "Off" shown first and "10" last. initFillsControls maps
    // the stored "5" to row 3.
    QCOMPARE(live->count(), 5);
    QCOMPARE(live->currentText(), QStringLiteral("Off"));
    QCOMPARE(live->itemText(4), QStringLiteral("10"));

    // Digits and a point as typed, with no mask to add blanks or a point of its own.
    QVERIFY(Field("edtRotorVal")->inputMask().isEmpty());
    QVERIFY(Field("edtRotorVal")->validator());
    // Both fields are disabled: the smoothing value changes only through the arrows, and the log
    // path only through Set.
    QVERIFY(!Field("edtDirSmoothVal")->isEnabled());
    QVERIFY(!Child<QPlainTextEdit>("edtlogfile")->isEnabled());
    // Neither the arrow widget nor its buttons take focus, so clicking them leaves the focus where
    // it was, which smoothingArrows checks.
    QCOMPARE(Child<QWidget>("LittleArrows1")->focusPolicy(), Qt::NoFocus);
    for (auto* arrow : Child<QWidget>("LittleArrows1")->findChildren<QToolButton*>())
        QCOMPARE(arrow->focusPolicy(), Qt::NoFocus);
    // Save is the default button, so Return or Enter triggers it. returnSavesWhereverTheFocusIs
    // checks this even when Cancel has the focus.
    QVERIFY(Child<QPushButton>("pshSave")->isDefault());
    QVERIFY(!Child<QPushButton>("pshCancel")->isDefault());
    // The window deletes itself when closed, which is what makes pWindow null after Save or
    // Cancel.
    QVERIFY(pWindow->testAttribute(Qt::WA_DeleteOnClose));
}

// Keys are written exactly as the store names them. Most end in a colon, but "DirInvert",
// "MinVoltCal" and "MaxVoltCal" do not.
void tst_wndPrefs::initFillsControls_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("control");
    // The expected value depends on the widget type: a popup row index, a check state, or the text
    // of a field or of the log path area.
    QTest::addColumn<QVariant>("shown"); // popup: current index; check box: bool; field: text

    // Units and ports are matched without regard to case: "kph" selects row 1 (KPH), and "TTYUSB1"
    // selects row 2 of kPorts.
    QTest::newRow("unit matched ignoring case")
        << "Units:" << QVariant("kph") << "popUnits" << QVariant(1);
    QTest::newRow("default unit") << "Units:" << QVariant("MPH") << "popUnits" << QVariant(0);
    QTest::newRow("port matched ignoring case")
        << "SerialPortStr:" << QVariant("TTYUSB1") << "popPort" << QVariant(2);
    // A stored port that is not in the list, or an empty one, leaves no row selected (-1), so Save
    // then asks for a port.
    QTest::newRow("port not present: none selected")
        << "SerialPortStr:" << QVariant("ttyACM0") << "popPort" << QVariant(-1);
    QTest::newRow("empty port: none selected")
        << "SerialPortStr:" << QVariant("") << "popPort" << QVariant(-1);
    QTest::newRow("live interval 5")
        << "LiveDisplayInterval:" << QVariant("5") << "popLiveDisplayInterval" << QVariant(3);
    QTest::newRow("live interval OFF matched ignoring case")
        << "LiveDisplayInterval:" << QVariant("OFF") << "popLiveDisplayInterval" << QVariant(0);
    // An interval not in the list, such as "7", leaves "Off" (row 0) shown rather than clearing
    // the selection.
    QTest::newRow("live interval unknown keeps Off")
        << "LiveDisplayInterval:" << QVariant("7") << "popLiveDisplayInterval" << QVariant(0);
    // The method may be stored as text from the file or as an integer. "6" (above the six rows, 0
    // to 5) and "-1" both show row 0.
    QTest::newRow("method as text from the file")
        << "AveMethod:" << QVariant("3") << "popAveMeth" << QVariant(3);
    QTest::newRow("method as integer")
        << "AveMethod:" << QVariant(qint32(5)) << "popAveMeth" << QVariant(5);
    QTest::newRow("method above range shows the first")
        << "AveMethod:" << QVariant("6") << "popAveMeth" << QVariant(0);
    QTest::newRow("method below range shows the first")
        << "AveMethod:" << QVariant("-1") << "popAveMeth" << QVariant(0);
    // Check boxes accept both the file's "True"/"False" text and a QVariant Boolean.
    QTest::newRow("post internet as text True")
        << "PostInternet:" << QVariant("True") << "chkPostInternet" << QVariant(true);
    QTest::newRow("invert as Boolean")
        << "DirInvert" << QVariant(true) << "chkDirInvert" << QVariant(true);
    QTest::newRow("auto log start False")
        << "AutoLogStart:" << QVariant("False") << "chkAutoLogStart" << QVariant(false);
    QTest::newRow("log file path") << "WindDataFilePath:" << QVariant("/data/wind log.csv")
                                   << "edtlogfile" << QVariant("/data/wind log.csv");
    QTest::newRow("log interval with fraction")
        << "LogInterval:" << QVariant("0.5") << "edtLogInterval" << QVariant("0.5");
    QTest::newRow("alarm speed") << "AlarmSpeed:" << QVariant("25.5") << "edtAlarmSpeed"
                                 << QVariant("25.5");
    QTest::newRow("rotor value") << "RotorVal:" << QVariant("3.1") << "edtRotorVal"
                                 << QVariant("3.1");
    QTest::newRow("smoothing") << "DirSmoothVal:" << QVariant("9") << "edtDirSmoothVal"
                               << QVariant("9");
    QTest::newRow("adjustment") << "DirAdjustVal:" << QVariant("-20") << "edtDirAdjust"
                                << QVariant("-20");
    QTest::newRow("bottom") << "MinVoltCal" << QVariant("60") << "edtDirMinVolt" << QVariant("60");
    QTest::newRow("top") << "MaxVoltCal" << QVariant("900") << "edtDirMaxVolt" << QVariant("900");
    QTest::newRow("url") << "Url:" << QVariant("http://example.test/a?b=1") << "edtUrl"
                         << QVariant("http://example.test/a?b=1");
    QTest::newRow("live url") << "LiveDisplayURL:" << QVariant("http://example.test/live")
                              << "edtLiveDisplayURL" << QVariant("http://example.test/live");
}

// Writes the one key under test, opens the window, and reads back the control through whichever
// widget type it turns out to be.
void tst_wndPrefs::initFillsControls() {
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QString, control);
    QFETCH(QVariant, shown);

    PrefsModule::detail::SetPrefsItem(key, stored);
    Open();
    QWidget* widget = pWindow->findChild<QWidget*>(control);
    QVERIFY(widget);
    // The last branch covers the QLineEdit fields, which are the only controls named in the rows
    // that are none of the other three types.
    if (auto* popup = qobject_cast<QComboBox*>(widget))
        QCOMPARE(popup->currentIndex(), shown.toInt());
    else if (auto* check = qobject_cast<QCheckBox*>(widget))
        QCOMPARE(check->isChecked(), shown.toBool());
    else if (auto* area = qobject_cast<QPlainTextEdit*>(widget))
        QCOMPARE(area->toPlainText(), shown.toString());
    else
        QCOMPARE(qobject_cast<QLineEdit*>(widget)->text(), shown.toString());
    // Filling the controls never shows a message, even for unknown or out-of-range stored values.
    QCOMPARE(pFixture->dialogs.messages, QStringList());
}

// "Furlongs" matches no unit, so no row is selected and the label keeps its "Label:" text. Saving
// then stores an empty QString, with no message.
void tst_wndPrefs::unknownUnitLeavesNoSelectionAndStoresEmpty() {
    PrefsModule::detail::SetPrefsItem(QStringLiteral("Units:"), QStringLiteral("Furlongs"));
    Open();
    QCOMPARE(Child<QComboBox>("popUnits")->currentIndex(), -1);
    QCOMPARE(Child<QLabel>("StaticText5")->text(), QStringLiteral("Label:"));
    MakeValid();
    ClickSave();
    QCOMPARE(pFixture->dialogs.messages, QStringList());
    QCOMPARE(PrefsModule::detail::GetPrefsItem(QStringLiteral("Units:")), QVariant(QString()));
}

// Switching from MPH to M/S changes only the unit label. The alarm speed "40" is kept as typed,
// not converted.
void tst_wndPrefs::changingUnitChangesOnlyTheLabel() {
    Open();
    QCOMPARE(Child<QLabel>("StaticText5")->text(), QStringLiteral("MPH")); // set by init
    Field("edtAlarmSpeed")->setText(QStringLiteral("40"));
    Child<QComboBox>("popUnits")->setCurrentIndex(2);
    QCOMPARE(Child<QLabel>("StaticText5")->text(), QStringLiteral("M/S"));
    QCOMPARE(Field("edtAlarmSpeed")->text(), QStringLiteral("40"));
}

// The rows trace the rule: Up adds 2 only while the whole part is below 15, and Down subtracts 2
// only while it is above 5. So 14 goes up to 16, 6 goes down to 4, and 15 up, 16 up and 5 down
// stay. "13.9" reads as 13 and goes up to 15. "abc" reads as 0, so Up gives 2, while Down leaves
// the text unchanged.
void tst_wndPrefs::smoothingArrows_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("arrow");
    QTest::addColumn<QString>("after");

    QTest::newRow("up from 15 stays") << "15"
                                      << "Up"
                                      << "15";
    QTest::newRow("down from 15 gives 13") << "15"
                                           << "Down"
                                           << "13";
    QTest::newRow("down from 5 stays") << "5"
                                       << "Down"
                                       << "5";
    QTest::newRow("up from 5 gives 7") << "5"
                                       << "Up"
                                       << "7";
    QTest::newRow("up from even 14 gives 16") << "14"
                                              << "Up"
                                              << "16";
    QTest::newRow("down from even 6 gives 4") << "6"
                                              << "Down"
                                              << "4";
    QTest::newRow("up from 16 stays") << "16"
                                      << "Up"
                                      << "16";
    QTest::newRow("fraction dropped: up from 13.9 gives 15") << "13.9"
                                                             << "Up"
                                                             << "15";
    QTest::newRow("text reads as 0: up gives 2") << "abc"
                                                 << "Up"
                                                 << "2";
    QTest::newRow("text reads as 0: down stays") << "abc"
                                                 << "Down"
                                                 << "abc";
}

// The value is stored before Open so init places it in the disabled field, and the arrows are then
// the only way to change it.
void tst_wndPrefs::smoothingArrows() {
    QFETCH(QString, start);
    QFETCH(QString, arrow);
    QFETCH(QString, after);

    PrefsModule::detail::SetPrefsItem(QStringLiteral("DirSmoothVal:"), start);
    Open();
    QWidget* focused = QApplication::focusWidget();
    // The buttons are found by the arrow widget's name followed by "Up" or "Down".
    auto* button = pWindow->findChild<QToolButton*>(QStringLiteral("LittleArrows1") + arrow);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(Field("edtDirSmoothVal")->text(), after);
    QCOMPARE(QApplication::focusWidget(), focused); // the arrows take no focus
}

// Typing into the emptied field: digits and one point are accepted, letters are not, so "a.b"
// leaves only ".".
void tst_wndPrefs::rotorValueMask_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");

    QTest::newRow("digit point digit") << "3.7"
                                       << "3.7";
    QTest::newRow("letters refused") << "a.b"
                                     << ".";
    QTest::newRow("whole number as typed, no point added") << "42"
                                                           << "42";
    // "1234" can be typed, yet incompleteRotorValueRefused shows that Save refuses it. The
    // validator lets intermediate text through, and Save makes the final check.
    QTest::newRow("four digits stay as typed, none moved past a point") << "1234"
                                                                        << "1234";
    QTest::newRow("decimals without a leading digit") << ".5"
                                                      << ".5";
    QTest::newRow("two decimals kept") << "2.25"
                                       << "2.25";
    QTest::newRow("tens with a decimal") << "12.5"
                                         << "12.5";
}

// The field is selected and deleted, then the cursor is put at the start, so the keys build the
// text from empty without meeting any stored characters.
void tst_wndPrefs::rotorValueMask() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);

    Open();
    QLineEdit* rotor = Field("edtRotorVal");
    rotor->setFocus();
    rotor->selectAll();
    QTest::keyClick(rotor, Qt::Key_Delete);
    rotor->home(false);
    QTest::keyClicks(rotor, typed);
    QCOMPARE(rotor->text(), shown);
}

// Stored values that typing could not produce, such as "2.5e0", "12345" or "2.236936", must still
// show and save unchanged when the field is left alone.
void tst_wndPrefs::rotorValueKeptUnlessEdited_data() {
    QTest::addColumn<QString>("stored");

    QTest::newRow("whole tens") << "10";
    QTest::newRow("tens with a decimal") << "12.5";
    QTest::newRow("two decimals") << "2.25";
    QTest::newRow("default") << "2.5";
    QTest::newRow("whole number") << "3";
    QTest::newRow("decimals without a leading digit") << ".5";
    QTest::newRow("more decimals than the field takes") << "2.236936";
    QTest::newRow("more digits than the field takes") << "12345";
    QTest::newRow("hand-written exponent") << "2.5e0";
}

void tst_wndPrefs::rotorValueKeptUnlessEdited() {
    QFETCH(QString, stored);

    PrefsModule::detail::SetPrefsItem(QStringLiteral("RotorVal:"), stored);
    Open();
    QLineEdit* rotor = Field("edtRotorVal");
    // What the field shows is the stored value as written: no blanks, no point added, no digit
    // moved.
    QCOMPARE(rotor->displayText(), stored);
    // Both are compared: with no mask or echo mode, what is displayed and what is read back must
    // be the same text.
    QCOMPARE(rotor->text(), stored);

    // Saving after changing something else keeps the stored text as it was.
    MakeValid();
    Field("edtAlarmSpeed")->setText(QStringLiteral("40"));
    ClickSave();
    QCOMPARE(pFixture->dialogs.messages, QStringList());
    QCOMPARE(Stored("RotorVal:"), stored);
    QCOMPARE(Stored("AlarmSpeed:"), QStringLiteral("40"));
}

// Rows that Save accepts after typing into the emptied field. "123.4567" shows the limit of three
// whole digits and four decimals.
void tst_wndPrefs::rotorValueStoredAsTyped_data() {
    QTest::addColumn<QString>("typed"); // after clearing the field

    QTest::newRow("whole number") << "3";
    QTest::newRow("decimals without a leading digit") << ".5";
    QTest::newRow("digit point digit") << "3.7";
    QTest::newRow("the most the field holds") << "123.4567";
}

void tst_wndPrefs::rotorValueStoredAsTyped() {
    QFETCH(QString, typed);

    Open();
    MakeValid();
    QLineEdit* rotor = Field("edtRotorVal");
    rotor->setFocus();
    rotor->selectAll();
    QTest::keyClick(rotor, Qt::Key_Delete);
    QTest::keyClicks(rotor, typed);
    ClickSave();
    QCOMPARE(pFixture->dialogs.messages, QStringList());
    QCOMPARE(Stored("RotorVal:"), typed);
}

void tst_wndPrefs::incompleteRotorValueRefused_data() {
    QTest::addColumn<QString>("typed"); // after clearing the field

    // An empty field and a lone point are refused, as are one digit too many on either side of the
    // point ("1234", "2.12345").
    QTest::newRow("cleared") << "";
    QTest::newRow("point only") << ".";
    QTest::newRow("four whole digits: more than the field holds") << "1234";
    QTest::newRow("five decimals: more than the field holds") << "2.12345";
}

void tst_wndPrefs::incompleteRotorValueRefused() {
    QFETCH(QString, typed);

    Open();
    MakeValid();
    QLineEdit* rotor = Field("edtRotorVal");
    rotor->setFocus();
    rotor->selectAll();
    QTest::keyClick(rotor, Qt::Key_Delete);
    rotor->home(false);
    QTest::keyClicks(rotor, typed);
    ClickSave();
    // A refused rotor value gives exactly this one message and leaves the store's default "2.5".
    // It also leaves the window open, the host uncalled and no preferences file written.
    QCOMPARE(pFixture->dialogs.messages, QStringList{wndPrefs::IncompleteRotorMessage()});
    QCOMPARE(Stored("RotorVal:"), QStringLiteral("2.5"));
    QVERIFY(pWindow->isVisible());
    QCOMPARE(pHost.calls, QStringList());
    QVERIFY(!QFile::exists(pFixture->PrefsPath()));
}

// For a refused row, fieldAfter is the value Save puts back into the field: 0 for the adjustment,
// 972 for the top, 50 for the bottom and 1 for the interval. For a passing row it is the text as
// typed.
void tst_wndPrefs::saveChecks_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message"); // empty: the save passes
    QTest::addColumn<QString>("fieldAfter");
    QTest::addColumn<QString>("key");

    const QString none;
    // Adjustment: 180 and -180 are refused, while -179, 179, 179.9 and -179.9 pass and are stored
    // as typed. Text such as "east" reads as 0 and passes.
    QTest::newRow("adjustment 180 refused") << "edtDirAdjust"
                                            << "180" << kAdjustMessage << "0"
                                            << "DirAdjustVal:";
    QTest::newRow("adjustment -180 refused") << "edtDirAdjust"
                                             << "-180" << kAdjustMessage << "0"
                                             << "DirAdjustVal:";
    QTest::newRow("adjustment -179 passes") << "edtDirAdjust"
                                            << "-179" << none << "-179"
                                            << "DirAdjustVal:";
    QTest::newRow("adjustment 179 passes") << "edtDirAdjust"
                                           << "179" << none << "179"
                                           << "DirAdjustVal:";
    QTest::newRow("adjustment 179.9 passes, stored as typed") << "edtDirAdjust"
                                                              << "179.9" << none << "179.9"
                                                              << "DirAdjustVal:";
    QTest::newRow("adjustment -179.9 passes") << "edtDirAdjust"
                                              << "-179.9" << none << "-179.9"
                                              << "DirAdjustVal:";
    QTest::newRow("adjustment text reads as 0 and passes") << "edtDirAdjust"
                                                           << "east" << none << "east"
                                                           << "DirAdjustVal:";
    // Both calibration values must lie within 50 to 972. 972.9 still passes, 973 and 49 are
    // refused, and a bottom above the top is accepted, since neither check compares the two.
    QTest::newRow("top 973 refused") << "edtDirMaxVolt"
                                     << "973" << kTopMessage << "972"
                                     << "MaxVoltCal";
    QTest::newRow("top 49 refused") << "edtDirMaxVolt"
                                    << "49" << kTopMessage << "972"
                                    << "MaxVoltCal";
    QTest::newRow("top 50 passes") << "edtDirMaxVolt"
                                   << "50" << none << "50"
                                   << "MaxVoltCal";
    QTest::newRow("top 972.9 passes") << "edtDirMaxVolt"
                                      << "972.9" << none << "972.9"
                                      << "MaxVoltCal";
    QTest::newRow("bottom 49 refused") << "edtDirMinVolt"
                                       << "49" << kBottomMessage << "50"
                                       << "MinVoltCal";
    QTest::newRow("bottom 973 refused") << "edtDirMinVolt"
                                        << "973" << kBottomMessage << "50"
                                        << "MinVoltCal";
    QTest::newRow("bottom above top passes") << "edtDirMinVolt"
                                             << "960" << none << "960"
                                             << "MinVoltCal";
    // Interval: 1440 passes, while 1440.5 and 1441 are refused. 0, negatives and text pass and are
    // stored as typed.
    QTest::newRow("interval 1440 passes") << "edtLogInterval"
                                          << "1440" << none << "1440"
                                          << "LogInterval:";
    QTest::newRow("interval 1441 refused") << "edtLogInterval"
                                           << "1441" << kIntervalMessage << "1"
                                           << "LogInterval:";
    QTest::newRow("interval 1440.5 refused") << "edtLogInterval"
                                             << "1440.5" << kIntervalMessage << "1"
                                             << "LogInterval:";
    QTest::newRow("interval abc passes, stored as typed") << "edtLogInterval"
                                                          << "abc" << none << "abc"
                                                          << "LogInterval:";
    QTest::newRow("interval 0 passes") << "edtLogInterval"
                                       << "0" << none << "0"
                                       << "LogInterval:";
    QTest::newRow("interval negative passes") << "edtLogInterval"
                                              << "-5" << none << "-5"
                                              << "LogInterval:";
    QTest::newRow("alarm speed stored as typed") << "edtAlarmSpeed"
                                                 << "25.5 mph" << none << "25.5 mph"
                                                 << "AlarmSpeed:";
    QTest::newRow("address stored as typed") << "edtUrl"
                                             << "not an address" << none << "not an address"
                                             << "Url:";
}

// Each row edits one field plus the internet check box, so that a refused Save is shown to store
// nothing at all, not only the field in error.
void tst_wndPrefs::saveChecks() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, fieldAfter);
    QFETCH(QString, key);

    Open();
    MakeValid();
    // PostInternet: starts false. It becomes true only when the whole Save passes, so it tells an
    // all-or-nothing Save from a partial one.
    Child<QCheckBox>("chkPostInternet")->setChecked(true); // a second edit, to see it not stored
    QLineEdit* edit = pWindow->findChild<QLineEdit*>(field);
    QVERIFY(edit);
    // Read before the edit, so a refused Save can be shown to leave the key as it was.
    const QString storedBefore = PrefsModule::detail::GetText(key);
    edit->setText(typed);
    ClickSave();

    QCOMPARE(edit->text(), fieldAfter);
    if (message.isEmpty()) {
        QCOMPARE(pFixture->dialogs.messages, QStringList());
        QCOMPARE(PrefsModule::detail::GetPrefsItem(key), QVariant(typed));
        QCOMPARE(PrefsModule::detail::GetPrefsItem(QStringLiteral("PostInternet:")),
                 QVariant(true));
        QVERIFY(QFile::exists(pFixture->PrefsPath()));
        // A passing Save on a normal launch with logging off makes exactly one host call, Init,
        // and the window then closes and deletes itself.
        QCOMPARE(pHost.calls, QStringList{QStringLiteral("Init")});
        QTRY_VERIFY(pWindow.isNull()); // closed and deleted
    } else {
        // A refused Save shows one message, writes no file, makes no host call and leaves the
        // window open for another try.
        QCOMPARE(pFixture->dialogs.messages, QStringList{message});
        QCOMPARE(PrefsModule::detail::GetText(key), storedBefore);
        QCOMPARE(PrefsModule::detail::GetPrefsItem(QStringLiteral("PostInternet:")),
                 QVariant(false));
        QVERIFY(!QFile::exists(pFixture->PrefsPath()));
        QCOMPARE(pHost.calls, QStringList());
        QVERIFY(pWindow->isVisible());
    }
}

// Each Save reports only the first failing check, top before bottom. The first Save resets the top
// to 972 and leaves the bottom at 10, the second resets the bottom to 50, and the third stores 972
// and 50 with no new message.
void tst_wndPrefs::bothCalibrationsOutOfRangeTakeTwoSaves() {
    Open();
    MakeValid();
    Field("edtDirMaxVolt")->setText(QStringLiteral("1000"));
    Field("edtDirMinVolt")->setText(QStringLiteral("10"));

    ClickSave();
    QCOMPARE(pFixture->dialogs.messages, QStringList{kTopMessage});
    QCOMPARE(Field("edtDirMaxVolt")->text(), QStringLiteral("972"));
    QCOMPARE(Field("edtDirMinVolt")->text(), QStringLiteral("10"));

    ClickSave();
    QCOMPARE(pFixture->dialogs.messages, (QStringList{kTopMessage, kBottomMessage}));
    QCOMPARE(Field("edtDirMinVolt")->text(), QStringLiteral("50"));
    QVERIFY(pWindow->isVisible());

    ClickSave();
    QCOMPARE(pFixture->dialogs.messages.size(), 2);
    QCOMPARE(Stored("MaxVoltCal"), QStringLiteral("972"));
    QCOMPARE(Stored("MinVoltCal"), QStringLiteral("50"));
}

// With no port row chosen, Save changes nothing: the store snapshot, the port index (-1) and the
// file are untouched. The fields keep their edits, so the user can pick a port and save again.
void tst_wndPrefs::noPortSelectedStoresNothing() {
    Open();
    QCOMPARE(Child<QComboBox>("popPort")->currentIndex(), -1);
    Field("edtAlarmSpeed")->setText(QStringLiteral("42"));
    Field("edtLogInterval")->setText(QStringLiteral("10"));
    Child<QComboBox>("popUnits")->setCurrentIndex(3);
    const QStringList before = PrefsFixture::Snapshot();

    ClickSave();
    QCOMPARE(pFixture->dialogs.messages, QStringList{kPortMessage});
    QCOMPARE(PrefsFixture::Snapshot(), before);
    QCOMPARE(TheApp().SerialPortIndex, -1);
    QVERIFY(!QFile::exists(pFixture->PrefsPath()));
    QCOMPARE(pHost.calls, QStringList());
    QVERIFY(pWindow->isVisible());
    QCOMPARE(Field("edtAlarmSpeed")->text(), QStringLiteral("42"));
    QCOMPARE(Field("edtLogInterval")->text(), QStringLiteral("10"));
    QCOMPARE(Child<QComboBox>("popUnits")->currentText(), QStringLiteral("Knots"));
}

void tst_wndPrefs::followInsteadOfPort_data() {
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("message"); // empty: saved

    const QString page = QStringLiteral("http://mast.local:8470/?token=abc");
    QTest::newRow("an address and no port: saved") << -1 << page << QString();
    QTest::newRow("an address beside a port: saved") << 1 << page << QString();
    QTest::newRow("not a web address: refused")
        << -1 << QStringLiteral("mast.local")
        << QStringLiteral("This station cannot be followed: it is not a web address "
                          "(http://host:8470/?token=...).");
    QTest::newRow("another kind of address: refused")
        << 1 << QStringLiteral("ftp://mast.local/")
        << QStringLiteral("This station cannot be followed: only http:// and https:// "
                          "addresses can be followed.");
    QTest::newRow("neither: the port's message") << -1 << QString() << QString(kPortMessage);
}

// FollowAddress lives on the application object, so it is cleared before the row and again after,
// leaving no address to the next row.
void tst_wndPrefs::followInsteadOfPort() {
    QFETCH(int, port);
    QFETCH(QString, address);
    QFETCH(QString, message);
    TheApp().FollowAddress.clear();
    Open();
    // Row -1 clears any selection, which is how a row sets up "no port".
    Child<QComboBox>("popPort")->setCurrentIndex(port);
    Field("edtFollowUrl")->setText(address);
    ClickSave();
    if (!message.isEmpty()) {
        QCOMPARE(pFixture->dialogs.messages, QStringList{message});
        QVERIFY(!QFile::exists(pFixture->PrefsPath()));
        QCOMPARE(pHost.calls, QStringList());
        return;
    }
    QCOMPARE(pFixture->dialogs.messages, QStringList());
    QCOMPARE(pHost.calls, QStringList{QStringLiteral("Init")});
    QCOMPARE(Stored("FollowUrl:"), address);
    QCOMPARE(TheApp().FollowAddress, address);
    // The file holds one key and value per line, separated by a tab, as
    // saveStoresKindsAndWritesFile also shows.
    QVERIFY(pFixture->ReadFile().contains("FollowUrl:\t" + address.toUtf8()));
    TheApp().FollowAddress.clear();
}

// Checks the type each item is stored as, not only its value: check boxes as Boolean, the method
// row as an Int, and popup texts and fields as QString. The file is then reloaded to confirm it
// reads back the same.
void tst_wndPrefs::saveStoresKindsAndWritesFile() {
    Open();
    Child<QComboBox>("popPort")->setCurrentIndex(2);
    Child<QComboBox>("popUnits")->setCurrentIndex(1);
    Child<QCheckBox>("chkPostInternet")->setChecked(true);
    Child<QCheckBox>("chkDirInvert")->setChecked(false);
    Child<QCheckBox>("chkAutoLogStart")->setChecked(true);
    Child<QComboBox>("popAveMeth")->setCurrentIndex(4);
    // Row 2 of the live interval popup is expected to store "3", the popup's text for that row,
    // not the row index.
    Child<QComboBox>("popLiveDisplayInterval")->setCurrentIndex(2);
    Field("edtRotorVal")->setText(QStringLiteral("3.0"));
    const QString log = QDir(pFixture->folders.Documents()).filePath(QStringLiteral("Gusts.csv"));
    Child<QPlainTextEdit>("edtlogfile")->setPlainText(log);
    ClickSave();
    QCOMPARE(pFixture->dialogs.messages, QStringList());

    using PrefsModule::detail::GetPrefsItem;
    QCOMPARE(GetPrefsItem(QStringLiteral("PostInternet:")), QVariant(true));
    QCOMPARE(GetPrefsItem(QStringLiteral("DirInvert")), QVariant(false));
    QCOMPARE(GetPrefsItem(QStringLiteral("AutoLogStart:")), QVariant(true));
    QCOMPARE(GetPrefsItem(QStringLiteral("AveMethod:")), QVariant(qint32(4)));
    // Compared separately because QVariant's equality can convert between types; typeId pins the
    // item to a real integer.
    QCOMPARE(GetPrefsItem(QStringLiteral("AveMethod:")).typeId(), QMetaType::Int);
    QCOMPARE(GetPrefsItem(QStringLiteral("SerialPortStr:")), QVariant(QStringLiteral("ttyUSB1")));
    QCOMPARE(pHost.port, 2); // the chosen row is the port index the main window sets up on
    QCOMPARE(GetPrefsItem(QStringLiteral("Units:")), QVariant(QStringLiteral("KPH")));
    QCOMPARE(GetPrefsItem(QStringLiteral("LiveDisplayInterval:")), QVariant(QStringLiteral("3")));
    QCOMPARE(GetPrefsItem(QStringLiteral("RotorVal:")), QVariant(QStringLiteral("3.0")));
    QCOMPARE(GetPrefsItem(QStringLiteral("WindDataFilePath:")), QVariant(log));
    for (const char* textKey : {"LogInterval:", "AlarmSpeed:", "DirSmoothVal:", "DirAdjustVal:",
                                "MinVoltCal", "MaxVoltCal", "Url:", "LiveDisplayURL:"})
        QCOMPARE(GetPrefsItem(QLatin1String(textKey)).typeId(), QMetaType::QString);

    const QStringList lines = QString::fromUtf8(pFixture->ReadFile()).split(QLatin1Char('\n'));
    // Booleans are written as "True" and "False", and the method as its number.
    QVERIFY(lines.contains(QStringLiteral("PostInternet:\tTrue")));
    QVERIFY(lines.contains(QStringLiteral("DirInvert\tFalse")));
    QVERIFY(lines.contains(QStringLiteral("AutoLogStart:\tTrue")));
    QVERIFY(lines.contains(QStringLiteral("AveMethod:\t4")));
    QVERIFY(lines.contains(QStringLiteral("Units:\tKPH")));
    QVERIFY(lines.contains(QStringLiteral("SerialPortStr:\tttyUSB1")));

    // What was written reads back the same after a restart.
    PrefsFixture::Reload();
    QCOMPARE(PrefsModule::detail::GetInt32(QStringLiteral("AveMethod:")), 4);
    QCOMPARE(PrefsModule::detail::GetBoolean(QStringLiteral("PostInternet:")), true);
}

// Save creates a missing log file empty and leaves an existing one as it is. The 5-byte "kept\n"
// is still 5 bytes after the second Save.
void tst_wndPrefs::saveCreatesMissingLogFile() {
    const QString log = QDir(pFixture->folders.Documents()).filePath(QStringLiteral("New.csv"));
    QVERIFY(!QFile::exists(log));
    Open();
    MakeValid();
    Child<QPlainTextEdit>("edtlogfile")->setPlainText(log);
    ClickSave();
    QCOMPARE(pFixture->dialogs.messages, QStringList());
    QVERIFY(QFile::exists(log));
    QCOMPARE(QFileInfo(log).size(), 0);

    // An existing log keeps its content.
    QFile existing(log);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("kept\n");
    existing.close();
    // The first window closed itself after saving, so this opens a fresh one. It picks up New.csv
    // from the store, where the first Save put it.
    Open();
    MakeValid();
    ClickSave();
    QCOMPARE(QFileInfo(log).size(), 5);
}

// Three ways a log path cannot hold a file: its folder is missing, it names a folder, or it is
// empty. Each is refused with its own message.
void tst_wndPrefs::logPathThatCannotHoldAFileIsRefused_data() {
    QTest::addColumn<QString>("relative"); // inside the temporary root; empty: no path
    QTest::addColumn<QString>("messageStart");

    QTest::newRow("folder missing") << "gone/WindData.csv"
                                    << "The folder of the log file does not exist:";
    QTest::newRow("path is a folder") << "Documents"
                                      << "The log file path names a folder:";
    QTest::newRow("no path") << ""
                             << "No log file is chosen.";
}

void tst_wndPrefs::logPathThatCannotHoldAFileIsRefused() {
    QFETCH(QString, relative);
    QFETCH(QString, messageStart);

    Open();
    MakeValid();
    Child<QPlainTextEdit>("edtlogfile")
        ->setPlainText(relative.isEmpty() ? QString() : pFixture->folders.Path(relative));
    const QStringList before = PrefsFixture::Snapshot();
    ClickSave();
    QCOMPARE(pFixture->dialogs.messages.size(), 1);
    QVERIFY2(pFixture->dialogs.messages.first().startsWith(messageStart),
             qPrintable(pFixture->dialogs.messages.first()));
    QCOMPARE(PrefsFixture::Snapshot(), before);
    QVERIFY(!QFile::exists(pFixture->PrefsPath()));
    QCOMPARE(pHost.calls, QStringList());
    QVERIFY(pWindow->isVisible());
    // Refusing a path does not create its missing folder as a side effect.
    QVERIFY(!QFileInfo::exists(pFixture->folders.Path(QStringLiteral("gone"))));
}

// Only a missing Documents folder is created, and only when the log file sits directly inside it.
// A deeper folder or any other missing folder is refused and nothing is created.
void tst_wndPrefs::missingDocumentsFolderIsCreatedForTheLog_data() {
    QTest::addColumn<QString>("relative"); // the log file, inside the temporary root
    QTest::addColumn<bool>("saved");

    QTest::newRow("default log file: Documents created") << "Documents/WindData.csv" << true;
    QTest::newRow("other file in Documents: Documents created") << "Documents/Gusts.csv" << true;
    QTest::newRow("folder inside the missing Documents: refused")
        << "Documents/wind/WindData.csv" << false;
    QTest::newRow("other missing folder: refused") << "Desktop/gone/WindData.csv" << false;
}

void tst_wndPrefs::missingDocumentsFolderIsCreatedForTheLog() {
    QFETCH(QString, relative);
    QFETCH(bool, saved);

    // An account that has never had a Documents folder.
    QVERIFY(QDir(pFixture->folders.Documents()).removeRecursively());
    const QString log = pFixture->folders.Path(relative);
    PrefsModule::detail::SetPrefsItem(QStringLiteral("WindDataFilePath:"), log);
    // A first launch, as on an account that has never saved preferences. A passing Save is
    // therefore expected to call ShowMainWindow before Init.
    Open(true);
    MakeValid();
    ClickSave();

    if (saved) {
        QCOMPARE(pFixture->dialogs.messages, QStringList());
        QVERIFY(QFileInfo(pFixture->folders.Documents()).isDir());
        QVERIFY(QFileInfo(log).isFile());
        QCOMPARE(pHost.calls, (QStringList{"ShowMainWindow", "Init"}));
        QTRY_VERIFY(pWindow.isNull());
    } else {
        QCOMPARE(pFixture->dialogs.messages.size(), 1);
        QVERIFY2(pFixture->dialogs.messages.first().startsWith(
                     QStringLiteral("The folder of the log file does not exist:")),
                 qPrintable(pFixture->dialogs.messages.first()));
        // For a refused path neither the log's folder nor Documents is left behind.
        QVERIFY(!QFileInfo::exists(QFileInfo(log).absolutePath()));
        QVERIFY(!QFileInfo::exists(pFixture->folders.Documents()));
        QCOMPARE(pHost.calls, QStringList());
        QVERIFY(pWindow->isVisible());
    }
}

// Keys are filtered as they are typed. For example, "2.5.1" keeps the first point and drops the
// second, giving "2.51", and "1e3" drops the "e", giving "13". The Save checks then run on that
// filtered text.
void tst_wndPrefs::numericFieldsTakeOnlyTheirNumbers_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("keys");    // typed one by one into the emptied field
    QTest::addColumn<QString>("shown");   // what the field holds then
    QTest::addColumn<QString>("message"); // of Save; empty: saved, the key holds `shown`
    QTest::addColumn<QString>("reset");   // the field after the message
    QTest::addColumn<QString>("key");

    struct Row {
        const char* name;
        const char* field;
        const char* keys;
        const char* shown;
        // nullptr rather than an empty string marks a row that saves, and it becomes an empty
        // QString in the row.
        const char* message; // nullptr: Save passes
        const char* reset;
        const char* key;
    };
    const Row rows[] = {
        {"alarm speed: letters dropped", "edtAlarmSpeed", "abc", "", nullptr, "", "AlarmSpeed:"},
        {"alarm speed: digits among letters kept", "edtAlarmSpeed", "2x5 mph", "25", nullptr, "",
         "AlarmSpeed:"},
        {"alarm speed: decimals kept", "edtAlarmSpeed", "25.5", "25.5", nullptr, "", "AlarmSpeed:"},
        {"alarm speed: no minus", "edtAlarmSpeed", "-30", "30", nullptr, "", "AlarmSpeed:"},
        {"alarm speed: no plus", "edtAlarmSpeed", "+30", "30", nullptr, "", "AlarmSpeed:"},
        {"alarm speed: one point only", "edtAlarmSpeed", "2.5.1", "2.51", nullptr, "",
         "AlarmSpeed:"},
        {"alarm speed: no comma as decimal mark", "edtAlarmSpeed", "2,5", "25", nullptr, "",
         "AlarmSpeed:"},
        {"adjustment: minus kept", "edtDirAdjust", "-20", "-20", nullptr, "", "DirAdjustVal:"},
        {"adjustment: -179.9 kept and passes", "edtDirAdjust", "-179.9", "-179.9", nullptr, "",
         "DirAdjustVal:"},
        {"adjustment: minus only in front", "edtDirAdjust", "2-0", "20", nullptr, "",
         "DirAdjustVal:"},
        {"adjustment: one minus", "edtDirAdjust", "--5", "-5", nullptr, "", "DirAdjustVal:"},
        {"adjustment: no plus", "edtDirAdjust", "+5", "5", nullptr, "", "DirAdjustVal:"},
        {"adjustment: letters dropped", "edtDirAdjust", "east", "", nullptr, "", "DirAdjustVal:"},
        {"adjustment: typed -180 still checked", "edtDirAdjust", "-180", "-180", kAdjustMessage,
         "0", "DirAdjustVal:"},
        {"top: decimals kept", "edtDirMaxVolt", "900.5", "900.5", nullptr, "", "MaxVoltCal"},
        {"top: no minus", "edtDirMaxVolt", "-900", "900", nullptr, "", "MaxVoltCal"},
        {"top: typed 1000 still checked", "edtDirMaxVolt", "1000", "1000", kTopMessage, "972",
         "MaxVoltCal"},
        {"bottom: letters dropped, the rest checked", "edtDirMinVolt", "6o", "6", kBottomMessage,
         "50", "MinVoltCal"},
        {"bottom: no blanks", "edtDirMinVolt", " 60 ", "60", nullptr, "", "MinVoltCal"},
        {"interval: fraction kept", "edtLogInterval", "0.5", "0.5", nullptr, "", "LogInterval:"},
        {"interval: no minus", "edtLogInterval", "-5", "5", nullptr, "", "LogInterval:"},
        {"interval: no exponent", "edtLogInterval", "1e3", "13", nullptr, "", "LogInterval:"},
        {"interval: letters dropped", "edtLogInterval", "abc", "", nullptr, "", "LogInterval:"},
        {"interval: typed 1441 still checked", "edtLogInterval", "1441", "1441", kIntervalMessage,
         "1", "LogInterval:"},
    };
    for (const Row& row : rows)
        QTest::newRow(row.name) << QString::fromLatin1(row.field) << QString::fromLatin1(row.keys)
                                << QString::fromLatin1(row.shown)
                                << (row.message ? QString::fromLatin1(row.message) : QString())
                                << QString::fromLatin1(row.reset) << QString::fromLatin1(row.key);
}

// Types key by key with keyClicks so the validator sees each character. setText would place the
// text whole, as saveChecks does.
void tst_wndPrefs::numericFieldsTakeOnlyTheirNumbers() {
    QFETCH(QString, field);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(QString, message);
    QFETCH(QString, reset);
    QFETCH(QString, key);

    Open();
    MakeValid();
    QLineEdit* edit = pWindow->findChild<QLineEdit*>(field);
    QVERIFY(edit);
    edit->clear();
    edit->setFocus();
    // For example, "6o" on the bottom calibration leaves "6". Save then refuses it as below 50 and
    // resets the field to 50.
    QTest::keyClicks(edit, keys);
    QCOMPARE(edit->text(), shown);

    // The checks of Save run on what the field took, in their order, with their messages.
    const QString storedBefore = PrefsModule::detail::GetText(key);
    ClickSave();
    if (message.isEmpty()) {
        QCOMPARE(pFixture->dialogs.messages, QStringList());
        QCOMPARE(PrefsModule::detail::GetText(key), shown);
        QTRY_VERIFY(pWindow.isNull());
    } else {
        QCOMPARE(pFixture->dialogs.messages, QStringList{message});
        QCOMPARE(edit->text(), reset);
        QCOMPARE(PrefsModule::detail::GetText(key), storedBefore);
        QVERIFY(pWindow->isVisible());
    }
}

// A plain file takes the place of the preferences folder, so writing the file fails while the
// in-memory store still works.
void tst_wndPrefs::unwritablePreferencesFileIsReported() {
    // A file where the preferences folder should be: the store cannot write.
    const QString config = pFixture->folders.Preferences();
    QVERIFY(QDir(config).removeRecursively());
    QFile blocker(config);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    Open();
    MakeValid();
    ClickSave();
    // The failure is reported once. The settings still take effect: the port is stored, Init is
    // called and the window closes.
    QCOMPARE(pFixture->dialogs.messages.size(), 1);
    QVERIFY2(pFixture->dialogs.messages.first().startsWith(
                 QStringLiteral("Your preferences could not be saved to ")),
             qPrintable(pFixture->dialogs.messages.first()));
    // The settings still apply for this run.
    QCOMPARE(Stored("SerialPortStr:"), QStringLiteral("ttyUSB0"));
    QCOMPARE(pHost.calls, QStringList{QStringLiteral("Init")});
    QTRY_VERIFY(pWindow.isNull());
}

// The host calls expected for each mix of first launch, logging and Save or Cancel. Saving while
// logging stops logging before Init, while Cancel on a normal launch makes no call at all.
void tst_wndPrefs::saveAndCancelTellTheMainWindow_data() {
    QTest::addColumn<bool>("firstLaunch");
    QTest::addColumn<bool>("logging");
    QTest::addColumn<bool>("save");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("first launch save shows, then sets up")
        << true << false << true << QStringList{"ShowMainWindow", "Init"};
    QTest::newRow("first launch cancel quits")
        << true << false << false << QStringList{"QuitApplication"};
    QTest::newRow("save while logging stops it, then sets up")
        << false << true << true << QStringList{"SelectLoggingOff", "Init"};
    QTest::newRow("save without logging sets up") << false << false << true << QStringList{"Init"};
    QTest::newRow("cancel only closes") << false << true << false << QStringList{};
}

void tst_wndPrefs::saveAndCancelTellTheMainWindow() {
    QFETCH(bool, firstLaunch);
    QFETCH(bool, logging);
    QFETCH(bool, save);
    QFETCH(QStringList, calls);

    pHost.logging = logging;
    Open(firstLaunch);
    MakeValid();
    // An edit that a Save must store as "77" and a Cancel must leave out of the store.
    Field("edtAlarmSpeed")->setText(QStringLiteral("77"));
    const QStringList before = PrefsFixture::Snapshot();
    if (save)
        ClickSave();
    else
        QTest::mouseClick(Child<QPushButton>("pshCancel"), Qt::LeftButton);

    QCOMPARE(pHost.calls, calls);
    QCOMPARE(pFixture->dialogs.messages, QStringList());
    QTRY_VERIFY(pWindow.isNull());
    if (save) {
        QCOMPARE(Stored("AlarmSpeed:"), QStringLiteral("77"));
    } else {
        // Cancel leaves the store exactly as it was and writes no preferences file.
        QCOMPARE(PrefsFixture::Snapshot(), before);
        QVERIFY(!QFile::exists(pFixture->PrefsPath()));
    }
}

// On a first launch, Return in a field saves (ShowMainWindow, then Init), and Escape on a second
// window quits the application.
void tst_wndPrefs::returnSavesEscapeCancels() {
    Open(true);
    MakeValid();
    Field("edtAlarmSpeed")->setFocus();
    QTest::keyClick(Field("edtAlarmSpeed"), Qt::Key_Return);
    QCOMPARE(pHost.calls, (QStringList{"ShowMainWindow", "Init"}));
    QTRY_VERIFY(pWindow.isNull());

    pHost.calls.clear();
    Open(true);
    QTest::keyClick(pWindow, Qt::Key_Escape);
    QCOMPARE(pHost.calls, QStringList{"QuitApplication"});
    QTRY_VERIFY(pWindow.isNull());
}

// Return or Enter saves whichever control has the focus, including Set, Cancel and the address
// field.
void tst_wndPrefs::returnSavesWhereverTheFocusIs_data() {
    QTest::addColumn<QString>("answer"); // of the Set dialog, relative; empty: cancelled
    QTest::addColumn<QString>("focus");  // the control that has the focus when Return is pressed
    QTest::addColumn<int>("key");

    QTest::newRow("after Set chose a file") << "Documents/Chosen.csv"
                                            << "pshSet" << int(Qt::Key_Return);
    QTest::newRow("after Set was cancelled") << ""
                                             << "pshSet" << int(Qt::Key_Return);
    QTest::newRow("Enter after Set") << "Documents/Chosen.csv"
                                     << "pshSet" << int(Qt::Key_Enter);
    QTest::newRow("on Cancel") << ""
                               << "pshCancel" << int(Qt::Key_Return);
    QTest::newRow("on the address field") << ""
                                          << "edtUrl" << int(Qt::Key_Return);
}

void tst_wndPrefs::returnSavesWhereverTheFocusIs() {
    QFETCH(QString, answer);
    QFETCH(QString, focus);
    QFETCH(int, key);

    // The dialogs double answers Set's file dialog from this queue. An empty QString stands for a
    // cancelled dialog.
    pFixture->dialogs.saveAnswers << (answer.isEmpty() ? QString()
                                                       : pFixture->folders.Path(answer));
    Open();
    MakeValid();
    // Set is clicked first only for the rows that focus it, so its one file dialog has already
    // been answered before Return is pressed.
    if (focus == QLatin1String("pshSet")) {
        QTest::mouseClick(Child<QPushButton>("pshSet"), Qt::LeftButton);
        QCOMPARE(pFixture->dialogs.saveRequests.size(), 1);
    }
    auto* focused = pWindow->findChild<QWidget*>(focus);
    QVERIFY(focused);
    focused->setFocus();
    QVERIFY(focused->hasFocus());

    QTest::keyClick(focused, Qt::Key(key));
    // Return on the focused Set button must not open the file dialog again: there is still one
    // request for those rows and none for the others.
    QCOMPARE(pFixture->dialogs.saveRequests.size(), focus == QLatin1String("pshSet") ? 1 : 0);
    QCOMPARE(pFixture->dialogs.messages, QStringList());
    QCOMPARE(pHost.calls, QStringList{"Init"});
    QTRY_VERIFY(pWindow.isNull());
    if (!answer.isEmpty())
        QCOMPARE(Stored("WindDataFilePath:"), pFixture->folders.Path(answer));
}

// Set opens the file dialog in the current log file's folder, or in Documents when that folder
// does not exist, and suggests WindData.csv as the name.
void tst_wndPrefs::setChoosesLogFile_data() {
    QTest::addColumn<QString>("current"); // relative to the temporary root
    QTest::addColumn<QString>("answer");  // relative; empty: the dialog is cancelled
    QTest::addColumn<QString>("folderAsked");

    QTest::newRow("chosen, starting in the current file's folder") << "Desktop/Old.csv"
                                                                   << "Documents/Chosen.csv"
                                                                   << "Desktop";
    QTest::newRow("current folder missing: starts in Documents") << "nowhere/Old.csv"
                                                                 << "Desktop/Chosen.csv"
                                                                 << "Documents";
    QTest::newRow("cancelled: nothing changes") << "Desktop/Old.csv"
                                                << ""
                                                << "Desktop";
}

void tst_wndPrefs::setChoosesLogFile() {
    QFETCH(QString, current);
    QFETCH(QString, answer);
    QFETCH(QString, folderAsked);

    PrefsModule::detail::SetPrefsItem(QStringLiteral("WindDataFilePath:"),
                                      pFixture->folders.Path(current));
    pFixture->dialogs.saveAnswers << (answer.isEmpty() ? QString()
                                                       : pFixture->folders.Path(answer));
    Open();
    QTest::mouseClick(Child<QPushButton>("pshSet"), Qt::LeftButton);

    QCOMPARE(pFixture->dialogs.saveRequests.size(), 1);
    // The request is recorded as fields joined by '|': the starting folder, a non-empty second
    // field and the suggested file name.
    const QStringList request = pFixture->dialogs.saveRequests.first().split(QLatin1Char('|'));
    QCOMPARE(request.at(0), pFixture->folders.Path(folderAsked));
    QVERIFY(!request.at(1).isEmpty());
    QCOMPARE(request.at(2), QStringLiteral("WindData.csv"));
    // A cancelled dialog leaves the current path shown.
    QCOMPARE(Child<QPlainTextEdit>("edtlogfile")->toPlainText(),
             pFixture->folders.Path(answer.isEmpty() ? current : answer));
    QCOMPARE(pHost.calls, QStringList()); // logging was off
}

// Logging is stopped only when Set's dialog returns a file. The first answer cancels, with no
// call; the second chooses Other.csv and stops logging. A later Cancel neither restarts it nor
// stores the chosen path.
void tst_wndPrefs::setWhileLoggingStopsLoggingEvenWhenCancelled() {
    pHost.logging = true;
    pFixture->dialogs.saveAnswers << QString() << pFixture->folders.Path("Documents/Other.csv");
    Open();

    QTest::mouseClick(Child<QPushButton>("pshSet"), Qt::LeftButton); // cancelled
    QCOMPARE(pHost.calls, QStringList());

    QTest::mouseClick(Child<QPushButton>("pshSet"), Qt::LeftButton);
    QCOMPARE(pHost.calls, QStringList{"SelectLoggingOff"});
    const QStringList before = PrefsFixture::Snapshot();
    QTest::mouseClick(Child<QPushButton>("pshCancel"), Qt::LeftButton);
    QCOMPARE(pHost.calls, QStringList{"SelectLoggingOff"});
    QCOMPARE(PrefsFixture::Snapshot(), before);
    QTRY_VERIFY(pWindow.isNull());
}

// Checks the options handed to the file dialog: no replace prompt, and CSV files offered before
// all files.
void tst_wndPrefs::setNeitherAsksToReplaceNorHidesOtherFiles() {
    // The log is appended to: choosing an existing file must not ask to replace it. CSV files
    // are offered first, all files beside them.
    Open();
    QTest::mouseClick(Child<QPushButton>("pshSet"), Qt::LeftButton);
    QCOMPARE(pFixture->dialogs.saveOptions.size(), 1);
    const platform::SaveFileOptions& options = pFixture->dialogs.saveOptions.first();
    QVERIFY(!options.confirmOverwrite);
    QCOMPARE(options.filters,
             (QStringList{QStringLiteral("CSV files (*.csv)"), QStringLiteral("All files (*)")}));
}

QTEST_MAIN(tst_wndPrefs)
#include "tst_wndPrefs.moc"
