// The main window's web posting: the interval summary at every log tick and the live display
// after every N-th reading, both fire-and-forget GETs whose replies and errors are ignored.
#include "display/wndMain.h"

#include "logging/PostUrls.h"
#include "logging/WebPoster.h"
#include "prefs/PrefsModule.h"
#include "sensors/WindDirectionSensor.h"
#include "sensors/WindSpeedSensor.h"

void wndMain::LogToInternet() {
    if (!myDisplaySpeedSensor || !myLogSpeedSensor || !myWindDirectionSensor)
        return;
    TCPSocket1->Get(PostUrls::Summary(
        PrefsModule::GetText(QStringLiteral("Url:")), myDisplaySpeedSensor->GetCurrentSpeed(),
        myLogSpeedSensor->GetAverageSpeed(), myLogSpeedSensor->GetMaxSpeed(),
        myLogSpeedSensor->GetMinSpeed(), myWindDirectionSensor->GetDirectionAsText(),
        myWindDirectionSensor->GetDirectionAsDegrees()));
}

void wndMain::PostLiveDisplay() {
    if (!myDisplaySpeedSensor || !myWindDirectionSensor)
        return;
    TCPSocket1->Get(PostUrls::LiveDisplay(
        PrefsModule::GetText(QStringLiteral("LiveDisplayURL:")),
        myDisplaySpeedSensor->GetCurrentSpeed(), myWindDirectionSensor->GetDirectionAsText(),
        myWindDirectionSensor->GetDirectionAsDegrees(), myDisplaySpeedSensor->Units()));
}

void wndMain::TCPSocket1_Error(int code) {
    // The receiving pages lie outside the program; a failed post changes nothing.
    Q_UNUSED(code);
}

void wndMain::CountLiveDisplay() {
    if (!PrefsModule::GetBoolean(QStringLiteral("PostInternet:")))
        return;
    if (LiveDisplayInterval <= 0)
        return;
    ++LiveDisplayCounter;
    if (LiveDisplayCounter == LiveDisplayInterval) {
        PostLiveDisplay();
        LiveDisplayCounter = 0;
    }
}
