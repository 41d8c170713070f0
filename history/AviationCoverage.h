// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "history/HistoryStore.h"
#include "wind/Runways.h"

#include <QByteArray>
#include <QList>

#include <optional>

// The crosswind coverage of a span of the history, from its minute rows (each minute's mean
// speed and vector-mean direction): per runway and for the runways together, the share of
// time within 10.5, 13, 16 and 20 kt of crosswind, and the share of calm.
namespace history {

// The coverage of the minute rows in [from, to); none when the store could not be read.
std::optional<wind::CrosswindCoverage>
ReadCoverage(HistoryStore& store, const QList<wind::Runway>& runways, qint64 from, qint64 to);

// As CSV: a header, then one line per runway and one for all of them: the runway, the minutes
// counted, the calm share and the share within each limit (0..1), the minutes with wind but
// no direction.
QByteArray CoverageCsv(const wind::CrosswindCoverage& coverage);

} // namespace history
