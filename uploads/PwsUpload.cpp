// SPDX-License-Identifier: GPL-3.0-or-later
#include "uploads/PwsUpload.h"

#include <QJsonDocument>
#include <QJsonObject>

UploadResult PwsUpload::Judge(int status, const QByteArray& body) const {
    UploadResult r = UploadNetwork::Judge(status, body);
    if (r.outcome != UploadOutcome::Sent)
        return r;
    // A 200 answer can still refuse: its JSON says "success": false and gives an "error"
    // (a code and a description), or, as Weather Underground's protocol does, plain words.
    const QByteArray text = body.trimmed();
    QString code, words;
    const QJsonDocument json = QJsonDocument::fromJson(text);
    if (json.isObject()) {
        const QJsonObject o = json.object();
        const QJsonValue error = o.value(QStringLiteral("error"));
        const bool failed = o.value(QStringLiteral("success")) == QJsonValue(false) ||
                            (error.isObject() || (error.isString() && !error.toString().isEmpty()));
        if (!failed)
            return r;
        if (error.isObject()) {
            code = error.toObject().value(QStringLiteral("code")).toString();
            words = error.toObject().value(QStringLiteral("description")).toString();
        } else {
            words = error.toString();
        }
        if (words.isEmpty())
            words = code.isEmpty() ? QStringLiteral("not accepted") : code;
    } else {
        const QByteArray lower = text.toLower();
        const bool refusal =
            lower.contains("error") || lower.contains("invalid") || lower.contains("unauthori");
        if (text.isEmpty() || lower.startsWith("success") || !refusal)
            return r;
        words = Words(body);
    }
    const QString lower = (code + QLatin1Char(' ') + words).toLower();
    if (lower.contains(QLatin1String("password")) || lower.contains(QLatin1String("key")) ||
        lower.contains(QLatin1String("auth")) || lower.contains(QLatin1String("client")) ||
        lower.contains(QLatin1String("credential"))) {
        r.outcome = UploadOutcome::BadPassword;
    } else {
        r.outcome = UploadOutcome::Refused;
        r.detail = Words(words.toUtf8());
    }
    return r;
}
