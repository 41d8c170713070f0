// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "history/SurveyReport.h"

#include <QString>

// The survey's figures as HTML (Qt's rich-text subset) for the History window's Survey page and
// the PDF report: a summary, and one table per section. Speeds in m/s, as wind-resource
// practice writes them.
namespace SurveyText {

QString Range(const SurveyReport& r);
QString Summary(const SurveyReport& r);
QString RecoveryTable(const SurveyReport& r);
QString DistributionTable(const SurveyReport& r);
QString RoseTable(const SurveyReport& r);
QString TurbulenceTable(const SurveyReport& r);
QString EnergyTable(const SurveyReport& r);

} // namespace SurveyText
