// SPDX-License-Identifier: GPL-3.0-or-later
#include "uploads/UploadForm.h"

QByteArray UploadForm::Encode(const QString& value) {
    // Only the unreserved characters stay as they are, and "*", which no form decoder reads as
    // anything but itself (so a masked "********" stays readable).
    return QUrl::toPercentEncoding(value, "*");
}

void UploadForm::Add(const QString& name, const QString& value) {
    if (!pQuery.isEmpty())
        pQuery += '&';
    pQuery += Encode(name) + '=' + Encode(value);
}

void UploadForm::Add(const QString& name, const QString& value, const QString& shown) {
    Add(name, value);
    pValues << (shown.isEmpty() ? name + QLatin1Char(' ') + value
                : shown.startsWith(QChar(0x00B0))
                    ? name + QLatin1Char(' ') + value + shown
                    : name + QLatin1Char(' ') + value + QLatin1Char(' ') + shown);
}

QUrl UploadForm::Url(const QString& address) const {
    QUrl url(address);
    // Already encoded in full: taken as it is, every escape kept.
    url.setQuery(QString::fromLatin1(pQuery), QUrl::StrictMode);
    return url;
}
