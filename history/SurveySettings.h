// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "history/SurveyReport.h"

#include <QString>

// The survey's options as the preferences give them (the anemometer's height, the site's
// elevation, the hub, the shear, the air density, the power curve), for the History window, the
// web API and the PDF report alike.
SurveyOptions SurveyOptionsFromSettings();

// A power curve as one setting's or one query parameter's text: "m/s,kW" pairs joined by ";".
std::optional<survey::PowerCurve> PowerCurveFromPairs(const QString& text, QString* error);
QString PowerCurvePairs(const survey::PowerCurve& curve);

// A positive finite number written in a setting or a query; none when empty or not one.
std::optional<double> PositiveNumber(const QString& text);
