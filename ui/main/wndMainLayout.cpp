// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's frame: menu bar, window properties, size and place, the debug log, and the
// close request that shuts the connection and logging down.
#include "ui/main/wndMain.h"

#include "alerts/AlertsSettings.h"
#include "platform/Platform.h"
#include "prefs/Settings.h"
#include "ui/alerts/AlertsTray.h"
#include "ui/history/HistoryWindow.h"
#include "ui/main/MenuBar1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

namespace {

// The debug log keeps at most this many lines, so a long debug run cannot grow without bound.
constexpr int DebugLogMaxLines = 20000;

} // namespace

void wndMain::Layout() {
    setMenuBar(MenuBar1::Shared());
    setWindowTitle(QStringLiteral("Untitled"));
    // A document window with close and minimise boxes and no maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Not resizable in normal mode; the debug layout lifts the limits.
    const int menu = MenuBarHeight();
    setMinimumSize(NormalWidth, NormalHeight + menu);
    setMaximumSize(NormalWidth, NormalHeight + menu);
    SetContentSize(NormalWidth, NormalHeight);
}

int wndMain::MenuBarHeight() const {
    const QWidget* bar = menuWidget();
    if (!bar)
        return 0;
    // A menu bar shown by the desktop outside the window takes no room in it.
    if (const auto* menuBar = qobject_cast<const QMenuBar*>(bar);
        menuBar && menuBar->isNativeMenuBar())
        return 0;
    return bar->sizeHint().height();
}

int wndMain::ContentWidth() const {
    return width();
}

int wndMain::ContentHeight() const {
    return height() - MenuBarHeight();
}

void wndMain::SetContentSize(int width, int height) {
    resize(width, height + MenuBarHeight());
}

void wndMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    PlaceDebugControls();
}

void wndMain::PlaceDebugControls() {
    if (!edtDebugLog)
        return;
    const int w = ContentWidth();
    const int h = ContentHeight();
    // The log area is fixed to all four sides, 20 from each side and the bottom; the "Log" box
    // stays at the left and "Clear" keeps its distance from the right edge.
    edtDebugLog->setGeometry(20, 297, qMax(0, w - 40), qMax(0, h - 20 - 297));
    chkLog->move(20, 265);
    pshClear->move(w - 20 - pshClear->width(), 265);
}

bool wndMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == staWindSpeed && event->type() == QEvent::MouseButtonPress) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        staWindSpeed_MouseDown(at.x(), at.y());
    }
    return QMainWindow::eventFilter(watched, event);
}

void wndMain::closeEvent(QCloseEvent* event) {
    // Kept in the tray: the window goes, the station and its alerts go on.
    if (!pQuitting && !pClosed && pTray && pTray->InTray() &&
        AlertsSettings::FromPrefs().keepInTray) {
        hide();
        event->ignore();
        return;
    }
    // The close sequence runs once, however many close requests arrive while quitting.
    if (!pClosed) {
        pClosed = true;
        Event_CancelClose(false);
    }
    event->accept();
    Event_Close();
}

void wndMain::Quit() {
    // Closing kept in the tray only hides the window; quitting runs the close sequence, also
    // for a window hidden in the tray (a hidden window is not among the windows the
    // application closes). A window that never opened has nothing to store.
    pQuitting = true;
    if (pOpened && !pClosed)
        close();
}

bool wndMain::Event_CancelClose(bool appQuitting) {
    Q_UNUSED(appQuitting); // closing does the same whether or not the application quits
    // The port is freed and nothing may tick into a window that is closing.
    pStation->Close();
    pStation->StopOutputs();
    if (pHistoryWindow)
        pHistoryWindow->close(); // stores its place before the preferences are written
    if (LoggingOn())
        StopLogging();
    settings::WindowWidth.Set(qint32(ContentWidth()));
    settings::WindowHeight.Set(qint32(ContentHeight()));
    settings::WindowTop.Set(qint32(y()));
    settings::WindowLeft.Set(qint32(x()));
    return false;
}

void wndMain::ShowLog() {
    chkLog->setVisible(true);
    chkLog->setChecked(true);
    pshClear->setVisible(true);
    edtDebugLog->setVisible(true);
    edtDebugLog->setMaximumBlockCount(DebugLogMaxLines);

    const qint32 width = settings::WindowWidth.Int32();
    qint32 height = settings::WindowHeight.Int32();
    // A stored normal-mode height means the last run was not a debug run.
    if (height == NormalHeight)
        height = DebugHeight;

    // The limits apply before the stored size, so a missing or damaged size (0, or beyond the
    // screen) opens a usable window rather than an empty or oversized one.
    const int menu = MenuBarHeight();
    setMaximumSize(DebugMaxSize, DebugMaxSize + menu);
    setMinimumSize(NormalWidth, DebugMinHeight + menu);
    SetContentSize(width, height);
}

void wndMain::logText(const QString& text) {
    const QDateTime now = platform::clock().Now();
    if (!chkLog->isChecked())
        return;
    edtDebugLog->moveCursor(QTextCursor::End);
    edtDebugLog->insertPlainText(DisplayDateTime(now) + QStringLiteral("--> ") + text +
                                 QLatin1Char('\n'));
}

void wndMain::pshClear_Action() {
    edtDebugLog->clear();
}

QString wndMain::DisplayDateTime(const QDateTime& when) {
    if (!when.isValid())
        return {};
    // One format for the whole stamp, so the long time's zone is that of the stamp itself.
    const QLocale locale = QLocale::system();
    return locale.toString(when, locale.dateFormat(QLocale::ShortFormat) + QStringLiteral(", ") +
                                     locale.timeFormat(QLocale::LongFormat));
}

QPoint wndMain::OnScreen(const QPoint& position) const {
    const QRect frame(position, size());
    const auto screens = QGuiApplication::screens();
    for (const QScreen* screen : screens) {
        if (screen->availableGeometry().intersects(frame))
            return position;
    }
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->availableGeometry().topLeft() : position;
}
