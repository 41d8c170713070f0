// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDialog>

class PrefsHost;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// The Preferences window: edits the settings of the store, checks a few of them on Save, writes
// the preferences file and makes the main window set itself up again. Made anew for every
// opening (it deletes itself when closed) and shown with open(), as a sheet on the main window.
// Its name is described (CONTRIBUTING.md lists it); do not rename.
class wndPrefs : public QDialog {
    Q_OBJECT
public:
    // --- Described names: spelled as documented (CONTRIBUTING.md lists them); do not rename.
    // Opened because no known port was found at start-up: Save then shows the main window and
    // Cancel quits the application.
    bool firstlaunch = false;

    // Fills the controls from the store.
    void init();

    // Handlers of the controls, public so that the main window's tests and ours can drive them.
    void popPort_Open();
    void popUnits_Change();
    void edtRotorVal_Open();
    void pshSet_Action();
    void pshCancel_Action();
    void pshSave_Action();
    void LittleArrows1_Up();
    void LittleArrows1_Down();
    // Checks, stores, writes the file, applies to the main window and closes. Returns false
    // when a check failed and the window stays open.
    bool SavePrefs();

    // --- The program's own.
    wndPrefs(PrefsHost* host, QWidget* parent);

    // Whether any control differs from what init() showed.
    bool Edited() const;
    // Lists the ports afresh and selects `port` in the list, for the user to save.
    void OfferPort(const QString& port);
    // Closes the window as if it had never opened: nothing is stored, and a first launch does
    // not quit.
    void Dismiss();

    // What the rotor value field holds: up to three digits, and a point with up to four
    // decimals, at least one digit in all ("2.5", "3", ".5", "123.4567"). The field takes
    // digits and one point as typed; a stored value is shown as written, whatever it is.
    static bool RotorValueFits(const QString& text);
    // Save refuses a rotor value that was edited into what the field does not hold.
    static QString IncompleteRotorMessage() {
        return QStringLiteral("Please type the Rotor Value as a number, for example 2.5.");
    }

protected:
    // Escape and the window's close box cancel like the Cancel button.
    void reject() override;

private:
    // --- Described names: spelled as documented (CONTRIBUTING.md lists them); do not rename.
    QComboBox* popPort = nullptr;
    QComboBox* popUnits = nullptr;
    QLabel* StaticText5 = nullptr;
    QLineEdit* edtAlarmSpeed = nullptr;
    QLineEdit* edtRotorVal = nullptr;
    QLineEdit* edtDirSmoothVal = nullptr;
    QCheckBox* chkDirInvert = nullptr;
    QLineEdit* edtDirAdjust = nullptr;
    QLineEdit* edtDirMinVolt = nullptr;
    QLineEdit* edtDirMaxVolt = nullptr;
    QPlainTextEdit* edtlogfile = nullptr;
    QPushButton* pshSet = nullptr;
    QComboBox* popAveMeth = nullptr;
    QLineEdit* edtLogInterval = nullptr;
    QCheckBox* chkAutoLogStart = nullptr;
    QCheckBox* chkPostInternet = nullptr;
    QLineEdit* edtUrl = nullptr;
    QComboBox* popLiveDisplayInterval = nullptr;
    QLineEdit* edtLiveDisplayURL = nullptr;
    QPushButton* pshCancel = nullptr;
    QPushButton* pshSave = nullptr;

    // --- The program's own.
    void BuildControls();
    bool CheckFields();
    bool PrepareLogFile();
    void StoreSettings();
    void StepSmoothing(int delta);
    void ShowRotorValue(const QString& stored);
    bool RotorValueEdited() const;
    // Every control's value, to tell whether the user changed any.
    QStringList ControlValues() const;

    PrefsHost* pHost = nullptr;
    bool pClosing = false;
    // The rotor field's text as init() left it: Save stores the field only when it differs.
    QString pRotorShown;
    // ControlValues() as init() left them.
    QStringList pShown;
    QToolButton* pArrowUp = nullptr;
    QToolButton* pArrowDown = nullptr;
    // Another station's page address to follow instead of the board ("FollowUrl:").
    QLineEdit* pFollowUrl = nullptr;
};
