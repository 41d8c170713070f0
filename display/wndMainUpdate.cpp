// The main window's per-reading update: sensors, read-outs, alarm, dial, debug line and the
// live-display count; and "Reset Displays".
#include "display/wndMain.h"

#include "display/Compass.h"
#include "instrument/WeatherData.h"
#include "platform/TextNumbers.h"
#include "sensors/WindDirectionSensor.h"
#include "sensors/WindSpeedSensor.h"

#include <QCheckBox>
#include <QLabel>
#include <QTimer>

void wndMain::update() {
    // The first accepted line ends the connecting state.
    Timer2->stop();

    // Held for the whole update: a message box inside getMessage (a board of the wrong kind)
    // runs an event loop in which another handler could replace them.
    const QPointer<WeatherData> receiver = myWeatherData;
    const std::shared_ptr<WindDirectionSensor> direction = myWindDirectionSensor;
    const std::shared_ptr<WindSpeedSensor> display = myDisplaySpeedSensor;
    if (!receiver || !direction || !display)
        return;

    direction->ProcessMeasurement(receiver->getMessage(direction->Index()));
    if (!receiver)
        return;
    display->ProcessMeasurement(receiver->getMessage(display->Index()));
    if (!receiver)
        return;
    // The log sensor collects only while the log tick runs. The one Init makes is replaced
    // unread when logging starts; fed while logging is off, its list of readings (averaging
    // methods 1 to 5) would grow without end.
    const std::shared_ptr<WindSpeedSensor> log = myLogSpeedSensor;
    if (log && Timer1->isActive()) {
        log->ProcessMeasurement(receiver->getMessage(log->Index()));
        if (!receiver)
            return;
    }

    const QString gap = QStringLiteral("  ");
    staWindSpeed->setText(platform::FormatTenths(display->GetCurrentSpeed()) + gap +
                          display->Units() + gap + direction->GetDirectionAsText());
    staMax->setText(platform::FormatTenths(display->GetMaxSpeed()));
    ShowDateTime(staMaxDT, display->GetMaxDT());
    staAverage->setText(platform::FormatTenths(display->GetAverageSpeed()));
    ShowDateTime(staSinceDT, display->GetResetDT());
    staMin->setText(platform::FormatTenths(display->GetMinSpeed()));
    ShowDateTime(staMinDT, display->GetMinDT());

    // The alarm is latched in the sensor: the board hears "A" with every line until a reset.
    if (display->AlarmStatus()) {
        staAlarmMessage->setVisible(true);
        receiver->WriteCommand(QStringLiteral("A"));
    }

    myCompass->rotatearrow(double(direction->GetDirectionAsDegrees()));

    // The debug line is only composed when the debug log is taking lines.
    if (chkLog->isChecked()) {
        QString raw = receiver->RawMessage();
        raw.remove(QStringLiteral("\r\n"));
        logText(QStringLiteral("bmc=") + QString::number(receiver->GetBadMessageCount()) +
                QStringLiteral("  RawMessage=") + raw);
    }

    CountLiveDisplay();
}

void wndMain::ShowDateTime(QLabel* label, const QDateTime& when) {
    const auto shown = pShownDateTimes.constFind(label);
    if (shown != pShownDateTimes.constEnd() && *shown == when &&
        shown->timeSpec() == when.timeSpec() && !label->text().isEmpty())
        return;
    pShownDateTimes.insert(label, when);
    const QString text = DisplayDateTime(when);
    if (text == label->text())
        return;
    // The date-time labels were laid out for a short time form; where the system's long time
    // form (with its time zone) is wider, the same 11-point font is drawn condensed rather
    // than cut off at both ends.
    QFont font = label->font();
    int fitting = QFont::Condensed;
    for (int stretch : {int(QFont::Unstretched), int(QFont::SemiCondensed)}) {
        font.setStretch(stretch);
        if (QFontMetrics(font).horizontalAdvance(text) <= label->width()) {
            fitting = stretch;
            break;
        }
    }
    font.setStretch(fitting);
    if (label->font().stretch() != fitting)
        label->setFont(font);
    label->setText(text);
}

void wndMain::pshResetDisplays_Action() {
    if (myDisplaySpeedSensor)
        myDisplaySpeedSensor->Reset();
    for (QLabel* label : {staWindSpeed, staMax, staMaxDT, staAverage, staSinceDT, staMin, staMinDT})
        label->clear();
    staAlarmMessage->setVisible(false);
    if (myWeatherData)
        myWeatherData->WriteCommand(QStringLiteral("F"));
}
