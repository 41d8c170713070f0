// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "output/StationOutput.h"
#include "wind/WindSecond.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <array>
#include <memory>

class EventStream;
class QHttpServerRequest;
class QTcpSocket;
class WebApi;
class WebListener;
class WebServer;

// The station's web front end on one port: the page, its assets, the JSON API, the live event
// stream and the metrics, read-only but for the reset a token guards. Built from the settings
// (WebEnabled, WebPort, WebBind, WebToken, WebCertFile/WebKeyFile for HTTPS, WebMaxClients,
// StationName); a port in use or a certificate that cannot be used is said once, and the station
// runs on without the web.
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
    // A replay is at most this large (half what a stream may hold unsent): the newest seconds,
    // after a gap event when older ones had to be left out.
    static constexpr qint64 MaxReplayBytes = 128 * 1024;

    explicit WebOutput(StationView& station);
    ~WebOutput() override;

    QString OutputName() const override { return QStringLiteral("web"); }
    void ApplySettings() override;
    void TakeReading(const StationReading& reading) override;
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
    void MakeServer();
    void Handle(const QHttpServerRequest& request, QTcpSocket* socket);
    bool Authorised(const QHttpServerRequest& request) const;
    void OpenStream(const QHttpServerRequest& request, QTcpSocket* socket);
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
    QPointer<WebServer> pServer;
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

    // The live events: at most one per EventInterval().
    QTimer pEventTimer;
    QElapsedTimer pSinceEvent;
    qint64 pLastEventMs = 0; // the id of the last event: the reading's time in ms

    // The last RecentSeconds seconds, slot t % RecentSeconds, for a stream's replay.
    std::array<WindSecond, RecentSeconds> pRecent{};
};
