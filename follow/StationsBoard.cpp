// SPDX-License-Identifier: GPL-3.0-or-later
#include "follow/StationsBoard.h"

#include "follow/FollowLink.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QUrlQuery>

#include <cmath>

namespace {

// Only a finite JSON number counts; a string, null, missing key or non-finite value gives no
// value, so a tile shows nothing rather than a wrong figure.
std::optional<double> Number(const QJsonValue& value) {
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

// A speed arrives as an object holding "mps"; anything else yields no value.
std::optional<double> Mps(const QJsonValue& speed) {
    return Number(speed.toObject().value(QStringLiteral("mps")));
}

// The station's API base (its page address without the token) and the token.
QUrl ApiUrl(const QString& page, const QString& path, QString* token) {
    // EventsUrl also fills the token; its path loses the "api/v1/events" tail and takes `path`
    // instead. Example: "api/v1/history?from=-1h&step=60" sets the path to base + "api/v1/history"
    // and the query to "from=-1h&step=60".
    QUrl events = FollowLink::EventsUrl(page, token);
    QString base = events.path();
    base.chop(int(qstrlen("api/v1/events")));
    const qsizetype query = path.indexOf(QLatin1Char('?'));
    events.setPath(base + (query < 0 ? path : path.left(query)));
    if (query >= 0)
        events.setQuery(path.mid(query + 1));
    return events;
}

void TakeCurrent(StationTile& tile, const QJsonObject& o) {
    // The text fields are cut to 200, 80 and 20 characters, so an odd answer cannot swell a tile.
    tile.name = o.value(QStringLiteral("station")).toString().left(200);
    tile.connection = o.value(QStringLiteral("connection_text")).toString().left(80);
    tile.mean = Mps(o.value(QStringLiteral("mean_10min")));
    tile.gust = Mps(o.value(QStringLiteral("gust_3s")));
    const auto d = Number(o.value(QStringLiteral("direction_10min")).toObject().value("degrees"));
    // Degrees outside 0 to under 360 are dropped; 359.7 is truncated to 359.
    tile.direction = d && *d >= 0 && *d < 360 ? std::optional<int>(int(*d)) : std::nullopt;
    tile.ageSeconds = Number(o.value(QStringLiteral("age_seconds")));
    // A missing or non-boolean "stale" counts as stale.
    tile.stale = o.value(QStringLiteral("stale")).toBool(true);
    const QJsonObject qc = o.value(QStringLiteral("qc")).toObject();
    tile.quality = qc.value(QStringLiteral("speed")).toString().left(20);
}

void TakeHour(StationTile& tile, const QJsonObject& o) {
    // The hour is rebuilt from scratch on each answer; points without a valid ISO time or a finite
    // mean are skipped, and at most 1000 points are kept.
    tile.hour.clear();
    for (const QJsonValue& v : o.value(QStringLiteral("points")).toArray()) {
        const QJsonObject p = v.toObject();
        const QDateTime t = QDateTime::fromString(p.value("t").toString(), Qt::ISODate);
        const auto mean = Number(p.value(QStringLiteral("mean")));
        if (t.isValid() && mean && tile.hour.size() < 1000)
            tile.hour.append({t.toSecsSinceEpoch(), *mean});
    }
}

void TakeStation(StationTile& tile, const QJsonObject& o) {
    const QJsonObject position = o.value(QStringLiteral("position")).toObject();
    const auto lat = Number(position.value(QStringLiteral("latitude")));
    const auto lon = Number(position.value(QStringLiteral("longitude")));
    // Both coordinates must be present and in range, or both are cleared, so a tile never holds
    // half a position.
    const bool ok = lat && lon && std::abs(*lat) <= 90 && std::abs(*lon) <= 180;
    tile.latitude = ok ? lat : std::nullopt;
    tile.longitude = ok ? lon : std::nullopt;
}

} // namespace

StationsBoard::StationsBoard(QObject* parent)
    : QObject(parent), pNet(new QNetworkAccessManager(this)) {
    // Replies are deleted by the manager once finished has been handled; a transfer with no data
    // for 10 s is aborted, so a station that is away ends as an error reply.
    pNet->setAutoDeleteReplies(true);
    pNet->setTransferTimeout(10000);
    pPoll.setInterval(PollMs);
    connect(&pPoll, &QTimer::timeout, this, [this] {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // On demand, polling stops once no Wanted() came for IdleMs; Wanted() restarts it.
        if (pOnDemand && now - pWantedMs > IdleMs) {
            pPoll.stop();
            return;
        }
        // The hour and the position are asked again only when HourMs has passed since the last
        // time; in between, only the current wind.
        Refresh(now - pLastHourMs >= HourMs);
    });
}

StationsBoard::~StationsBoard() = default;

// Splits on runs of spaces, line breaks, commas or semicolons; addresses FollowLink rejects are
// skipped, and at most MaxStations are kept.
QStringList StationsBoard::Addresses(const QString& list) {
    QStringList out;
    for (const QString& a :
         list.split(QRegularExpression(QStringLiteral("[\\s,;]+")), Qt::SkipEmptyParts))
        if (FollowLink::Valid(a) && out.size() < MaxStations)
            out << a;
    return out;
}

void StationsBoard::SetAddresses(const QStringList& pageAddresses) {
    // The same list keeps its tiles, timer and pending answers untouched.
    if (pageAddresses == pPages)
        return;
    // Raising the generation makes Answered ignore replies to the old list, whose index could now
    // point at another station.
    ++pGeneration;
    pPages = pageAddresses.mid(0, MaxStations);
    pTiles.clear();
    for (const QString& page : std::as_const(pPages)) {
        StationTile tile;
        // The shown address has no user info and lacks the "api/v1/events" tail.
        tile.address = FollowLink::EventsUrl(page).toString(QUrl::RemoveUserInfo);
        tile.address.chop(int(qstrlen("api/v1/events")));
        tile.problem = QStringLiteral("not asked yet");
        pTiles.append(tile);
    }
    if (pPages.isEmpty())
        pPoll.stop();
    else
        pPoll.start();
    emit changed();
    // Refresh(true) asks all three paths at once, so new tiles do not wait for the timer.
    Refresh(true);
}

void StationsBoard::Wanted() {
    pOnDemand = true;
    pWantedMs = QDateTime::currentMSecsSinceEpoch();
    // While polling runs, only the time of the last want moves; otherwise polling restarts and
    // asks at once, with the hour only if HourMs has passed.
    if (!pPoll.isActive() && !pPages.isEmpty()) {
        pPoll.start();
        Refresh(pWantedMs - pLastHourMs >= HourMs);
    }
}

void StationsBoard::Refresh(bool withHour) {
    // Stamped before asking, so the timer's next check counts HourMs from now.
    if (withHour)
        pLastHourMs = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < pPages.size(); ++i) {
        Ask(i, QStringLiteral("api/v1/current"));
        if (withHour) {
            Ask(i, QStringLiteral("api/v1/history?from=-1h&step=60"));
            Ask(i, QStringLiteral("api/v1/station"));
        }
    }
}

void StationsBoard::Ask(int index, const QString& path) {
    QString token;
    const QUrl url = ApiUrl(pPages.at(index), path, &token);
    QNetworkRequest request(url);
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    // Redirects are not followed: a 3xx answer ends with that status and counts as a failed
    // answer.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = pNet->get(request);
    const quint64 generation = pGeneration;
    connect(reply, &QNetworkReply::readyRead, this, [reply] {
        // Aborting once more than MaxAnswerBytes wait unread bounds memory; the abort finishes
        // with an error, which Answered treats as a failure.
        if (reply->bytesAvailable() > MaxAnswerBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this,
            [this, index, reply, path, generation] { Answered(index, reply, path, generation); });
}

void StationsBoard::Answered(int index, QNetworkReply* reply, const QString& path,
                             quint64 generation) {
    // Answers to an older list, or to an index no longer in the tiles, are ignored.
    if (generation != pGeneration || index >= pTiles.size())
        return;
    StationTile& tile = pTiles[index];
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Anything that does not parse as a JSON object gives an empty object, which counts as a
    // failure below.
    const QJsonObject o = QJsonDocument::fromJson(reply->read(MaxAnswerBytes)).object();
    if (reply->error() != QNetworkReply::NoError || status != 200 || o.isEmpty()) {
        // Only a failed current answer marks the tile; a failed hour or position keeps the values
        // last taken.
        if (!path.startsWith(QLatin1String("api/v1/current")))
            return;
        tile.reachable = false;
        tile.stale = true;
        // Example: 401 reads "refused the token", a 200 without an object "not a station's
        // answer", 503 "answered 503", and 0, with no HTTP status at all, "not reached".
        tile.problem = status == 401   ? QStringLiteral("refused the token")
                       : status == 200 ? QStringLiteral("not a station's answer")
                       : status > 0    ? QStringLiteral("answered %1").arg(status)
                                       : QStringLiteral("not reached");
        emit changed();
        return;
    }
    if (path.startsWith(QLatin1String("api/v1/current"))) {
        tile.reachable = true;
        tile.problem.clear();
        TakeCurrent(tile, o);
    } else if (path.startsWith(QLatin1String("api/v1/history"))) {
        TakeHour(tile, o);
    } else {
        TakeStation(tile, o);
    }
    emit changed();
}
