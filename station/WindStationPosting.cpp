// The station's web posting: the interval summary at every log tick and the live display after
// every N-th reading, both fire-and-forget GETs whose replies and errors are ignored.
#include "station/WindStation.h"

#include "logging/PostUrls.h"
#include "logging/WebPoster.h"
#include "platform/TextNumbers.h"
#include "prefs/Settings.h"
#include "sensors/WindDirectionSensor.h"
#include "sensors/WindSpeedSensor.h"

void WindStation::LogToInternet() {
    if (!myDisplaySpeedSensor || !myLogSpeedSensor || !myWindDirectionSensor)
        return;
    // The summary carries the interval's values exactly as the log line of this tick wrote
    // them. Asking the sensor again would not do: a truncated mean trims its readings each
    // time it is computed, so a second average would be the mean of an already trimmed list
    // and differ from the logged one. The sensor is asked only when no line was logged.
    double average = 0;
    double maximum = 0;
    double minimum = 0;
    const QStringList logged = pTickLogString.split(QLatin1Char(','));
    if (logged.size() == 4) {
        average = platform::Val(logged.at(1));
        maximum = platform::Val(logged.at(2));
        minimum = platform::Val(logged.at(3));
    } else {
        average = myLogSpeedSensor->GetAverageSpeed();
        maximum = myLogSpeedSensor->GetMaxSpeed();
        minimum = myLogSpeedSensor->GetMinSpeed();
    }
    TCPSocket1->Get(PostUrls::Summary(settings::Url.Text(), myDisplaySpeedSensor->GetCurrentSpeed(),
                                      average, maximum, minimum,
                                      myWindDirectionSensor->GetDirectionAsText(),
                                      myWindDirectionSensor->GetDirectionAsDegrees()));
}

void WindStation::PostLiveDisplay() {
    if (!myDisplaySpeedSensor || !myWindDirectionSensor)
        return;
    TCPSocket1->Get(PostUrls::LiveDisplay(
        settings::LiveDisplayURL.Text(), myDisplaySpeedSensor->GetCurrentSpeed(),
        myWindDirectionSensor->GetDirectionAsText(), myWindDirectionSensor->GetDirectionAsDegrees(),
        myDisplaySpeedSensor->Units()));
}

void WindStation::CountLiveDisplay() {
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
