// SPDX-License-Identifier: GPL-3.0-or-later
#include "logging/PostUrls.h"

#include "platform/TextNumbers.h"

namespace PostUrls {
namespace {

QString WithoutSlashes(QString text) {
    return text.remove(QLatin1Char('/'));
}

} // namespace

QString Summary(const QString& base, double currentSpeed, double averageSpeed, double maxSpeed,
                double minSpeed, const QString& directionText, qint32 degrees) {
    using platform::FormatTenths;
    return base + QStringLiteral("?currentspeed=") + FormatTenths(currentSpeed) +
           QStringLiteral("&averagespeed=") + FormatTenths(averageSpeed) +
           QStringLiteral("&maxspeed=") + FormatTenths(maxSpeed) + QStringLiteral("&minspeed=") +
           FormatTenths(minSpeed) + QStringLiteral("&directiontext=") +
           WithoutSlashes(directionText) + QStringLiteral("&directiondegrees=") +
           QString::number(degrees);
}

QString LiveDisplay(const QString& base, double currentSpeed, const QString& directionText,
                    qint32 degrees, const QString& units) {
    return base + QStringLiteral("?currentspeed=") + platform::FormatTenths(currentSpeed) +
           QStringLiteral("&directiontext=") + WithoutSlashes(directionText) +
           QStringLiteral("&directiondegrees=") + QString::number(degrees) +
           QStringLiteral("&units=") + WithoutSlashes(units) + QStringLiteral("&status=1");
}

} // namespace PostUrls
