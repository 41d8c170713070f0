// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/Dialogs.h"

namespace platform {

// Message boxes and file dialogs of the desktop, window-modal on the given parent window
// (a sheet on desktops that have them), application-modal without one.
class DesktopDialogs : public Dialogs {
public:
    void Message(const QString& text, QObject* parent) override;
    bool AskAction(const QString& message, const QString& explanation, const QString& actionCaption,
                   const QString& cancelCaption, QObject* parent) override;
    QString SaveFile(const QString& folder, const QString& prompt, const QString& suggestedName,
                     QObject* parent, const SaveFileOptions& options) override;
    QString OpenFile(const QString& folder, const QString& prompt, const QStringList& filters,
                     QObject* parent) override;
};

} // namespace platform
