// SPDX-License-Identifier: GPL-3.0-or-later
#include "uploads/WindyUpload.h"

#include "uploads/UploadForm.h"

// Builds one Windy request from the samples whose times lie in the interval ending at `end`, both
// ends included: with end 1000 and interval 60 the span is 941..1000. An empty span gives no
// request, so nothing is sent.
std::optional<UploadRequest> WindyUpload::Build(const UploadWind& wind, qint64 end, int interval,
                                                const UploadSettings& s, bool mask) const {
    const WindSpan span = wind.Span(end - interval + 1, end);
    if (span.Empty())
        return std::nullopt;
    UploadRequest r;
    // The newest sample's time in the span, not `end`, is both the `ts` value and the request's
    // measured time.
    r.measured = span.newest;
    const wind::SpeedUnit& ms = wind::MetresPerSecond();
    UploadForm f;
    f.Add(QStringLiteral("id"), s.station.trimmed());
    f.Add(QStringLiteral("ts"), QString::number(r.measured));
    f.Add(QStringLiteral("wind"), Speed(*span.mean, ms, 1),
          QStringLiteral("m/s (mean of %1 s)").arg(interval));
    if (span.gust)
        f.Add(QStringLiteral("gust"), Speed(*span.gust, ms, 1),
              QStringLiteral("m/s (highest 3-s mean of %1 s)").arg(interval));
    if (span.direction)
        f.Add(QStringLiteral("winddir"), Degrees(*span.direction),
              QStringLiteral("° (vector mean)"));
    else
        f.Note(QStringLiteral("winddir left out (calm)"));
    f.Add(QStringLiteral("softwaretype"), SoftwareType());
    r.url = f.Url(Url(s));
    r.values = f.Values();
    // The password travels only in this header; with `mask` set a masked form stands in for it,
    // and the real password is listed among the secrets either way.
    r.headers.append({"Authorization", "Bearer " + (mask ? Masked() : s.password).toUtf8()});
    r.secrets << s.password;
    return r;
}

UploadResult WindyUpload::Judge(int status, const QByteArray& body) const {
    // A body containing "too soon" counts as TooSoon whatever the status; every other answer is
    // judged by the base rules.
    if (body.contains("too soon")) {
        UploadResult r;
        r.status = status;
        r.outcome = UploadOutcome::TooSoon;
        return r;
    }
    return UploadNetwork::Judge(status, body);
}
