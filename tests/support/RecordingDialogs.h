// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/Dialogs.h"

#include <QStringList>

#include <functional>

// Records every dialog instead of showing it, and answers from a script, so nothing blocks.
class RecordingDialogs : public platform::Dialogs {
public:
    void Message(const QString& text, QObject* parent = nullptr) override;
    bool AskAction(const QString& message, const QString& explanation, const QString& actionCaption,
                   const QString& cancelCaption, QObject* parent = nullptr) override;
    QString SaveFile(const QString& folder, const QString& prompt, const QString& suggestedName,
                     QObject* parent = nullptr,
                     const platform::SaveFileOptions& options = {}) override;
    QString OpenFile(const QString& folder, const QString& prompt, const QStringList& filters = {},
                     QObject* parent = nullptr) override;

    QStringList messages;     // texts of Message(), in order
    QStringList asked;        // message + "\n" + explanation of each AskAction()
    QStringList askedButtons; // action + "|" + cancel captions of each AskAction()
    QStringList saveRequests; // folder + "|" + prompt + "|" + suggested name
    QList<platform::SaveFileOptions> saveOptions; // the options of each SaveFile(), in order
    QList<bool> actionAnswers; // answers for AskAction(), taken in order; false when empty
    QStringList saveAnswers;   // answers for SaveFile(), taken in order; "" when empty
    QStringList openRequests;  // folder + "|" + prompt of each OpenFile()
    QStringList openAnswers;   // answers for OpenFile(), taken in order; "" when empty
    // Run inside Message() (e.g. to check state while a "modal" box is up).
    std::function<void(const QString&)> onMessage;
};
