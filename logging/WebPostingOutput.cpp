// SPDX-License-Identifier: GPL-3.0-or-later
#include "logging/WebPostingOutput.h"

#include "logging/PostUrls.h"
#include "logging/WebPoster.h"
#include "output/StationView.h"
#include "platform/Platform.h"
#include "platform/TextNumbers.h"
#include "prefs/Settings.h"

WebPostingOutput::WebPostingOutput(StationView& station, QObject* parent)
    : StationOutput(station, parent) {
    TCPSocket1 = new WebPoster(this);
    TCPSocket1->setObjectName(QStringLiteral("TCPSocket1"));
    connect(TCPSocket1, &WebPoster::errorOccurred, this, &WebPostingOutput::TCPSocket1_Error);
    connect(TCPSocket1, &WebPoster::requestFinished, this, [this](int code) {
        if (code == 0) {
            ++pHealth.successes;
            pHealth.lastSuccess = platform::clock().Now();
        } else {
            ++pHealth.failures;
        }
        pHealth.ok = code == 0;
        emit postFinished(code);
    });
    pHealth.name = OutputName();
}

WebPostingOutput::~WebPostingOutput() = default;

void WebPostingOutput::TCPSocket1_Error(int code) {
    Q_UNUSED(code)
}

void WebPostingOutput::LoggingStarted() {
    LiveDisplayCounter = 0;
    LiveDisplayInterval = 0;
    const QString interval = settings::LiveDisplayInterval.Text();
    if (interval.compare(QStringLiteral("Off"), Qt::CaseInsensitive) != 0)
        LiveDisplayInterval = platform::ToInt32(platform::Val(interval));
}

void WebPostingOutput::TickLogged(const QString& tickLogString) {
    if (settings::PostInternet.Boolean())
        LogToInternet(tickLogString);
}

void WebPostingOutput::LogToInternet(const QString& tickLogString) {
    bool valid = false;
    const StationReading now = Station().LastReading(&valid);
    // The summary carries the interval's values exactly as the log line of this tick wrote
    // them. Asking the sensor again would not do: a truncated mean trims its readings each
    // time it is computed, so a second average would differ from the logged one.
    const QStringList logged = tickLogString.split(QLatin1Char(','));
    if (!valid || logged.size() != 4)
        return;
    TCPSocket1->Get(PostUrls::Summary(settings::Url.Text(), now.speed, platform::Val(logged.at(1)),
                                      platform::Val(logged.at(2)), platform::Val(logged.at(3)),
                                      now.directionText, now.directionDegrees));
}

void WebPostingOutput::PostLiveDisplay() {
    bool valid = false;
    const StationReading now = Station().LastReading(&valid);
    if (!valid)
        return;
    TCPSocket1->Get(PostUrls::LiveDisplay(settings::LiveDisplayURL.Text(), now.speed,
                                          now.directionText, now.directionDegrees, now.units));
}

void WebPostingOutput::TakeReading(const StationReading& reading) {
    Q_UNUSED(reading)
    if (!settings::PostInternet.Boolean())
        return;
    if (LiveDisplayInterval <= 0)
        return;
    ++LiveDisplayCounter;
    if (LiveDisplayCounter == LiveDisplayInterval) {
        PostLiveDisplay();
        LiveDisplayCounter = 0;
    }
}

OutputHealth WebPostingOutput::Health() const {
    OutputHealth health = pHealth;
    health.enabled = settings::PostInternet.Boolean();
    return health;
}
