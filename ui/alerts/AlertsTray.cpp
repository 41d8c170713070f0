// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/alerts/AlertsTray.h"

#include "alerts/AlertsOutput.h"
#include "station/WindStation.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>

namespace {

// The window's icon with a red dot while the alarm or an alert is on.
QIcon Picture(const QIcon& base, bool alert) {
    QPixmap pixmap = base.isNull() ? QPixmap(32, 32) : base.pixmap(32, 32);
    if (base.isNull())
        pixmap.fill(QColor(30, 110, 180));
    if (alert) {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(210, 30, 30));
        painter.setPen(Qt::white);
        painter.drawEllipse(QRectF(16, 16, 15, 15));
    }
    return QIcon(pixmap);
}

} // namespace

AlertsTray::AlertsTray(WindStation* station, QWidget* window, QObject* parent)
    : QObject(parent), pStation(station), pWindow(window) {
    pMenu = new QMenu(window);
    pMenu->setObjectName(QStringLiteral("mnuTray"));
    pShow = pMenu->addAction(QStringLiteral("Show Ventaro"));
    pShow->setObjectName(QStringLiteral("trayShow"));
    pReset = pMenu->addAction(QStringLiteral("Reset Displays"));
    pReset->setObjectName(QStringLiteral("trayReset"));
    pGoNoGo = pMenu->addAction(QStringLiteral("Go / no-go…"));
    pGoNoGo->setObjectName(QStringLiteral("trayGoNoGo"));
    pStopJob = pMenu->addAction(QStringLiteral("Stop job"));
    pStopJob->setObjectName(QStringLiteral("trayStopJob"));
    pStopJob->setEnabled(false);
    pMenu->addSeparator();
    pQuit = pMenu->addAction(QStringLiteral("Quit"));
    pQuit->setObjectName(QStringLiteral("trayQuit"));
    connect(pShow, &QAction::triggered, this, [this] {
        if (!pWindow)
            return;
        pWindow->showNormal();
        pWindow->raise();
        pWindow->activateWindow();
    });
    connect(pReset, &QAction::triggered, this, [this] {
        if (pStation)
            pStation->RequestReset(QStringLiteral("the tray menu"));
    });
    connect(pQuit, &QAction::triggered, this, &AlertsTray::quitRequested);
    connect(pGoNoGo, &QAction::triggered, this, &AlertsTray::goNoGoRequested);
    connect(pStopJob, &QAction::triggered, this, [this] {
        if (!pStation)
            return;
        JobRequest request;
        request.kind = JobRequest::Kind::Stop;
        request.who = QStringLiteral("tray");
        pStation->RequestJob(request, nullptr);
    });

    pIcon = new QSystemTrayIcon(this);
    pIcon->setContextMenu(pMenu);
    connect(pIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick)
            pShow->trigger();
    });
    if (station) {
        connect(station, &WindStation::readingTaken, this, [this](const StationReading& r) {
            pSpeed = QStringLiteral("%1 %2").arg(r.speed, 0, 'f', 1).arg(r.units);
            Update();
        });
        connect(station, &WindStation::alarmChanged, this, [this](bool latched) {
            pAlarm = latched;
            Update();
        });
        connect(station, &WindStation::workChanged, this, &AlertsTray::Update);
        pAlerts = station->Output<AlertsOutput>();
        if (pAlerts)
            connect(pAlerts, &AlertsOutput::alertsChanged, this, &AlertsTray::Update);
    }
    Update();
    if (QSystemTrayIcon::isSystemTrayAvailable())
        pIcon->show();
}

AlertsTray::~AlertsTray() = default;

bool AlertsTray::InTray() const {
    return pIcon->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

QString AlertsTray::ToolTip() const {
    QStringList parts;
    parts << (pSpeed.isEmpty() ? QStringLiteral("no reading yet") : pSpeed);
    if (pAlarm)
        parts << QStringLiteral("alarm");
    const QStringList active = pAlerts ? pAlerts->ActiveTitles() : QStringList();
    if (!active.isEmpty())
        parts << QStringLiteral("%1 alert%2 on: %3")
                     .arg(active.size())
                     .arg(active.size() == 1 ? "" : "s")
                     .arg(active.join(QStringLiteral("; ")));
    if (pStation)
        for (const AnnouncedProfile& p : pStation->Work().profiles)
            parts << p.name + QLatin1Char(' ') + p.level;
    return QStringLiteral("Ventaro: ") + parts.join(QStringLiteral(", "));
}

void AlertsTray::Update() {
    const bool alert = pAlarm || (pAlerts && pAlerts->ActiveCount() > 0);
    pIcon->setIcon(Picture(pWindow ? pWindow->windowIcon() : QIcon(), alert));
    pIcon->setToolTip(ToolTip());
    pStopJob->setEnabled(pStation && pStation->Work().job.running);
}
