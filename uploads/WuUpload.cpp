// SPDX-License-Identifier: GPL-3.0-or-later
#include "uploads/WuUpload.h"

#include "uploads/UploadForm.h"

#include <QDateTime>

namespace {

// Adds a speed in mph to one decimal, labelled with `what`; a missing value adds nothing, not even
// a note.
void AddSpeed(UploadForm& f, const char* name, const std::optional<double>& mps,
              const QString& what) {
    if (mps)
        f.Add(QLatin1String(name), UploadNetwork::Speed(*mps, wind::Mph(), 1),
              QStringLiteral("mph (%1)").arg(what));
}

// A missing direction is recorded as a note that the field was left out as calm.
void AddDirection(UploadForm& f, const char* name, const std::optional<double>& degrees) {
    if (degrees)
        f.Add(QLatin1String(name), UploadNetwork::Degrees(*degrees), QStringLiteral("°"));
    else
        f.Note(QStringLiteral("%1 left out (calm)").arg(QLatin1String(name)));
}

} // namespace

// Three spans end at `end`: the interval's, the last 120 seconds (end-119..end) and the last 600.
// Only the interval's span must hold samples; an empty 2- or 10-minute span just leaves its fields
// out or notes them as calm.
std::optional<UploadRequest> WuUpload::Build(const UploadWind& wind, qint64 end, int interval,
                                             const UploadSettings& s, bool mask) const {
    const WindSpan now = wind.Span(end - interval + 1, end);
    if (now.Empty())
        return std::nullopt;
    const WindSpan two = wind.Span(end - 119, end);
    const WindSpan ten = wind.Span(end - 599, end);
    UploadRequest r;
    // dateutc is the newest sample's time in the interval, not `end`.
    r.measured = now.newest;
    UploadForm f;
    f.Add(QStringLiteral("action"), QStringLiteral("updateraw"));
    f.Add(QStringLiteral("ID"), s.station.trimmed());
    f.Add(QStringLiteral("PASSWORD"), mask ? Masked() : s.password);
    f.Add(QStringLiteral("dateutc"), QDateTime::fromSecsSinceEpoch(r.measured, Qt::UTC)
                                         .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    const QString over = QStringLiteral("mean of %1 s").arg(interval);
    AddDirection(f, "winddir", now.direction);
    AddSpeed(f, "windspeedmph", now.mean, over);
    AddSpeed(f, "windgustmph", now.gust, QStringLiteral("highest 3-s mean of %1 s").arg(interval));
    // A gust direction is written, or noted as calm, only alongside a gust, so a span without a
    // gust adds neither.
    if (now.gust)
        AddDirection(f, "windgustdir", now.gustDirection);
    AddSpeed(f, "windspdmph_avg2m", two.mean, QStringLiteral("mean of 2 min"));
    AddDirection(f, "winddir_avg2m", two.direction);
    AddSpeed(f, "windgustmph_10m", ten.gust, QStringLiteral("highest 3-s mean of 10 min"));
    if (ten.gust)
        AddDirection(f, "windgustdir_10m", ten.gustDirection);
    f.Add(QStringLiteral("softwaretype"), SoftwareType());
    r.url = f.Url(Url(s));
    r.values = f.Values();
    r.secrets << s.password;
    return r;
}

UploadResult WuUpload::Judge(int status, const QByteArray& body) const {
    UploadResult r = UploadNetwork::Judge(status, body);
    // Only answers the base judged Sent are checked further; the body must then start with
    // "success", with case and surrounding space ignored.
    if (r.outcome != UploadOutcome::Sent)
        return r;
    const QByteArray lower = body.trimmed().toLower();
    if (lower.startsWith("success"))
        return r;
    // A body mentioning "password", "unauthori" or "key" in any case is a bad password; any other
    // text is a refusal with the body's words as detail.
    if (lower.contains("password") || lower.contains("unauthori") || lower.contains("key"))
        r.outcome = UploadOutcome::BadPassword;
    else {
        r.outcome = UploadOutcome::Refused;
        r.detail = Words(body);
    }
    return r;
}
