// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;
class WindStation;
class AlertsOutput;

// The tray icon of the window program: the current speed and the alarm and alerts in its
// tooltip and picture (and each go/no-go profile's level when there are profiles), and a menu
// to show the window, reset, open Go / no-go, stop the job being recorded and quit. Shown only
// where the desktop has a tray.
class AlertsTray : public QObject {
    Q_OBJECT
public:
    AlertsTray(WindStation* station, QWidget* window, QObject* parent = nullptr);
    ~AlertsTray() override;

    // Whether the icon is in a tray (the desktop has one and it is shown).
    bool InTray() const;
    // The tooltip as it stands: "Ventaro: 12.3 kn, alarm, 1 alert on: Gust over 25 kn".
    QString ToolTip() const;
    QAction* ShowAction() const { return pShow; }
    QAction* ResetAction() const { return pReset; }
    QAction* QuitAction() const { return pQuit; }
    QAction* GoNoGoAction() const { return pGoNoGo; }
    QAction* StopJobAction() const { return pStopJob; }

signals:
    void quitRequested();
    // "Go / no-go…": the window opens it (starting a job needs a name and an operator).
    void goNoGoRequested();

private:
    void Update();

    QPointer<WindStation> pStation;
    QPointer<QWidget> pWindow;
    QPointer<AlertsOutput> pAlerts;
    QSystemTrayIcon* pIcon = nullptr;
    QMenu* pMenu = nullptr;
    QAction* pShow = nullptr;
    QAction* pReset = nullptr;
    QAction* pQuit = nullptr;
    QAction* pGoNoGo = nullptr;
    QAction* pStopJob = nullptr;
    QString pSpeed;
    bool pAlarm = false;
};
