// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordingDialogs.h"

void RecordingDialogs::Message(const QString& text, QObject*) {
    messages << text;
    if (onMessage)
        onMessage(text);
}

bool RecordingDialogs::AskAction(const QString& message, const QString& explanation,
                                 const QString& actionCaption, const QString& cancelCaption,
                                 QObject*) {
    asked << message + QLatin1Char('\n') + explanation;
    askedButtons << actionCaption + QLatin1Char('|') + cancelCaption;
    return actionAnswers.isEmpty() ? false : actionAnswers.takeFirst();
}

QString RecordingDialogs::SaveFile(const QString& folder, const QString& prompt,
                                   const QString& suggestedName, QObject*,
                                   const platform::SaveFileOptions& options) {
    saveRequests << folder + QLatin1Char('|') + prompt + QLatin1Char('|') + suggestedName;
    saveOptions << options;
    return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
}

QString RecordingDialogs::OpenFile(const QString& folder, const QString& prompt, const QStringList&,
                                   QObject*) {
    openRequests << folder + QLatin1Char('|') + prompt;
    return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
}
