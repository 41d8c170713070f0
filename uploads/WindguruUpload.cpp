// SPDX-License-Identifier: GPL-3.0-or-later
#include "uploads/WindguruUpload.h"

#include "uploads/UploadForm.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

// Builds the Windguru request from the wind of the `interval` seconds ending at `end`, and judges
// its answer. Each request is signed with a salt: a salt left in nextSalt is used once and
// cleared, otherwise a random 64-bit number in hex is used. The hash is the MD5 of salt, station
// id and password, and is masked for a preview. A span with no good readings gives nullopt.
std::optional<UploadRequest> WindguruUpload::Build(const UploadWind& wind, qint64 end, int interval,
                                                   const UploadSettings& s, bool mask) const {
    // For example, end 1000 and interval 60 cover seconds 941 through 1000 inclusive.
    const WindSpan span = wind.Span(end - interval + 1, end);
    if (span.Empty())
        return std::nullopt;
    UploadRequest r;
    // unixtime is the newest second with readings, which can be earlier than `end`.
    r.measured = span.newest;
    QString salt = nextSalt;
    nextSalt.clear();
    if (salt.isEmpty())
        salt = QString::number(QRandomGenerator::global()->generate64(), 16);
    const QString uid = s.station.trimmed();
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash((salt + uid + s.password).toUtf8(), QCryptographicHash::Md5)
            .toHex());
    const wind::SpeedUnit& kn = wind::Knots();
    UploadForm f;
    f.Add(QStringLiteral("uid"), uid);
    f.Add(QStringLiteral("salt"), salt);
    f.Add(QStringLiteral("hash"), mask ? Masked() : hash);
    f.Add(QStringLiteral("unixtime"), QString::number(r.measured));
    f.Add(QStringLiteral("interval"), QString::number(interval));
    f.Add(QStringLiteral("wind_avg"), Speed(*span.mean, kn, 1),
          QStringLiteral("kn (mean of %1 s)").arg(interval));
    if (span.gust)
        f.Add(QStringLiteral("wind_max"), Speed(*span.gust, kn, 1),
              QStringLiteral("kn (highest 3-s mean)"));
    if (span.lull)
        f.Add(QStringLiteral("wind_min"), Speed(*span.lull, kn, 1),
              QStringLiteral("kn (lowest 3-s mean)"));
    // Windguru asks for only the values a station has: no direction in a calm.
    if (span.direction)
        f.Add(QStringLiteral("wind_direction"), Degrees(*span.direction),
              QStringLiteral("° (vector mean)"));
    else
        f.Note(QStringLiteral("wind_direction left out (calm)"));
    r.url = f.Url(Url(s));
    r.values = f.Values();
    // Both the password and the real hash are listed, even when masked, so that any text shown of
    // the request can hide them.
    r.secrets << s.password << hash;
    return r;
}

UploadResult WindguruUpload::Judge(int status, const QByteArray& body) const {
    UploadResult r = UploadNetwork::Judge(status, body);
    if (r.outcome != UploadOutcome::Sent)
        return r;
    // Only an answer starting with OK counts as sent. For example, "ERROR wrong hash" becomes
    // BadPassword, and any other text becomes a refusal quoting the answer.
    const QByteArray text = body.trimmed();
    if (text.startsWith("OK"))
        return r;
    const QByteArray lower = text.toLower();
    if (lower.contains("hash") || lower.contains("password") || lower.contains("auth"))
        r.outcome = UploadOutcome::BadPassword;
    else {
        r.outcome = UploadOutcome::Refused;
        r.detail = Words(body);
    }
    return r;
}
