// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/OrderlyShutdown.h"

#include <QApplication>
#include <QDebug>
#include <QDialog>
#include <QTimer>
#include <QWidget>

OrderlyShutdown::OrderlyShutdown(platform::Dialogs* desktopDialogs, QObject* parent)
    : QObject(parent), pDialogs(desktopDialogs) {}

void OrderlyShutdown::Begin() {
    if (pBegun)
        return;
    pBegun = true;
    CloseDialogs();
    // The close sequence runs from the event loop once the dialogs' own loops have returned,
    // never from inside the handler that was showing one.
    QTimer::singleShot(0, this, &OrderlyShutdown::Finish);
}

void OrderlyShutdown::CloseDialogs() {
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog && dialog->isVisible())
            dialog->reject();
    }
}

void OrderlyShutdown::Finish() {
    // A handler that resumed after its dialog closed may have opened another window meanwhile.
    CloseDialogs();
    // A main window that was never opened has nothing to store: the application just quits.
    // One that was, shown or kept in the tray, runs its close sequence.
    if (pWindow && pQuit)
        pQuit();
    else if (pWindow && pWindow->isVisible())
        pWindow->close();
    QCoreApplication::quit();
}

void OrderlyShutdown::Message(const QString& text, QObject* parent) {
    if (pBegun) {
        qWarning().noquote() << text;
        return;
    }
    pDialogs->Message(text, parent);
}

bool OrderlyShutdown::AskAction(const QString& message, const QString& explanation,
                                const QString& actionCaption, const QString& cancelCaption,
                                QObject* parent) {
    if (pBegun) {
        qWarning().noquote() << message;
        return false;
    }
    return pDialogs->AskAction(message, explanation, actionCaption, cancelCaption, parent);
}

QString OrderlyShutdown::SaveFile(const QString& folder, const QString& prompt,
                                  const QString& suggestedName, QObject* parent,
                                  const platform::SaveFileOptions& options) {
    if (pBegun)
        return {};
    return pDialogs->SaveFile(folder, prompt, suggestedName, parent, options);
}
