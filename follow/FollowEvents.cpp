// SPDX-License-Identifier: GPL-3.0-or-later
#include "follow/FollowEvents.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace follow {

namespace {

// Any parse error, or a document whose top level is not an object, yields an empty object, so
// every later lookup finds nothing and the callers fall back to their defaults or reject the
// event.
QJsonObject ObjectOf(const QByteArray& data) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    return error.error == QJsonParseError::NoError && doc.isObject() ? doc.object() : QJsonObject();
}

// A finite number, or nothing (null, missing, text).
std::optional<double> Number(const QJsonValue& value) {
    // Strings, booleans, null and a missing key all fail the isDouble test, and the isfinite test
    // keeps infinities and NaN out of every figure built on this.
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

// The metres per second of a speed object ({"mps", "value", "unit"}); nothing for null. Both
// figures are rounded to hundredths: the speed taken is one that rounds to both (the middle
// of where they agree), so this station says again what the source said, in m/s and in the
// source's unit (`perMps`, its value of 1 m/s) alike.
std::optional<double> Mps(const QJsonValue& value, double perMps = 0) {
    const QJsonObject o = value.toObject();
    const std::optional<double> mps = Number(o.value(QStringLiteral("mps")));
    // A null or missing speed object reads as an empty object, so it ends here, as does a negative
    // m/s figure.
    if (!mps || *mps < 0)
        return std::nullopt;
    const std::optional<double> inUnit = Number(o.value(QStringLiteral("value")));
    // With no figure in the source's unit, or a perMps that is not positive (the default 0), the
    // m/s figure is returned unchanged.
    if (!inUnit || !(perMps > 0))
        return mps;
    // Each figure stands for a range of half a hundredth either side. For example, mps 5.00, value
    // 9.72 and perMps 1.943844 give ranges 4.995..5.005 and about 4.9978..5.0030, so low is about
    // 4.9978, high about 5.0030, and the result is about 5.0004, which rounds to 5.00 and, times
    // perMps, to 9.72.
    const double low = std::max(*mps - 0.005, (*inUnit - 0.005) / perMps);
    const double high = std::min(*mps + 0.005, (*inUnit + 0.005) / perMps);
    // Ranges that do not overlap leave the m/s figure as sent; the max with 0 keeps a midpoint
    // near zero from going negative.
    return low < high ? std::max(0.0, (low + high) / 2) : *mps;
}

// Whole degrees 0..359 of a direction object, or nothing.
std::optional<int> Degrees(const QJsonValue& value) {
    // The range test comes before the cast, so int() only truncates a valid angle: 359.9 gives
    // 359.
    const std::optional<double> d = Number(value.toObject().value(QStringLiteral("degrees")));
    if (!d || *d < 0 || *d >= 360)
        return std::nullopt;
    return int(*d);
}

std::optional<qint64> IsoSeconds(const QJsonValue& value) {
    // An empty or unparsable string gives an invalid time and so nothing; a parsed offset is
    // honoured by toSecsSinceEpoch.
    const QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODate);
    if (!time.isValid())
        return std::nullopt;
    return time.toSecsSinceEpoch();
}

// Matching is exact and case-sensitive; any other word, including the empty one a missing field
// gives, counts as not evaluated.
wind::QcFlag FlagOf(const QString& word) {
    static const struct {
        const char* word;
        wind::QcFlag flag;
    } words[] = {{"pass", wind::QcFlag::Pass},
                 {"not evaluated", wind::QcFlag::NotEvaluated},
                 {"suspect", wind::QcFlag::Suspect},
                 {"fail", wind::QcFlag::Fail},
                 {"missing", wind::QcFlag::Missing}};
    for (const auto& w : words)
        if (word == QLatin1String(w.word))
            return w.flag;
    return wind::QcFlag::NotEvaluated;
}

} // namespace

wind::QcVerdict VerdictOf(const QString& speed, const QString& direction,
                          const QStringList& reasons) {
    wind::QcVerdict verdict;
    verdict.speed = FlagOf(speed);
    verdict.direction = FlagOf(direction);
    // A reason's position in this list is taken as its bit: a reason at index 3 sets bit 3 (value
    // 8). Unknown reasons are dropped, and a repeated reason sets the same bit again.
    const QStringList names = wind::QcReasonNames(0xffff);
    for (const QString& reason : reasons) {
        const qsizetype bit = names.indexOf(reason);
        if (bit >= 0)
            verdict.reasons = quint16(verdict.reasons | (1u << bit));
    }
    return verdict;
}

// pAfterCr outlives the call, so a CR LF split across two chunks still ends only one line. The
// size check counts the line being built plus the data already gathered, so many short data lines
// are bounded as well as one long one. On failure the rest of the chunk is left unread, while
// events completed earlier in it stay in pDone.
bool SseParser::Feed(const QByteArray& bytes) {
    for (const char c : bytes) {
        if (pAfterCr && c == '\n') {
            pAfterCr = false;
            continue;
        }
        pAfterCr = c == '\r';
        if (c == '\r' || c == '\n') {
            Line(pLine);
            pLine.clear();
            continue;
        }
        pLine.append(c);
        if (pLine.size() + pEvent.data.size() > MaxEventBytes)
            return false;
    }
    return true;
}

// A blank line completes the event; resetting to a fresh SseEvent puts the name back to "message"
// and the id to empty, so each event keeps only the fields sent within it.
void SseParser::Line(const QByteArray& line) {
    if (line.isEmpty()) {
        // The end of an event: one without data is none.
        if (pHasData)
            pDone.append(pEvent);
        pEvent = SseEvent();
        pHasData = false;
        return;
    }
    if (line.startsWith(':'))
        return;
    // A line with no colon is all field name with an empty value ("data" alone adds an empty data
    // line); only one leading space is stripped, so "data:  x" gives " x".
    const qsizetype colon = line.indexOf(':');
    const QByteArray field = colon < 0 ? line : line.left(colon);
    QByteArray value = colon < 0 ? QByteArray() : line.mid(colon + 1);
    if (value.startsWith(' '))
        value.remove(0, 1);
    if (field == "event") {
        pEvent.name = value;
    } else if (field == "data") {
        // Data lines are joined with LF: "data: a" then "data: b" give "a\nb". Fields other than
        // these three, such as "retry", are ignored.
        if (pHasData)
            pEvent.data.append('\n');
        pEvent.data.append(value);
        pHasData = true;
    } else if (field == "id" && !value.contains('\0')) {
        pEvent.id = value;
    }
}

// The swap hands over the list and leaves pDone empty, so each event is returned once.
QVector<SseEvent> SseParser::Take() {
    QVector<SseEvent> out;
    out.swap(pDone);
    return out;
}

// Drops a half-read line and event as well as completed events, so the next stream starts from a
// clean state.
void SseParser::Clear() {
    pLine.clear();
    pAfterCr = false;
    pEvent = SseEvent();
    pHasData = false;
    pDone.clear();
}

std::optional<FollowedReading> ParseCurrent(const QByteArray& data, const QByteArray& id) {
    bool ok = false;
    // The id must be a positive decimal of at most 16 characters; longer ids are not parsed at
    // all.
    const qint64 ms = id.size() <= 16 ? id.toLongLong(&ok) : 0;
    const QJsonObject o = ObjectOf(data);
    // One per_mps value from the event's units applies to every speed object in it: the speed,
    // both means, gust and lull.
    const double perMps =
        Number(o.value(QStringLiteral("units")).toObject().value(QStringLiteral("per_mps")))
            .value_or(0.0);
    const std::optional<double> mps = Mps(o.value(QStringLiteral("speed")), perMps);
    if (!ok || ms <= 0 || !mps)
        return std::nullopt;
    FollowedReading r;
    r.ms = ms;
    r.mps = *mps;
    // Text fields are truncated to 200 and 40 characters, so a source cannot send arbitrarily long
    // names.
    r.station = o.value(QStringLiteral("station")).toString().left(200);
    r.connection = o.value(QStringLiteral("connection")).toString().left(40);
    r.ageSeconds = std::max(0.0, Number(o.value(QStringLiteral("age_seconds"))).value_or(0.0));
    // A missing or out-of-range direction is stored as 0.
    r.direction = Degrees(o.value(QStringLiteral("direction"))).value_or(0);

    WindFigures& f = r.figures;
    f.mean2 = Mps(o.value(QStringLiteral("mean_2min")), perMps);
    f.mean10 = Mps(o.value(QStringLiteral("mean_10min")), perMps);
    f.gust = Mps(o.value(QStringLiteral("gust_3s")), perMps);
    f.lull = Mps(o.value(QStringLiteral("lull_3s")), perMps);
    const QJsonObject beaufort = o.value(QStringLiteral("beaufort")).toObject();
    // A force outside 0..12 leaves both force and name unset; a fractional force is truncated.
    if (const auto force = Number(beaufort.value(QStringLiteral("force")));
        force && *force >= 0 && *force <= 12) {
        f.beaufort = int(*force);
        f.beaufortName = beaufort.value(QStringLiteral("name")).toString().left(40);
    }
    const QJsonObject prevailing = o.value(QStringLiteral("direction_10min")).toObject();
    // A missing calm flag reads as false; Degrees reads this object's own "degrees" field.
    f.calm = prevailing.value(QStringLiteral("calm")).toBool();
    if (const auto d = Degrees(prevailing))
        f.direction = *d;
    f.steadiness = Number(prevailing.value(QStringLiteral("steadiness")));
    f.directionSpread = Number(prevailing.value(QStringLiteral("spread_degrees")));
    f.coverage10 = Number(o.value(QStringLiteral("coverage_10min"))).value_or(0.0);

    const QJsonObject qc = o.value(QStringLiteral("qc")).toObject();
    // Without a qc object, both verdicts keep their defaults and the counts stay 0; with one, r.qc
    // and f.qc get the same verdict.
    if (!qc.isEmpty()) {
        QStringList reasons;
        for (const QJsonValue& reason : qc.value(QStringLiteral("reasons")).toArray())
            reasons << reason.toString();
        r.qc = VerdictOf(qc.value(QStringLiteral("speed")).toString(),
                         qc.value(QStringLiteral("direction")).toString(), reasons);
        f.qc = r.qc;
        f.suspect10 = int(Number(qc.value(QStringLiteral("suspect_10min"))).value_or(0));
        f.failed10 = int(Number(qc.value(QStringLiteral("failed_10min"))).value_or(0));
        f.goodShareToday = Number(qc.value(QStringLiteral("good_share_today")));
        f.recovery24h = Number(qc.value(QStringLiteral("recovery_24h")));
    }
    return r;
}

// A document that is not an array gives an empty list, while a single bad entry is only skipped:
// one lacking a parsable time or a non-negative mean.
QVector<WindSecond> ParseSeconds(const QByteArray& data) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    QVector<WindSecond> out;
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return out;
    for (const QJsonValue& value : doc.array()) {
        const QJsonObject o = value.toObject();
        const std::optional<qint64> t = IsoSeconds(o.value(QStringLiteral("t")));
        const std::optional<double> mean = Number(o.value(QStringLiteral("mean")));
        if (!t || !mean || *mean < 0)
            continue;
        WindSecond s;
        s.t = *t;
        const auto direction = Number(o.value(QStringLiteral("direction")));
        // A direction outside 0..359 is passed as none.
        s.Add(*mean, direction && *direction >= 0 && *direction < 360
                         ? std::optional<int>(int(*direction))
                         : std::nullopt);
        // Max and min are bounded by the mean: with mean 4.2 and max 3.9, max becomes 4.2; a
        // missing max or min takes the mean.
        s.max = std::max(*mean, Number(o.value(QStringLiteral("max"))).value_or(*mean));
        s.min = std::min(*mean, Number(o.value(QStringLiteral("min"))).value_or(*mean));
        const QString word = o.value(QStringLiteral("qc")).toString();
        // Only "suspect" and "fail" change the speed flag; any other word leaves the WindSecond's
        // default.
        if (word == QLatin1String("suspect") || word == QLatin1String("fail"))
            s.qc.speed = word == QLatin1String("fail") ? wind::QcFlag::Fail : wind::QcFlag::Suspect;
        out.append(s);
    }
    return out;
}

// Only the time is required; missing speed or direction words become NotEvaluated through FlagOf.
std::optional<std::pair<qint64, wind::QcVerdict>> ParseQuality(const QByteArray& data) {
    const QJsonObject o = ObjectOf(data);
    const std::optional<qint64> t = IsoSeconds(o.value(QStringLiteral("t")));
    if (!t)
        return std::nullopt;
    QStringList reasons;
    for (const QJsonValue& reason : o.value(QStringLiteral("reasons")).toArray())
        reasons << reason.toString();
    return std::make_pair(*t, VerdictOf(o.value(QStringLiteral("speed")).toString(),
                                        o.value(QStringLiteral("direction")).toString(), reasons));
}

} // namespace follow
