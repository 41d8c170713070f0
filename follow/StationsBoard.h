// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// One station of a club's list, as its API last told it.
struct StationTile {
    QString address; // its page, without the token (a tile opens it; the station asks)
    bool reachable = false;
    QString problem; // why it was not reached, in a few words
    QString name;
    QString connection;           // its own words ("Connected", "following ...")
    std::optional<double> mean;   // m/s, 10-minute
    std::optional<double> gust;   // m/s, 3-s of the last 10 minutes
    std::optional<int> direction; // degrees, 10-minute, where the wind comes from
    std::optional<double> ageSeconds;
    QString quality; // "pass", "suspect", "fail", ... of its newest reading
    bool stale = true;
    std::optional<double> latitude;
    std::optional<double> longitude;
    QList<QPair<qint64, double>> hour; // the last hour's minute means (s since 1970, m/s)
};

// The stations of a list (their page addresses, each with its token as a browser opens it),
// asked for their current wind every PollMs and for their last hour and position every
// HourMs, through their own web API. Plain requests with a deadline and a size limit: a
// station that is away or answers nonsense is a tile that says so, never a hang.
class StationsBoard : public QObject {
    Q_OBJECT
public:
    static constexpr int PollMs = 5000;
    static constexpr int HourMs = 60000;
    static constexpr int MaxStations = 64;
    static constexpr qint64 MaxAnswerBytes = 512 * 1024;

    explicit StationsBoard(QObject* parent = nullptr);
    ~StationsBoard() override;

    // The list, as "StationsList:" holds it (addresses separated by spaces or line breaks).
    static QStringList Addresses(const QString& list);
    void SetAddresses(const QStringList& pageAddresses);
    const QList<StationTile>& Tiles() const { return pTiles; }
    // Asks every station now.
    void Refresh(bool withHour = true);
    // Asked on demand (a page): polling stops once nobody wanted the tiles for IdleMs, and
    // starts again at the next Wanted(). Without it (a window) the board polls while it lives.
    static constexpr int IdleMs = 60000;
    void Wanted();

signals:
    void changed();

private:
    void Ask(int index, const QString& path);
    void Answered(int index, QNetworkReply* reply, const QString& path, quint64 generation);

    QNetworkAccessManager* pNet;
    QStringList pPages;
    QList<StationTile> pTiles;
    QTimer pPoll;
    qint64 pLastHourMs = 0;
    quint64 pGeneration = 0;
    bool pOnDemand = false;
    qint64 pWantedMs = 0;
};
