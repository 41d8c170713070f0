// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/AviationCoverage.h"

namespace history {

std::optional<wind::CrosswindCoverage>
ReadCoverage(HistoryStore& store, const QList<wind::Runway>& runways, qint64 from, qint64 to) {
    wind::CrosswindCoverage coverage(runways);
    // When to <= from, the store is not read and the coverage comes back empty rather than absent.
    // A failed read discards whatever had already been added.
    if (to > from && !store.ForEachMinuteWind(from, to, [&coverage](double speed, double dir) {
            coverage.Add(speed, dir);
        }))
        return std::nullopt;
    return coverage;
}

QByteArray CoverageCsv(const wind::CrosswindCoverage& coverage) {
    QByteArray out = "runway,minutes,calm_share";
    for (double limit : wind::CrosswindCoverage::LimitKnots)
        out += ",within_" + QByteArray::number(limit).replace('.', '_') + "kt";
    out += ",minutes_without_direction\r\n";
    const auto share = [](std::optional<double> v) {
        // A share with no value leaves its field empty.
        return v ? QByteArray::number(*v, 'f', 4) : QByteArray();
    };
    const QList<wind::Runway>& runways = coverage.RunwayList();
    // One pass beyond the runways writes the "all" row, asking Share for runway -1. With no
    // runways, only the header is written.
    for (int i = 0; i <= runways.size(); ++i) {
        const bool all = i == runways.size();
        if (all && runways.isEmpty())
            break;
        QByteArray line = all ? QByteArray("all") : runways[i].name.toUtf8();
        line += ',' + QByteArray::number(coverage.Minutes()) + ',' + share(coverage.CalmShare());
        for (int l = 0; l < wind::CrosswindCoverage::Limits; ++l)
            line += ',' + share(coverage.Share(all ? -1 : i, l));
        line += ',' + QByteArray::number(coverage.WithoutDirection()) + "\r\n";
        out += line;
    }
    return out;
}

} // namespace history
