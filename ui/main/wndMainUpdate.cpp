// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's reading display: read-outs, alarm, dial and debug line for every reading
// the station takes; and "Reset Displays".
#include "ui/main/wndMain.h"

#include "platform/TextNumbers.h"
#include "ui/main/Compass.h"

#include <QCheckBox>
#include <QLabel>

#include <algorithm>

void wndMain::ShowReading(const StationReading& reading) {
    const QString gap = QStringLiteral("  ");
    ShowFitted(staWindSpeed, platform::FormatTenths(reading.speed) + gap + reading.units + gap +
                                 reading.directionText);
    staMax->setText(platform::FormatTenths(reading.maxSpeed));
    ShowDateTime(staMaxDT, reading.maxTime);
    staAverage->setText(platform::FormatTenths(reading.averageSpeed));
    ShowDateTime(staSinceDT, reading.since);
    staMin->setText(platform::FormatTenths(reading.minSpeed));
    ShowDateTime(staMinDT, reading.minTime);

    if (reading.alarm)
        staAlarmMessage->setVisible(true);

    myCompass->rotatearrow(double(reading.directionDegrees));

    // The debug line is only composed when the debug log is taking lines.
    if (chkLog->isChecked()) {
        QString raw = pStation->RawMessage();
        raw.remove(QStringLiteral("\r\n"));
        logText(QStringLiteral("bmc=") + QString::number(pStation->BadMessageCount()) +
                QStringLiteral("  RawMessage=") + raw);
    }
}

void wndMain::ShowFitted(QLabel* label, const QString& text) {
    ShowFitted(label, text, pReadingFont);
}

void wndMain::ShowFitted(QLabel* label, const QString& text, const QFont& base) {
    if (label->text() == text && label->font() == pFittedFont && pFittedBase == base)
        return;
    // The text's own size and weight (a reading's even after an error shown in a smaller
    // font); a text wider than the label is drawn condensed, then smaller, rather than cut off.
    QFont font = base;
    pFittedBase = base;
    const int room = label->width();
    const bool wide = &base == &pReadingFont ? pReadingMetrics.horizontalAdvance(text) > room
                                             : QFontMetrics(base).horizontalAdvance(text) > room;
    if (wide) {
        bool fits = false;
        for (int stretch : {int(QFont::SemiCondensed), int(QFont::Condensed)}) {
            font.setStretch(stretch);
            if (QFontMetrics(font).horizontalAdvance(text) <= room) {
                fits = true;
                break;
            }
        }
        while (!fits && font.pixelSize() > std::min(MinReadingPixels, base.pixelSize())) {
            font.setPixelSize(font.pixelSize() - 1);
            fits = QFontMetrics(font).horizontalAdvance(text) <= room;
        }
    }
    pFittedFont = font;
    if (label->font() != font)
        label->setFont(font);
    label->setText(text);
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
    pStation->ResetDisplays();
    ClearDisplays();
}

void wndMain::ClearDisplays() {
    for (QLabel* label : {staWindSpeed, staMax, staMaxDT, staAverage, staSinceDT, staMin, staMinDT})
        label->clear();
    staAlarmMessage->setVisible(false);
}
