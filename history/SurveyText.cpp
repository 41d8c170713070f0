// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/SurveyText.h"

#include "wind/CompassPoints.h"

#include <QDateTime>
#include <QStringList>

namespace SurveyText {
namespace {

// Fixed-point with the given decimals: 3.14159 with 2 gives "3.14".
QString N(double v, int decimals) {
    return QString::number(v, 'f', decimals);
}

// One row of right-aligned cells; head makes them header cells.
QString Row(const QStringList& cells, bool head = false) {
    const QString tag = head ? QStringLiteral("th") : QStringLiteral("td");
    QString out = QStringLiteral("<tr>");
    for (const QString& c : cells)
        out += QStringLiteral("<%1 align=\"right\">%2</%1>").arg(tag, c);
    return out + QStringLiteral("</tr>");
}

QString Table(const QString& rows) {
    return QStringLiteral("<table cellspacing=\"0\" cellpadding=\"3\" border=\"1\">") + rows +
           QStringLiteral("</table>");
}

// A dash shows where the fit failed.
QString Fit(const std::optional<survey::Weibull>& w) {
    if (!w)
        return QStringLiteral("—");
    return QStringLiteral("k = %1, c = %2 m/s (mean %3 m/s, log-likelihood %4)")
        .arg(N(w->k, 3), N(w->c, 2), N(w->Mean(), 2), N(w->logLikelihood, 1));
}

// Shown in the machine's local time, the same time the monthly recovery uses.
QString Local(qint64 t) {
    return QDateTime::fromSecsSinceEpoch(t).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

// r.to is exclusive, so the shown end is the start of the first block not surveyed.
QString Range(const SurveyReport& r) {
    return QStringLiteral("%1 to %2").arg(Local(r.from), Local(r.to));
}

// Builds a borderless two-column table, each line a label and its value in bold, from the figures
// the report already holds.
QString Summary(const SurveyReport& r) {
    QString rows;
    const auto line = [&rows](const QString& what, const QString& value) {
        rows += QStringLiteral("<tr><td>%1</td><td><b>%2</b></td></tr>").arg(what, value);
    };
    line(QStringLiteral("Range"), Range(r));
    line(QStringLiteral("Data recovery"),
         QStringLiteral("%1 % (%2 of %3 ten-minute blocks with at least 90 % good seconds)")
             .arg(N(100 * r.overall.Share(), 1))
             .arg(r.overall.recovered)
             .arg(r.overall.expected));
    line(QStringLiteral("Mean speed at %1 m").arg(r.measurementHeight),
         QStringLiteral("%1 m/s").arg(N(r.meanSpeed, 2)));
    line(QStringLiteral("Weibull, maximum likelihood"), Fit(r.mle));
    line(QStringLiteral("Weibull, empirical"), Fit(r.empirical));
    line(QStringLiteral("Power density"),
         QStringLiteral("measured %1 W/m², fitted %2 W/m² (air %3 kg/m³%4)")
             .arg(r.powerDensitySeconds ? N(*r.powerDensitySeconds, 0) : QStringLiteral("—"),
                  r.powerDensityFitted ? N(*r.powerDensityFitted, 0) : QStringLiteral("—"),
                  N(r.airDensity, 3),
                  r.airDensityGiven ? QStringLiteral(", as set")
                                    : QStringLiteral(", from the site's elevation")));
    // An empty category means no bin from 5 m/s had enough records.
    line(QStringLiteral("Turbulence category"), r.turbulenceCategory.isEmpty()
                                                    ? QStringLiteral("not enough blocks from 5 m/s")
                                                    : r.turbulenceCategory);
    // A given exponent is named before a measured one; neither means the default 1/7 stayed.
    const QString shearFrom = r.shearGiven ? QStringLiteral("as set")
                              : r.shearMeasured
                                  ? QStringLiteral("measured over %1 blocks").arg(r.shearPairs)
                                  : QStringLiteral("the 1/7 law");
    line(QStringLiteral("At a %1 m hub").arg(r.hubHeight),
         QStringLiteral("mean %1 m/s (shear α %2, %3)%4")
             .arg(N(r.hubMeanSpeed, 2), N(r.shear, 3), shearFrom,
                  r.hubPowerDensity ? QStringLiteral(", %1 W/m²").arg(N(*r.hubPowerDensity, 0))
                                    : QString()));
    // Without a curve the energy fields are still zero, so a note takes their place.
    if (r.hasPowerCurve)
        line(QStringLiteral("Annual energy"),
             QStringLiteral("%1 kWh, capacity factor %2 % (rated %3 kW; %4 kWh from the fit)")
                 .arg(N(r.annualEnergyKwh, 0), N(100 * r.capacityFactor, 1), N(r.ratedKw, 1),
                      r.weibullAnnualEnergyKwh ? N(*r.weibullAnnualEnergyKwh, 0)
                                               : QStringLiteral("—")));
    else
        line(QStringLiteral("Annual energy"), QStringLiteral("no power curve given"));
    return QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\">") + rows +
           QStringLiteral("</table>");
}

// One row per month in order, then one for the whole range; each percentage is recovered blocks
// over ended blocks.
QString RecoveryTable(const SurveyReport& r) {
    QString rows =
        Row({QStringLiteral("month"), QStringLiteral("blocks"), QStringLiteral("with data"),
             QStringLiteral("recovered"), QStringLiteral("recovery %")},
            true);
    for (const SurveyReport::Recovery& m : r.months)
        rows += Row({m.month, QString::number(m.expected), QString::number(m.withData),
                     QString::number(m.recovered), N(100 * m.Share(), 1)});
    rows += Row({QStringLiteral("all"), QString::number(r.overall.expected),
                 QString::number(r.overall.withData), QString::number(r.overall.recovered),
                 N(100 * r.overall.Share(), 1)});
    return Table(rows);
}

QString DistributionTable(const SurveyReport& r) {
    QString rows =
        Row({QStringLiteral("m/s"), QStringLiteral("blocks"), QStringLiteral("measured %"),
             QStringLiteral("max. likelihood %"), QStringLiteral("empirical %")},
            true);
    // Labels come from the bin's integer lower edge, so bin 3 reads "3–4".
    for (const SurveyReport::Bin& b : r.histogram)
        rows += Row({QStringLiteral("%1–%2").arg(b.from).arg(b.from + 1), QString::number(b.count),
                     N(100 * b.share, 2), N(100 * b.mleShare, 2), N(100 * b.empiricalShare, 2)});
    return QStringLiteral("<p>Maximum likelihood: %1<br>Empirical: %2</p>")
               .arg(Fit(r.mle), Fit(r.empirical)) +
           Table(rows);
}

QString RoseTable(const SurveyReport& r) {
    QString rows =
        Row({QStringLiteral("sector"), QStringLiteral("blocks"), QStringLiteral("time %"),
             QStringLiteral("energy %"), QStringLiteral("mean m/s")},
            true);
    // Sector s is labelled with compass point s, sector 0 being centred on 0°; with no records
    // used the rose is empty and only the heading row remains.
    const char* const* points = wind::StandardPoints();
    for (int s = 0; s < r.rose.size(); ++s)
        rows += Row({QString::fromLatin1(points[s]), QString::number(r.rose[s].count),
                     N(100 * r.rose[s].timeShare, 1), N(100 * r.rose[s].energyShare, 1),
                     N(r.rose[s].meanSpeed, 2)});
    return Table(rows);
}

QString TurbulenceTable(const SurveyReport& r) {
    QString rows =
        Row({QStringLiteral("m/s"), QStringLiteral("blocks"), QStringLiteral("mean TI %"),
             QStringLiteral("90 % TI %"), QStringLiteral("90 % σ m/s"), QStringLiteral("A %"),
             QStringLiteral("B %"), QStringLiteral("C %")},
            true);
    // TI and each category's σ/V are shown as percentages, while σ stays in m/s.
    for (const SurveyReport::TurbulenceBin& b : r.turbulence)
        rows += Row({N(b.centre, 0), QString::number(b.count), N(100 * b.meanTi, 1),
                     N(100 * b.p90Ti, 1), N(b.p90Sigma, 2), N(100 * b.iecA, 1), N(100 * b.iecB, 1),
                     N(100 * b.iecC, 1)});
    return QStringLiteral("<p>Category: %1 (the mildest whose curve lies above the 90 % quantile "
                          "of σ in every bin from 5 m/s with at least %2 blocks)</p>")
               .arg(r.turbulenceCategory.isEmpty() ? QStringLiteral("not judged")
                                                   : r.turbulenceCategory)
               .arg(SurveyReport::MinTurbulenceRecords) +
           Table(rows);
}

QString EnergyTable(const SurveyReport& r) {
    if (!r.hasPowerCurve)
        return QStringLiteral("<p>No power curve given: paste one (m/s, kW) on the Survey page "
                              "to see the annual energy.</p>");
    QString rows = Row({QStringLiteral("m/s at hub"), QStringLiteral("hours a year"),
                        QStringLiteral("mean kW"), QStringLiteral("kWh a year")},
                       true);
    // Bins no record reached are skipped.
    for (const SurveyReport::EnergyBin& b : r.energy)
        if (b.hours > 0)
            rows += Row({QStringLiteral("%1–%2").arg(b.from).arg(b.from + 1), N(b.hours, 0),
                         N(b.powerKw, 2), N(b.energyKwh, 0)});
    // The year row's mean power is annual energy over the hours of a year, the turbine's mean
    // output.
    rows += Row({QStringLiteral("year"), N(survey::HoursPerYear, 0),
                 N(r.annualEnergyKwh / survey::HoursPerYear, 2), N(r.annualEnergyKwh, 0)});
    return QStringLiteral("<p>Annual energy %1 kWh, capacity factor %2 % against %3 kW.</p>")
               .arg(N(r.annualEnergyKwh, 0), N(100 * r.capacityFactor, 1), N(r.ratedKw, 1)) +
           Table(rows);
}

} // namespace SurveyText
