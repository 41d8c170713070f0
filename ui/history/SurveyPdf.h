// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "history/SurveyReport.h"

#include <QByteArray>
#include <QString>

// The survey as a PDF report for an owner or a bank: a summary page, then one page per section
// (data recovery, the speed distribution with the Weibull fits, the energy rose, turbulence
// against the IEC categories, the hub and the annual energy), each with its chart and table.
namespace SurveyPdf {

QByteArray Make(const SurveyReport& report, const QString& stationName);
// Writes it whole or not at all; the reason in `error`.
bool Write(const QString& path, const SurveyReport& report, const QString& stationName,
           QString* error);

} // namespace SurveyPdf
