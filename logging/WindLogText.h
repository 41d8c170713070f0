// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDateTime>
#include <QString>

// The texts of the wind log file. Every function returns its text without a line ending
// except where noted; LineEnding() is the one line ending the log uses.
namespace WindLogText {

QString LineEnding();
// "yyyy-MM-dd HH:mm:ss"
QString DateTime(const QDateTime& when);
// "***** Logging Started <dt> Units = <u>  Log Interval = <i> min.  Averaging Method = <m> *****"
QString StartBanner(const QDateTime& when, const QString& units, const QString& intervalText,
                    const QString& methodName);
// "CurrentDateTime," + sensor header + ",DirectionText,DirectionDegrees"
QString Header(const QString& sensorHeader);
// "<dt>,<log string>,<direction text>,<degrees>"
QString DataLine(const QDateTime& when, const QString& logString, const QString& directionText,
                 qint32 degrees);
// "***** Logging Stopped <dt> *****"
QString StopBanner(const QDateTime& when);
// The log period: minutes x 60000 rounded to the nearest ms, at least 1000 ms.
qint32 PeriodMs(const QString& intervalText);
// The interval as the start banner and the journal give it: the text as set, or, when it is
// beyond the longest period a timer takes (PeriodMs saturates), the minutes really used.
QString IntervalInUse(const QString& intervalText);

} // namespace WindLogText
