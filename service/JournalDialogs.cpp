// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/JournalDialogs.h"

#include "service/JournalSink.h"

void JournalDialogs::Message(const QString& text, QObject*) {
    pSink.Write(JournalSink::Error, text);
}

bool JournalDialogs::AskAction(const QString& message, const QString& explanation, const QString&,
                               const QString& cancelCaption, QObject*) {
    QString text = message;
    if (!explanation.isEmpty())
        text += QLatin1Char(' ') + explanation;
    text += QStringLiteral(" (answered \"%1\": no one to ask)").arg(cancelCaption);
    pSink.Write(JournalSink::Warning, text);
    return false;
}

QString JournalDialogs::SaveFile(const QString&, const QString& prompt, const QString&, QObject*,
                                 const platform::SaveFileOptions&) {
    pSink.Write(JournalSink::Warning,
                QStringLiteral("%1 (cancelled: no file dialog without a display)").arg(prompt));
    return {};
}
