// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "output/StationOutput.h"
#include "output/WindLog.h"

#include <QString>

class WebPoster;

// Web posting: the interval summary at every log tick and the live display after every N-th
// reading, both fire-and-forget GETs through the one HTTP client `TCPSocket1`, whose replies
// and errors are ignored. Switched on by "PostInternet:"; every setting is read when used.
class WebPostingOutput : public StationOutput, public WebPosting {
    Q_OBJECT
public:
    explicit WebPostingOutput(StationView& station, QObject* parent = nullptr);
    ~WebPostingOutput() override;

    QString OutputName() const override { return QStringLiteral("web posting"); }
    // The last step of every reading: counts readings towards the next live-display post.
    void TakeReading(const StationReading& reading) override;
    OutputHealth Health() const override;

    // A log tick wrote its line: the summary of the same interval goes out when posting is on.
    // `tickLogString` holds the interval's values as the line wrote them.
    void TickLogged(const QString& tickLogString);
    // Logging starts: the live-display count starts afresh with the interval as now set.
    void LoggingStarted();

    // The interval summary: the current speed and direction with the interval's average,
    // maximum and minimum from `tickLogString` ("current,average,max,min").
    void LogToInternet(const QString& tickLogString);
    void PostLiveDisplay() override;
    // The error event of `TCPSocket1`: ignored, as every failure of a post is.
    void TCPSocket1_Error(int code);

    // Readings counted since the last live post, and readings per live post (0: none).
    qint32 LiveDisplayCount() const { return LiveDisplayCounter; }
    qint32 LiveDisplayEvery() const { return LiveDisplayInterval; }
    // The HTTP client both posts go through.
    WebPoster& Poster() const { return *TCPSocket1; }

signals:
    // A post finished: 0 when it went through, else the network error's code.
    void postFinished(int errorCode);

private:
    WebPoster* TCPSocket1 = nullptr;
    qint32 LiveDisplayCounter = 0;
    qint32 LiveDisplayInterval = 0;
    OutputHealth pHealth;
};
