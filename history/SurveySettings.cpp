// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/SurveySettings.h"

#include "prefs/Settings.h"

#include <QStringList>

#include <cmath>

// Empty, unreadable, infinite, zero or negative text all give none.
std::optional<double> PositiveNumber(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value <= 0.0)
        return std::nullopt;
    return value;
}

std::optional<survey::PowerCurve> PowerCurveFromPairs(const QString& text, QString* error) {
    QString lines = text;
    // Settings hold the pairs on one line joined by ';'; turning those into line breaks lets the
    // curve's own parser read one pair per line, and PowerCurvePairs reverses it.
    lines.replace(QLatin1Char(';'), QLatin1Char('\n'));
    return survey::PowerCurve::Parse(lines, error);
}

QString PowerCurvePairs(const survey::PowerCurve& curve) {
    return curve.Text().replace(QLatin1Char('\n'), QLatin1Char(';'));
}

SurveyOptions SurveyOptionsFromSettings() {
    SurveyOptions o;
    o.measurementHeight = PositiveNumber(settings::StationHeight.Text()).value_or(10.0);
    o.hubHeight = PositiveNumber(settings::SurveyHubHeight.Text()).value_or(0.0);
    bool ok = false;
    const double shear = settings::SurveyShear.Text().trimmed().toDouble(&ok);
    // An unreadable shear or one outside [-1, 1] leaves the option absent, so the survey measures
    // it or uses 1/7.
    if (ok && std::isfinite(shear) && std::abs(shear) <= 1.0)
        o.shear = shear;
    const double elevation = settings::SiteElevation.Text().trimmed().toDouble(&ok);
    // Elevations outside (-500, 9000) m fall back to sea level.
    o.elevation =
        ok && std::isfinite(elevation) && elevation > -500 && elevation < 9000 ? elevation : 0.0;
    o.airDensity = PositiveNumber(settings::SurveyAirDensity.Text());
    const QString curve = settings::SurveyPowerCurve.Text();
    if (!curve.trimmed().isEmpty()) {
        // An unreadable curve is dropped silently, leaving the options without one.
        if (std::optional<survey::PowerCurve> parsed = PowerCurveFromPairs(curve, nullptr))
            o.powerCurve = *parsed;
    }
    return o;
}
