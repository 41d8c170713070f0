// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/Dialogs.h"

class JournalSink;

// The dialogs of a program without a display: every message box text becomes one journal line
// (an error: a message box tells of something that went wrong), a question is logged and
// answered with its cancel button, and a save-file dialog is logged and cancelled. Nothing
// blocks and nothing waits for a user.
class JournalDialogs : public platform::Dialogs {
public:
    explicit JournalDialogs(const JournalSink& sink) : pSink(sink) {}

    void Message(const QString& text, QObject* parent = nullptr) override;
    bool AskAction(const QString& message, const QString& explanation, const QString& actionCaption,
                   const QString& cancelCaption, QObject* parent = nullptr) override;
    QString SaveFile(const QString& folder, const QString& prompt, const QString& suggestedName,
                     QObject* parent = nullptr,
                     const platform::SaveFileOptions& options = {}) override;

private:
    const JournalSink& pSink;
};
