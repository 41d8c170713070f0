// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

// The wind log run as a front end drives it (the window's logging buttons and described
// commands, the service's retry): the station hands it out, the wind log output is it, so no
// front end reaches into an output.
class WindLog {
public:
    // A run is going (from its start to StopLogging), ticking or waiting to retry.
    virtual bool Logging() const = 0;
    virtual QString LogPath() const = 0;
    // Ends the run that is going with its stop banner (nothing when none is).
    virtual void StopLogging() = 0;
    // Appends one line to the wind log; false when it could not be written.
    virtual bool LogToFile(const QString& text) = 0;
    // The log tick: the interval's line and its summary post.
    virtual void Timer1_Action() = 0;
    // After a failed write the log tries again this often (the service), 0: never.
    virtual void SetRetryAfterFailure(int ms) = 0;

protected:
    ~WindLog() = default;
};

// Web posting as a front end drives it: the live-display post (the described command).
class WebPosting {
public:
    virtual void PostLiveDisplay() = 0;

protected:
    ~WebPosting() = default;
};
