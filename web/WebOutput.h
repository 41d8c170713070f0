// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "output/StationOutput.h"
#include "web/WebQuery.h"
#include "wind/WindSecond.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <array>
#include <memory>
#include <optional>

class EventStream;
class QHostAddress;
class QJsonObject;
class QTcpSocket;
class SurveyApi;
class WebApi;
class WebListener;
class WebRequest;

// The station's web front end on one port: the page, its assets, the JSON API, the live event
// stream and the metrics, read-only but for the reset a token guards. Built from the settings
// (WebEnabled, WebPort, WebBind, WebToken, WebCertFile/WebKeyFile for HTTPS, WebMaxClients,
// StationName); a port in use or a certificate that cannot be used is said once, and the station
// runs on without the web.
class StationsBoard;

class WebOutput : public StationOutput {
    Q_OBJECT
public:
    // Live events go out at most this often per client; a burst of readings becomes one. Five a
    // second is as live as a wind display needs, and each event is one send per client, so the
    // rate is what a hundred phones cost the station.
    static constexpr int EventIntervalMs = 200;
    // And at most this many event sends a second across all clients: past 50 watchers each gets
    // the newest reading a little less often, so a crowd of phones cannot take the station's
    // time from the board (100 clients: every 400 ms).
    static constexpr int MaxSendsPerSecond = 250;
    // The time between two events with `clients` watching.
    static int EventInterval(int clients);
    // A reconnecting stream is replayed the seconds it missed, up to MaxReplaySeconds, from the
    // history file, and the newest ones the recorder has not handed over yet from the last
    // RecentSeconds the station keeps in memory.
    static constexpr int RecentSeconds = 120;
    static constexpr qint64 MaxReplaySeconds = 3600;
    // Connections open at once beyond the live streams (`WebMaxClients:`), for page loads and
    // API requests; the next is closed at once.
    static constexpr int SpareConnections = 32;
    // One peer address may hold a quarter of the live streams, at least this many (a few tabs
    // and screens). This computer is exempt: a reverse proxy brings every visitor from there.
    static constexpr int MinStreamsPerPeer = 4;
    static int MaxStreamsPerPeer(int maxClients);
    // Connections closed by the caps are said in one line, then counted only (in /metrics)
    // until this long has passed.
    static constexpr qint64 RefusalQuietMs = 10 * 60 * 1000;
    // A replay is at most this large (half what a stream may hold unsent): the newest seconds,
    // after a gap event when older ones had to be left out.
    static constexpr qint64 MaxReplayBytes = 128 * 1024;

    explicit WebOutput(StationView& station);
    ~WebOutput() override;

    QString OutputName() const override { return QStringLiteral("web"); }
    void ApplySettings() override;
    void TakeReading(const StationReading& reading) override;
    // Keeps the second's final verdict for a replay, and tells the streams of a second judged
    // otherwise than its readings said (a spike or a step, known a second late): a `quality`
    // event, so a page marks what it already drew.
    void TakeSecond(const WindSecond& second) override;
    void ConnectionChanged(StationState::Connection state) override;
    void AlarmChanged(bool latched) override;
    void Stop() override;
    OutputHealth Health() const override;

    bool Serving() const { return pServing; }
    // The port being served (the one the system chose when the setting is 0); 0 when off.
    quint16 Port() const { return pPort; }
    bool Tls() const { return pTls; }
    // Addresses a phone on the same network can open, best first ("http://192.168.1.20:8470/").
    QStringList Addresses() const;

    // Whether `port` on `bind` (empty: every interface) can be listened on now.
    static bool PortFree(const QString& bind, quint16 port, QString* why = nullptr);

private:
    void Start();
    void Shutdown();
    // Requests go through small steps: Refuse (limits, method, path) answers what is not
    // served, Authorise asks for the token, ServeAsset serves the page's files, and Route finds
    // the answer for an API path.
    struct Call;
    void Handle(const WebRequest& request, QTcpSocket* socket);
    bool Refuse(Call& call);
    bool Authorise(Call& call);
    bool ServeAsset(Call& call);
    void Route(Call& call);
    void AnswerReset(Call& call);
    void AnswerCurrent(Call& call);
    void AnswerStation(Call& call);
    void AnswerRecords(Call& call);
    void AnswerUnits(Call& call);
    void AnswerHistory(Call& call);
    void AnswerRose(Call& call);
    void AnswerEvents(Call& call);
    void AnswerMetrics(Call& call);
    // Many masts: the stations of "StationsList:" as tiles, and the page that shows them.
    void AnswerStations(Call& call);
    void AnswerStationsPage(Call& call);
    void AnswerAviation(Call& call);
    void AnswerCoverage(Call& call);
    void AnswerSurvey(Call& call);
    void AnswerJob(Call& call);
    void AnswerProfiles(Call& call);
    void AnswerTrend(Call& call);
    void AnswerJobs(Call& call);
    void AnswerJobExport(Call& call);
    // The range a history or rose request asks for; answered 400 and none when it is not valid.
    std::optional<web::RangeRequest> Range(Call& call);
    void Reply(Call& call, int status, const QByteArray& type, const QByteArray& body,
               const QList<QPair<QByteArray, QByteArray>>& extra = {});
    void Error(Call& call, int status, const QString& text,
               const QList<QPair<QByteArray, QByteArray>>& extra = {});
    void Json(Call& call, const QJsonObject& object);
    void NoteRefused(const QHostAddress& peer, bool newcomer);
    bool Authorised(const WebRequest& request) const;
    void OpenStream(const WebRequest& request, QTcpSocket* socket);
    QByteArray Replay(qint64 lastEventMs);
    void ScheduleEvent();
    void SendEvent();
    QByteArray CurrentEvent() const;
    // `page` (the page's HTML) with the current reading in its data block.
    QByteArray WithReading(const QByteArray& page) const;
    void Tell(const QString& text, StationMessage::Kind kind);
    QString StationName() const;
    static int MaxClients();

    std::unique_ptr<WebApi> pApi;
    // Asked only once someone looks at /stations.
    std::unique_ptr<StationsBoard> pBoard;
    std::unique_ptr<SurveyApi> pSurvey;
    QPointer<WebListener> pListener;
    QPointer<EventStream> pStream;
    QString pKey; // the settings the server runs with, to tell a change
    QByteArray pToken;
    bool pServing = false;
    bool pTls = false;
    quint16 pPort = 0;
    QString pBind;
    QString pState;
    bool pOk = true;
    bool pEnabled = false;
    quint64 pRequests = 0;
    quint64 pRefused = 0;
    quint64 pConnectionsRefused = 0; // closed or answered 503 by the caps
    QElapsedTimer pToldRefusal;

    // The live events: at most one per EventInterval().
    QTimer pEventTimer;
    QElapsedTimer pSinceEvent;
    qint64 pLastEventMs = 0; // the id of the last event: the reading's time in ms

    // The last RecentSeconds seconds, slot t % RecentSeconds, for a stream's replay.
    std::array<WindSecond, RecentSeconds> pRecent{};
};
