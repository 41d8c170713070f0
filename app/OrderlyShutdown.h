// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/Dialogs.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <utility>

// Ends the application the way closing its main window does, also when asked from outside (a
// signal) while a modal dialog is up. Installed as the program's dialogs, it passes every
// dialog on to the desktop's until the shutdown begins; from then on it shows none (message
// texts go to the error output), closes the dialogs that are open so that their event loops
// return, and then closes the main window, whose close sequence stores what must be kept and
// quits.
class OrderlyShutdown : public QObject, public platform::Dialogs {
    Q_OBJECT
public:
    explicit OrderlyShutdown(platform::Dialogs* desktopDialogs, QObject* parent = nullptr);

    // `quit`, when given, runs the main window's close sequence also when the window is
    // hidden (kept in the tray); without it a shown window is closed.
    void SetMainWindow(QWidget* window, std::function<void()> quit = {}) {
        pWindow = window;
        pQuit = std::move(quit);
    }
    bool Begun() const { return pBegun; }
    // Starts the shutdown; later calls do nothing.
    void Begin();

    void Message(const QString& text, QObject* parent = nullptr) override;
    bool AskAction(const QString& message, const QString& explanation, const QString& actionCaption,
                   const QString& cancelCaption, QObject* parent = nullptr) override;
    QString SaveFile(const QString& folder, const QString& prompt, const QString& suggestedName,
                     QObject* parent = nullptr,
                     const platform::SaveFileOptions& options = {}) override;

private:
    void CloseDialogs();
    void Finish();

    platform::Dialogs* pDialogs;
    QPointer<QWidget> pWindow;
    std::function<void()> pQuit;
    bool pBegun = false;
};
