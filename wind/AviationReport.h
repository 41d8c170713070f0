// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "wind/MetarWind.h"
#include "wind/Runways.h"

#include <QList>
#include <QStringList>

// What an airfield's screen shows at one moment: the wind group in its routine (10-minute) and
// local (2-minute) forms, and each runway end's components. The components use the local
// form, as a pilot taking off or landing is given it, with the 10 minutes' gust.
struct AviationReport {
    bool enabled = false; // the user turned the aviation outputs on
    wind::GroupUnit unit = wind::GroupUnit::Knots;
    double magneticVariation = 0.0; // degrees, east positive
    wind::WindGroup metar;
    wind::WindGroup local;
    QList<wind::Runway> runways;
    QList<wind::EndWind> ends;
    QStringList runwayErrors;   // entries of the setting that could not be read
    QStringList runwayWarnings; // runways whose designators do not fit their heading
    qint64 at = 0;              // UTC seconds
};
