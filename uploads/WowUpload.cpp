// SPDX-License-Identifier: GPL-3.0-or-later
#include "uploads/WowUpload.h"

#include "uploads/UploadForm.h"

#include <QDateTime>

// Two spans end at `end`: the interval's, for the gust, and the last 600 seconds (end-599..end),
// for speed and direction. A request is built only when both hold samples.
std::optional<UploadRequest> WowUpload::Build(const UploadWind& wind, qint64 end, int interval,
                                              const UploadSettings& s, bool mask) const {
    const WindSpan span = wind.Span(end - interval + 1, end);
    const WindSpan ten = wind.Span(end - 599, end);
    if (span.Empty() || ten.Empty())
        return std::nullopt;
    UploadRequest r;
    r.measured = span.newest;
    const wind::SpeedUnit& mph = wind::Mph();
    UploadForm f;
    f.Add(QStringLiteral("siteid"), s.station.trimmed());
    // With `mask` set a masked form replaces the key in the form; the real password is still added
    // to the secrets.
    f.Add(QStringLiteral("siteAuthenticationKey"), mask ? Masked() : s.password);
    // The newest sample's time in the interval, not `end`, formatted in UTC.
    f.Add(QStringLiteral("dateutc"), QDateTime::fromSecsSinceEpoch(r.measured, Qt::UTC)
                                         .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    f.Add(QStringLiteral("softwaretype"), SoftwareType());
    if (ten.direction)
        f.Add(QStringLiteral("winddir"), Degrees(*ten.direction),
              QStringLiteral("° (vector mean of 10 min)"));
    else
        f.Note(QStringLiteral("winddir left out (calm)"));
    // The speed is the 10-minute mean, not the interval's, in mph to one decimal.
    f.Add(QStringLiteral("windspeedmph"), Speed(*ten.mean, mph, 1),
          QStringLiteral("mph (mean of 10 min)"));
    // The gust is sent only when the interval has one; its direction is added only when known,
    // with no note when it is missing.
    if (span.gust) {
        f.Add(QStringLiteral("windgustmph"), Speed(*span.gust, mph, 1),
              QStringLiteral("mph (highest 3-s mean of %1 s)").arg(interval));
        if (span.gustDirection)
            f.Add(QStringLiteral("windgustdir"), Degrees(*span.gustDirection), QStringLiteral("°"));
    }
    r.url = f.Url(Url(s));
    r.values = f.Values();
    r.secrets << s.password;
    return r;
}
