// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

// The two web-post addresses: the configured address with a fixed query string appended,
// nothing percent-encoded. Speeds are "0.0"; slashes are removed from direction and units.
namespace PostUrls {

QString Summary(const QString& base, double currentSpeed, double averageSpeed, double maxSpeed,
                double minSpeed, const QString& directionText, qint32 degrees);
QString LiveDisplay(const QString& base, double currentSpeed, const QString& directionText,
                    qint32 degrees, const QString& units);

} // namespace PostUrls
