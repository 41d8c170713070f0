// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/prefs/wndPrefs.h"

#include "app/App.h"
#include "follow/FollowLink.h"
#include "platform/ControlText.h"
#include "platform/Platform.h"
#include "platform/TextNumbers.h"
#include "prefs/PrefsHost.h"
#include "prefs/PrefsModule.h"
#include "prefs/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVariant>
#include <QtNumeric>

namespace {

// Text sizes in pixels, as the layout: they keep the texts inside their controls on any screen.
constexpr int kTextSize = 12;
constexpr int kSmallTextSize = 10;

using controls::SetTextSize;

// Places a control given in window coordinates inside `parent`: the window or a group box on it.
template <class W> W* Place(W* widget, QWidget* parent, const QString& name, const QRect& rect) {
    widget->setObjectName(name);
    const QPoint origin = parent->isWindow() ? QPoint() : parent->pos();
    widget->setGeometry(rect.translated(-origin));
    return widget;
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, const QRect& rect,
                  Qt::Alignment align = Qt::AlignRight) {
    const QPoint origin = parent->isWindow() ? QPoint() : parent->pos();
    return controls::MakeLabel(parent, name, text, rect.translated(-origin),
                               align | Qt::AlignVCenter, kTextSize);
}

QLineEdit* MakeField(QWidget* parent, const QString& name, const QRect& rect,
                     int size = kTextSize) {
    auto* field = Place(new QLineEdit(parent), parent, name, rect);
    SetTextSize(field, size);
    return field;
}

QCheckBox* MakeCheck(QWidget* parent, const QString& name, const QString& caption,
                     const QRect& rect) {
    auto* check = Place(new QCheckBox(caption, parent), parent, name, rect);
    SetTextSize(check, kTextSize);
    return check;
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption,
                        const QRect& rect) {
    auto* button = Place(new QPushButton(caption, parent), parent, name, rect);
    SetTextSize(button, kTextSize);
    // In a dialog every push button would become the default while it has the focus (Qt's
    // auto-default), so Return after Set would press Set again: only Save is the default.
    button->setAutoDefault(false);
    return button;
}

// Popup menus keep the system's standard size.
QComboBox* MakePopup(QWidget* parent, const QString& name, const QStringList& items,
                     const QRect& rect) {
    auto* popup = Place(new QComboBox(parent), parent, name, rect);
    popup->addItems(items);
    return popup;
}

// What a numeric field lets the user type: digits with at most one decimal point (the point is
// the decimal mark whatever the locale, as the settings read it), and a leading minus sign only
// where negative values mean something. Ranges are left to the checks of Save, which report
// them with their messages; text set by the program (from the file) is shown as it is.
enum class Sign { None, Minus };

void AcceptNumbers(QLineEdit* field, Sign sign) {
    static const QRegularExpression unsignedNumber(QStringLiteral("[0-9]*\\.?[0-9]*"));
    static const QRegularExpression signedNumber(QStringLiteral("-?[0-9]*\\.?[0-9]*"));
    field->setValidator(new QRegularExpressionValidator(
        sign == Sign::Minus ? signedNumber : unsignedNumber, field));
}

// Selects the row whose text equals `text` ignoring letter case; of several, the last one, as
// the port discovery at start-up does. No match keeps the current selection.
void SelectMatching(QComboBox* popup, const QString& text) {
    for (int row = 0; row < popup->count(); ++row)
        if (popup->itemText(row).compare(text, Qt::CaseInsensitive) == 0)
            popup->setCurrentIndex(row);
}

// An account may have no Documents folder yet, though the default log file lies there: creates
// it, as the desktop's own tools do, when `folder` is the standard Documents folder. Any other
// missing folder is left to the user. Returns whether `folder` exists now.
bool MakeDocumentsFolder(const QString& folder) {
    const QString documents = platform::folders().Documents();
    if (documents.isEmpty() ||
        QDir::cleanPath(folder) != QDir::cleanPath(QFileInfo(documents).absoluteFilePath()))
        return false;
    return QDir().mkpath(documents);
}

} // namespace

wndPrefs::wndPrefs(PrefsHost* host, QWidget* parent) : QDialog(parent), pHost(host) {
    setObjectName(QStringLiteral("wndPrefs"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Ventaro Preferences"));
    setFixedSize(457, 577);
    setSizeGripEnabled(false);
    BuildControls();
    popPort_Open();
    edtRotorVal_Open();
}

void wndPrefs::BuildControls() {
    QWidget* w = this;
    MakeLabel(w, QStringLiteral("StaticText4"), QStringLiteral("Select Port:"), {10, 21, 137, 20});
    popPort = MakePopup(w, QStringLiteral("popPort"), {}, {155, 21, 250, 20});

    MakeLabel(w, QStringLiteral("StaticText1"), QStringLiteral("Wind Speed Units:"),
              {10, 53, 137, 20});
    popUnits = MakePopup(w, QStringLiteral("popUnits"),
                         {QStringLiteral("MPH"), QStringLiteral("KPH"), QStringLiteral("M/S"),
                          QStringLiteral("Knots")},
                         {155, 53, 150, 20});
    popUnits->setCurrentIndex(-1);

    MakeLabel(w, QStringLiteral("StaticText3"), QStringLiteral("Alarm Speed:"), {10, 86, 137, 20});
    edtAlarmSpeed = MakeField(w, QStringLiteral("edtAlarmSpeed"), {155, 85, 60, 22});
    StaticText5 = MakeLabel(w, QStringLiteral("StaticText5"), QStringLiteral("Label:"),
                            {227, 86, 100, 20}, Qt::AlignLeft);
    connect(popUnits, &QComboBox::currentIndexChanged, this, &wndPrefs::popUnits_Change);

    MakeLabel(w, QStringLiteral("StaticText8"), QStringLiteral("Rotor Value:"), {10, 116, 137, 20});
    edtRotorVal = MakeField(w, QStringLiteral("edtRotorVal"), {155, 115, 60, 22});

    MakeLabel(w, QStringLiteral("StaticText9"), QStringLiteral("Direction Smoothing:"),
              {10, 147, 137, 20});
    edtDirSmoothVal = MakeField(w, QStringLiteral("edtDirSmoothVal"), {155, 146, 60, 22});
    edtDirSmoothVal->setEnabled(false); // only the arrows change it

    // Up/down arrows that never take the focus, so the keyboard stays in the text fields.
    auto* arrows = Place(new QWidget(w), w, QStringLiteral("LittleArrows1"), {222, 146, 13, 23});
    arrows->setFocusPolicy(Qt::NoFocus);
    pArrowUp = new QToolButton(arrows);
    pArrowDown = new QToolButton(arrows);
    pArrowUp->setObjectName(QStringLiteral("LittleArrows1Up"));
    pArrowDown->setObjectName(QStringLiteral("LittleArrows1Down"));
    pArrowUp->setGeometry(0, 0, 13, 11);
    pArrowDown->setGeometry(0, 12, 13, 11);
    pArrowUp->setArrowType(Qt::UpArrow);
    pArrowDown->setArrowType(Qt::DownArrow);
    for (QToolButton* arrow : {pArrowUp, pArrowDown}) {
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setAutoRepeat(true);
    }
    connect(pArrowUp, &QToolButton::clicked, this, &wndPrefs::LittleArrows1_Up);
    connect(pArrowDown, &QToolButton::clicked, this, &wndPrefs::LittleArrows1_Down);

    chkDirInvert = MakeCheck(w, QStringLiteral("chkDirInvert"), QStringLiteral("Invert Direction"),
                             {251, 147, 186, 20});

    MakeLabel(w, QStringLiteral("StaticText10"), QStringLiteral("Direction Adjustment:"),
              {10, 178, 137, 20});
    edtDirAdjust = MakeField(w, QStringLiteral("edtDirAdjust"), {155, 177, 60, 22});
    QLabel* range =
        MakeLabel(w, QStringLiteral("StaticText11"), QStringLiteral("Value Range: -179 to 179"),
                  {222, 178, 205, 20}, Qt::AlignLeft);
    QFont italic = range->font();
    italic.setItalic(true);
    range->setFont(italic);

    MakeLabel(w, QStringLiteral("StaticText12"), QStringLiteral("Dir. Cal. Bottom/Top:"),
              {10, 208, 137, 20});
    edtDirMinVolt = MakeField(w, QStringLiteral("edtDirMinVolt"), {155, 208, 60, 22});
    edtDirMaxVolt = MakeField(w, QStringLiteral("edtDirMaxVolt"), {222, 208, 60, 22});
    MakeLabel(w, QStringLiteral("StaticText13"), QStringLiteral("Value Range: 50 to 972"),
              {294, 208, 143, 20}, Qt::AlignLeft)
        ->setFont(italic);

    // The log file group; its controls are given in window coordinates like all others.
    QWidget* g = Place(new QGroupBox(QStringLiteral("Log file"), w), w, QStringLiteral("GroupBox1"),
                       {15, 233, 422, 148});
    edtlogfile = Place(new QPlainTextEdit(g), g, QStringLiteral("edtlogfile"), {31, 263, 316, 29});
    SetTextSize(edtlogfile, kSmallTextSize);
    edtlogfile->setEnabled(false); // chosen with Set only
    edtlogfile->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pshSet = MakeButton(g, QStringLiteral("pshSet"), QStringLiteral("Set"), {359, 267, 69, 20});
    connect(pshSet, &QPushButton::clicked, this, &wndPrefs::pshSet_Action);
    MakeLabel(g, QStringLiteral("StaticText2"), QStringLiteral("Log Averaging Method:"),
              {31, 304, 143, 20});
    popAveMeth = MakePopup(
        g, QStringLiteral("popAveMeth"),
        {QStringLiteral("Arithmetic Mean"), QStringLiteral("Truncated Mean(3%)"),
         QStringLiteral("Truncated Mean(5%)"), QStringLiteral("Truncated Mean(10%)"),
         QStringLiteral("Root Mean Squared(RMS)"), QStringLiteral("Root Mean Cubed(RMC)")},
        {182, 304, 180, 20});
    popAveMeth->setCurrentIndex(0);
    MakeLabel(g, QStringLiteral("StaticText7"), QStringLiteral("Log Interval(Min.):"),
              {47, 343, 127, 20});
    edtLogInterval = MakeField(g, QStringLiteral("edtLogInterval"), {182, 343, 80, 22});
    chkAutoLogStart = MakeCheck(g, QStringLiteral("chkAutoLogStart"),
                                QStringLiteral("Auto Log Start"), {297, 344, 120, 20});

    chkPostInternet = MakeCheck(w, QStringLiteral("chkPostInternet"),
                                QStringLiteral("Log to Internet"), {31, 400, 260, 20});
    MakeLabel(w, QStringLiteral("StaticText15"), QStringLiteral("URL:"), {15, 432, 40, 20});
    edtUrl = MakeField(w, QStringLiteral("edtUrl"), {58, 433, 379, 22}, kSmallTextSize);
    MakeLabel(w, QStringLiteral("StaticText14"), QStringLiteral("Live Display Interval:"),
              {15, 467, 132, 20});
    popLiveDisplayInterval =
        MakePopup(w, QStringLiteral("popLiveDisplayInterval"),
                  {QStringLiteral("Off"), QStringLiteral("1"), QStringLiteral("3"),
                   QStringLiteral("5"), QStringLiteral("10")},
                  {159, 465, 80, 20});
    popLiveDisplayInterval->setCurrentIndex(0);
    MakeLabel(w, QStringLiteral("StaticText16"), QStringLiteral("URL:"), {15, 496, 40, 20});
    edtLiveDisplayURL =
        MakeField(w, QStringLiteral("edtLiveDisplayURL"), {58, 497, 379, 22}, kSmallTextSize);

    pshCancel =
        MakeButton(w, QStringLiteral("pshCancel"), QStringLiteral("Cancel"), {287, 537, 69, 20});
    pshSave = MakeButton(w, QStringLiteral("pshSave"), QStringLiteral("Save"), {368, 537, 69, 20});
    pshSave->setDefault(true); // Return, wherever the focus is; Escape reaches reject()
    connect(pshCancel, &QPushButton::clicked, this, &wndPrefs::pshCancel_Action);
    connect(pshSave, &QPushButton::clicked, this, &wndPrefs::pshSave_Action);

    // Instead of a port: another station's page address, whose live stream takes the board's
    // place (made last, so the keyboard reaches it after the described controls).
    pFollowUrl = MakeField(w, QStringLiteral("edtFollowUrl"), {10, 537, 268, 20}, kSmallTextSize);
    pFollowUrl->setPlaceholderText(
        QStringLiteral("or follow a station: http://mast:8470/?token=..."));
    pFollowUrl->setToolTip(QStringLiteral(
        "Another Ventaro station's page address, as a browser opens it. Its readings take the "
        "board's place; leave it empty to read the board chosen above."));

    AcceptNumbers(edtAlarmSpeed, Sign::None);
    AcceptNumbers(edtDirAdjust, Sign::Minus); // -179 to 179
    AcceptNumbers(edtDirMinVolt, Sign::None);
    AcceptNumbers(edtDirMaxVolt, Sign::None);
    AcceptNumbers(edtLogInterval, Sign::None);
}

void wndPrefs::popPort_Open() {
    // Row i is the port of index i, so the row's position is the port index. The list is
    // taken afresh, so a board plugged in since the start is there to choose.
    TheApp().SerialPortList = platform::serialPorts().Names();
    popPort->clear();
    popPort->addItems(TheApp().SerialPortList);
}

void wndPrefs::popUnits_Change() {
    StaticText5->setText(popUnits->currentIndex() < 0 ? QStringLiteral("Label:")
                                                      : popUnits->currentText());
}

void wndPrefs::edtRotorVal_Open() {
    // Digits and one point, as typed: an input mask would show its blanks ("2  .5"), add a
    // point to a whole number ("3.") and move a fourth digit past the point ("123.4").
    AcceptNumbers(edtRotorVal, Sign::None);
}

bool wndPrefs::RotorValueFits(const QString& text) {
    static const QRegularExpression fits(QRegularExpression::anchoredPattern(
        QStringLiteral("(?=\\.?[0-9])[0-9]{0,3}(\\.[0-9]{0,4})?")));
    return fits.match(text).hasMatch();
}

void wndPrefs::init() {
    SelectMatching(popUnits, settings::Units.Text());
    popPort->setCurrentIndex(-1);
    SelectMatching(popPort, settings::SerialPortStr.Text());
    SelectMatching(popLiveDisplayInterval, settings::LiveDisplayInterval.Text());
    edtlogfile->setPlainText(settings::WindDataFilePath.Text());
    edtLogInterval->setText(settings::LogInterval.Text());
    chkPostInternet->setChecked(settings::PostInternet.Boolean());
    chkDirInvert->setChecked(settings::DirInvert.Boolean());
    // A method number from a hand-edited file may be out of range: show the first method then.
    const qint32 method = settings::AveMethod.Int32();
    popAveMeth->setCurrentIndex(method >= 0 && method < popAveMeth->count() ? method : 0);
    chkAutoLogStart->setChecked(settings::AutoLogStart.Boolean());
    edtAlarmSpeed->setText(settings::AlarmSpeed.Text());
    ShowRotorValue(settings::RotorVal.Text());
    edtDirSmoothVal->setText(settings::DirSmoothVal.Text());
    edtDirAdjust->setText(settings::DirAdjustVal.Text());
    edtDirMinVolt->setText(settings::MinVoltCal.Text());
    edtDirMaxVolt->setText(settings::MaxVoltCal.Text());
    edtUrl->setText(settings::Url.Text());
    pFollowUrl->setText(settings::FollowUrl.Text());
    edtLiveDisplayURL->setText(settings::LiveDisplayURL.Text());
    pShown = ControlValues();
}

QStringList wndPrefs::ControlValues() const {
    QStringList values;
    for (const QLineEdit* field : findChildren<QLineEdit*>())
        values << field->text();
    for (const QPlainTextEdit* field : findChildren<QPlainTextEdit*>())
        values << field->toPlainText();
    for (const QComboBox* popup : findChildren<QComboBox*>())
        values << QString::number(popup->currentIndex()) << popup->currentText();
    for (const QCheckBox* box : findChildren<QCheckBox*>())
        values << QString::number(box->isChecked());
    return values;
}

bool wndPrefs::Edited() const {
    return ControlValues() != pShown;
}

void wndPrefs::OfferPort(const QString& port) {
    popPort_Open();
    popPort->setCurrentIndex(-1);
    SelectMatching(popPort, port);
}

void wndPrefs::Dismiss() {
    if (pClosing)
        return;
    pClosing = true;
    QDialog::reject();
}

void wndPrefs::ShowRotorValue(const QString& stored) {
    // Shown as written; it is stored again only when the user changes it.
    edtRotorVal->setText(stored);
    pRotorShown = edtRotorVal->text();
}

bool wndPrefs::RotorValueEdited() const {
    return edtRotorVal->text() != pRotorShown;
}

void wndPrefs::LittleArrows1_Up() {
    StepSmoothing(+2);
}

void wndPrefs::LittleArrows1_Down() {
    StepSmoothing(-2);
}

void wndPrefs::StepSmoothing(int delta) {
    // The smoothing window moves by two readings between 5 and 15.
    const qint32 value = platform::ToInt32(platform::Val(edtDirSmoothVal->text()));
    if ((delta > 0 && value < 15) || (delta < 0 && value > 5))
        edtDirSmoothVal->setText(QString::number(value + delta));
}

void wndPrefs::pshSet_Action() {
    const QFileInfo current(edtlogfile->toPlainText());
    const QString folder = !current.filePath().isEmpty() && current.absoluteDir().exists()
                               ? current.absolutePath()
                               : platform::folders().Documents();
    // The log is appended to, so choosing an existing file must not ask to replace it.
    platform::SaveFileOptions options;
    options.filters = {QStringLiteral("CSV files (*.csv)"), QStringLiteral("All files (*)")};
    options.confirmOverwrite = false;
    const QString chosen =
        platform::dialogs().SaveFile(folder, QStringLiteral("Choose the wind log file"),
                                     QStringLiteral("WindData.csv"), this, options);
    if (chosen.isEmpty())
        return;
    edtlogfile->setPlainText(QFileInfo(chosen).absoluteFilePath());
    // Logging must not go on into the old file; this holds even if the window is cancelled.
    if (pHost && pHost->LoggingOn())
        pHost->SelectLoggingOff();
}

void wndPrefs::reject() {
    pshCancel_Action();
}

void wndPrefs::pshCancel_Action() {
    if (pClosing)
        return;
    pClosing = true;
    // Closing deletes the window later; keep what the quit needs.
    const bool quit = firstlaunch;
    PrefsHost* host = pHost;
    QDialog::reject();
    if (quit && host)
        host->QuitApplication();
}

void wndPrefs::pshSave_Action() {
    SavePrefs();
}

bool wndPrefs::SavePrefs() {
    if (pClosing || !CheckFields() || !PrepareLogFile())
        return false;
    pClosing = true;
    hide();
    // The chosen row is the port's index; the main window gets it with its set-up.
    const qint32 portIndex = popPort->currentIndex();
    StoreSettings();
    if (!PrefsModule::SavePrefs())
        platform::dialogs().Message(QStringLiteral("Your preferences could not be saved to ") +
                                        PrefsModule::FilePath() +
                                        QStringLiteral(".\nThe new settings apply until Ventaro "
                                                       "quits."),
                                    parentWidget());
    // The main window's set-up may show message boxes; make sure this window still exists after.
    const QPointer<wndPrefs> self(this);
    if (PrefsHost* host = pHost) {
        if (firstlaunch) {
            host->ShowMainWindow();
        } else if (host->LoggingOn()) {
            host->SelectLoggingOff();
        }
        host->Init(portIndex);
    }
    if (self)
        QDialog::accept();
    return true;
}

bool wndPrefs::CheckFields() {
    struct Check {
        QLineEdit* field;
        double low;
        double high;
        bool wholeNumber;
        const char* message;
        const char* reset;
    };
    // In this order; only the first failure is reported. A text that is no number reads as 0.
    const Check checks[] = {
        {edtDirAdjust, -179, 179, true, "Direction Adjustment value is not in the specified range",
         "0"},
        {edtDirMaxVolt, 50, 972, true,
         "Direction calibration top value is not in the specified range", "972"},
        {edtDirMinVolt, 50, 972, true,
         "Direction calibration bottom value is not in the specified range", "50"},
        {edtLogInterval, -qInf(), 1440, false, "Interval can not be greater than 24hrs.", "1"},
    };
    for (const Check& check : checks) {
        double value = platform::Val(check.field->text());
        if (check.wholeNumber)
            value = platform::ToInt32(value);
        if (value < check.low || value > check.high) {
            platform::dialogs().Message(QString::fromUtf8(check.message), this);
            check.field->setText(QString::fromUtf8(check.reset));
            return false;
        }
    }
    // A rotor value is stored only when the user changed it, and then it must be a number
    // the field holds.
    if (RotorValueEdited()) {
        if (!RotorValueFits(edtRotorVal->text())) {
            platform::dialogs().Message(IncompleteRotorMessage(), this);
            return false;
        }
    }
    const QString follow = pFollowUrl->text().trimmed();
    QString why;
    if (!follow.isEmpty() && !FollowLink::Valid(follow, &why)) {
        platform::dialogs().Message(QStringLiteral("This station cannot be followed: %1.").arg(why),
                                    this);
        return false;
    }
    if (popPort->currentIndex() < 0 && follow.isEmpty()) {
        platform::dialogs().Message(
            QStringLiteral("Please select a valid Ventaro Multi Device Port or Cancel and Quit"),
            this);
        return false;
    }
    return true;
}

bool wndPrefs::PrepareLogFile() {
    // Logging appends to this file and never creates folders, so a path that cannot hold the
    // file is refused here, while the user can still choose another one.
    const QString path = edtlogfile->toPlainText();
    const QFileInfo info(path);
    QString problem;
    if (path.trimmed().isEmpty())
        problem = QStringLiteral("No log file is chosen.\nPlease choose one with Set.");
    else if (!info.absoluteDir().exists() && !MakeDocumentsFolder(info.absolutePath()))
        problem = QStringLiteral("The folder of the log file does not exist:\n") +
                  info.absolutePath() + QStringLiteral("\nPlease choose the log file with Set.");
    else if (info.isDir())
        problem = QStringLiteral("The log file path names a folder:\n") + path +
                  QStringLiteral("\nPlease choose the log file with Set.");
    else if (!info.exists()) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            problem = QStringLiteral("The log file could not be created:\n") + path +
                      QStringLiteral("\nPlease choose another log file with Set.");
    }
    if (problem.isEmpty())
        return true;
    platform::dialogs().Message(problem, this);
    return false;
}

void wndPrefs::StoreSettings() {
    // In this order, each in the kind the file has always held it in.
    settings::LogInterval.Set(edtLogInterval->text());
    settings::SerialPortStr.Set(popPort->currentText());
    settings::Units.Set(popUnits->currentIndex() < 0 ? QString() : popUnits->currentText());
    settings::PostInternet.Set(chkPostInternet->isChecked());
    settings::DirInvert.Set(chkDirInvert->isChecked());
    settings::AveMethod.Set(qint32(popAveMeth->currentIndex()));
    settings::AutoLogStart.Set(chkAutoLogStart->isChecked());
    settings::AlarmSpeed.Set(edtAlarmSpeed->text());
    if (RotorValueEdited())
        settings::RotorVal.Set(edtRotorVal->text());
    settings::DirSmoothVal.Set(edtDirSmoothVal->text());
    settings::DirAdjustVal.Set(edtDirAdjust->text());
    settings::MinVoltCal.Set(edtDirMinVolt->text());
    settings::MaxVoltCal.Set(edtDirMaxVolt->text());
    settings::Url.Set(edtUrl->text());
    settings::LiveDisplayURL.Set(edtLiveDisplayURL->text());
    settings::LiveDisplayInterval.Set(popLiveDisplayInterval->currentText());
    settings::WindDataFilePath.Set(edtlogfile->toPlainText());
    // Written once chosen (a file that never followed a station keeps its lines); the saved
    // choice replaces a --follow given at start.
    const QString follow = pFollowUrl->text().trimmed();
    if (follow != settings::FollowUrl.Text())
        settings::FollowUrl.Set(follow);
    TheApp().FollowAddress = follow;
}
