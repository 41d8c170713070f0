// SPDX-License-Identifier: GPL-3.0-or-later
#include "uploads/UploadNetwork.h"

#include "platform/Version.h"
#include "uploads/UploadForm.h"
#include "wind/WindUnits.h"

#include <cmath>

UploadResult UploadNetwork::Judge(int status, const QByteArray& body) const {
    UploadResult r;
    r.status = status;
    if (status == 401 || status == 403) {
        r.outcome = UploadOutcome::BadPassword;
    } else if (status == 429) {
        r.outcome = UploadOutcome::TooSoon;
    } else if (status >= 500) {
        r.outcome = UploadOutcome::ServerError;
    } else if (status >= 200 && status < 300) {
        r.outcome = UploadOutcome::Sent;
    } else if (status >= 300 && status < 400) {
        // Uploads follow no redirect: the password would go wherever it points.
        r.outcome = UploadOutcome::Refused;
    } else {
        r.outcome = UploadOutcome::Refused;
        r.detail = Words(body);
    }
    return r;
}

int UploadNetwork::Interval(const UploadSettings& s) const {
    const int asked = s.interval > 0 ? s.interval : DefaultInterval();
    return std::max(asked, MinimumInterval());
}

QString UploadNetwork::Url(const UploadSettings& s) const {
    const QString url = s.url.trimmed();
    return url.isEmpty() ? DefaultUrl() : url;
}

QString UploadNetwork::Missing(const UploadSettings& s) const {
    if (s.station.trimmed().isEmpty())
        return QStringLiteral("no station id");
    if (NeedsPassword() && s.password.isEmpty())
        return QStringLiteral("no password");
    if (NeedsPosition() && !s.havePosition)
        return QStringLiteral("no latitude and longitude");
    return {};
}

QString UploadNetwork::MissingLabel(const UploadSettings& s) const {
    if (s.station.trimmed().isEmpty())
        return QString::fromUtf8(pRow.stationLabel);
    if (NeedsPassword() && s.password.isEmpty())
        return QString::fromUtf8(pRow.passwordLabel);
    if (NeedsPosition() && !s.havePosition)
        return QStringLiteral("Latitude:");
    return {};
}

QString UploadNetwork::SoftwareType() {
    return QStringLiteral("Ventaro-") + platform::version::ShortVersion();
}

QString UploadNetwork::Speed(double mps, const wind::SpeedUnit& unit, int decimals) {
    const double value = wind::FromMps(mps, unit);
    const double scale = std::pow(10.0, decimals);
    double rounded = std::round(value * scale) / scale;
    if (rounded == 0.0)
        rounded = 0.0; // never "-0"
    return QString::number(rounded, 'f', decimals);
}

QString UploadNetwork::Degrees(double degrees) {
    int d = int(std::lround(degrees)) % 360;
    if (d < 0)
        d += 360;
    return QString::number(d);
}

QString UploadNetwork::Words(const QByteArray& body) {
    QString text = QString::fromUtf8(body.left(200)).simplified();
    QString clean;
    for (const QChar c : text)
        if (c.isPrint())
            clean.append(c);
    if (clean.size() > 60)
        clean = clean.left(60) + QStringLiteral("…");
    return clean;
}

QString UploadRequest::Text() const {
    if (IsAprs())
        return QStringLiteral("APRS-IS %1:%2\n%3%4")
            .arg(host)
            .arg(port)
            .arg(QString::fromLatin1(login), QString::fromLatin1(packet))
            .trimmed();
    QString text = QStringLiteral("GET ") + url.toString(QUrl::FullyEncoded);
    for (const auto& [name, value] : headers)
        text +=
            QStringLiteral("\n%1: %2").arg(QString::fromLatin1(name), QString::fromLatin1(value));
    return text;
}

QString UploadRequest::MaskedText() const {
    QString text = Text();
    for (const QString& secret : secrets) {
        if (secret.isEmpty())
            continue;
        text.replace(secret, UploadNetwork::Masked());
        text.replace(QString::fromLatin1(UploadForm::Encode(secret)), UploadNetwork::Masked());
    }
    return text;
}
