// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/SurveyReport.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <unordered_map>

using survey::Weibull;

namespace {

// One block's length in seconds; block starts are multiples of it, which FloorBlock and every
// lookup of a record by its start time rely on.
constexpr qint64 Span = TenMinuteRecord::Span;
// Compass sectors of the rose, each 360 / 16 = 22.5° wide.
constexpr int Sectors = 16;
constexpr int MaxBins = 80; // 1 m/s bins: beyond any plausible 10-minute mean
// A measured shear exponent rests on concurrent blocks with wind at both heights.
constexpr double ShearFromMps = 3.0;
constexpr int MinShearPairs = 6;

// Rounds down to the start of the block holding t, also for negative t, where C++ division
// truncates toward zero: 1234 gives 1200, and -1 gives -600 rather than 0.
qint64 FloorBlock(qint64 t) {
    return t >= 0 ? (t / Span) * Span : -((-t + Span - 1) / Span) * Span;
}

// The 1 m/s bin of a speed: floor, then clamp, so negatives land in bin 0 and 85.3 m/s in bin 79,
// keeping every index inside the vectors sized from it.
int BinOf(double v) {
    return std::clamp(int(std::floor(v)), 0, MaxBins - 1);
}

// The local month of each block, found once per month rather than once per block.
class MonthOf {
public:
    // Recomputes only when t leaves the cached [pStart, pEnd), the local midnights of the month's
    // first day and of the next month's, so a month of blocks in order costs one date conversion.
    QString Name(qint64 t) {
        if (t < pStart || t >= pEnd) {
            const QDate d = QDateTime::fromSecsSinceEpoch(t).date();
            const QDate first(d.year(), d.month(), 1);
            pStart = first.startOfDay().toSecsSinceEpoch();
            pEnd = first.addMonths(1).startOfDay().toSecsSinceEpoch();
            pName = first.toString(QStringLiteral("yyyy-MM"));
        }
        return pName;
    }

private:
    // An empty interval (start after end), so the first call always fills the cache.
    qint64 pStart = 1, pEnd = 0;
    QString pName;
};

// Walks every block of [from, to) in order while advancing one index through the records, so
// records must be oldest first; a block has data only when a record starts exactly at it. Each
// block is added to both the overall and the current month's counts, a new month entry being
// opened whenever the name changes.
void CountRecovery(SurveyReport& r, const QVector<TenMinuteRecord>& records, qint64 now) {
    MonthOf months;
    int i = 0;
    for (qint64 t = r.from; t < r.to; t += Span) {
        while (i < records.size() && records[i].t < t)
            ++i;
        // With now = 1000, the block at 600 ends at 1200 > 1000, so the walk stops and that block
        // and later ones count as neither expected nor missing.
        if (t + Span > now)
            break; // the block still running, and any after it
        const QString month = months.Name(t);
        if (r.months.isEmpty() || r.months.last().month != month) {
            r.months.append(SurveyReport::Recovery{});
            r.months.last().month = month;
        }
        const TenMinuteRecord* rec =
            i < records.size() && records[i].t == t ? &records[i] : nullptr;
        for (SurveyReport::Recovery* c : {&r.overall, &r.months.last()}) {
            ++c->expected;
            c->withData += rec != nullptr;
            c->recovered += rec && rec->Recovered();
        }
    }
}

// Bins run from 0 up to the fastest speed's bin, so there is no empty tail; share is count over
// all speeds, and each fit's share of [b, b + 1) sits beside it.
QVector<SurveyReport::Bin> Histogram(const std::vector<double>& speeds,
                                     const std::optional<Weibull>& mle,
                                     const std::optional<Weibull>& empirical) {
    QVector<SurveyReport::Bin> bins;
    if (speeds.empty())
        return bins;
    const double top = *std::max_element(speeds.begin(), speeds.end());
    bins.resize(BinOf(top) + 1);
    for (double v : speeds)
        ++bins[BinOf(v)].count;
    for (int b = 0; b < bins.size(); ++b) {
        SurveyReport::Bin& bin = bins[b];
        bin.from = b;
        bin.share = double(bin.count) / double(speeds.size());
        if (mle)
            bin.mleShare = mle->Share(b, b + 1);
        if (empirical)
            bin.empiricalShare = empirical->Share(b, b + 1);
    }
    return bins;
}

// Records without a direction are left out of every share; mean is dereferenced unchecked because
// MakeSurvey puts only records with a mean into `used`.
QVector<SurveyReport::Sector> Rose(const std::vector<const TenMinuteRecord*>& used) {
    QVector<SurveyReport::Sector> rose(Sectors);
    double energy = 0.0;
    int counted = 0;
    std::vector<double> speedSums(Sectors, 0.0), energies(Sectors, 0.0);
    for (const TenMinuteRecord* r : used) {
        if (!r->direction)
            continue;
        // Adding half a sector centres sector 0 on north: 350° becomes 1.25° and falls in sector
        // 0, while 11.25° becomes 22.5° and falls in sector 1.
        const int s = int(std::floor(std::fmod(*r->direction + 360.0 / (2 * Sectors), 360.0) /
                                     (360.0 / Sectors))) %
                      Sectors;
        ++rose[s].count;
        ++counted;
        speedSums[size_t(s)] += *r->mean;
        energies[size_t(s)] += r->sumCubes;
        energy += r->sumCubes;
    }
    for (int s = 0; s < Sectors; ++s) {
        SurveyReport::Sector& sec = rose[s];
        sec.centre = s * 360.0 / Sectors;
        // Shares stay 0 instead of dividing by zero when no record had a direction or no energy
        // was summed.
        sec.timeShare = counted > 0 ? double(sec.count) / counted : 0.0;
        sec.energyShare = energy > 0.0 ? energies[size_t(s)] / energy : 0.0;
        sec.meanSpeed = sec.count > 0 ? speedSums[size_t(s)] / sec.count : 0.0;
    }
    return rose;
}

// Groups TI and σ by the whole speed nearest the mean, so bin V holds means in [V - 0.5, V + 0.5);
// bin 0 and bins from MaxBins are dropped. Both lists are pushed together, so a non-empty TI list
// makes both quantile dereferences valid.
void Turbulence(SurveyReport& r, const std::vector<const TenMinuteRecord*>& used) {
    std::vector<std::vector<double>> tis, sigmas;
    for (const TenMinuteRecord* rec : used) {
        if (!rec->ti || !rec->sigma)
            continue;
        const int centre = int(std::lround(*rec->mean));
        if (centre < 1 || centre >= MaxBins)
            continue;
        if (size_t(centre) >= tis.size()) {
            tis.resize(size_t(centre) + 1);
            sigmas.resize(size_t(centre) + 1);
        }
        tis[size_t(centre)].push_back(*rec->ti);
        sigmas[size_t(centre)].push_back(*rec->sigma);
    }
    // Set once any bin meets the speed and count conditions; without one the category stays empty.
    bool judged = false;
    char mildest = 'C';
    for (size_t v = 1; v < tis.size(); ++v) {
        if (tis[v].empty())
            continue;
        SurveyReport::TurbulenceBin bin;
        bin.centre = double(v);
        bin.count = int(tis[v].size());
        double sum = 0.0;
        for (double ti : tis[v])
            sum += ti;
        bin.meanTi = sum / bin.count;
        bin.p90Ti = *survey::Quantile(tis[v], 0.9);
        bin.p90Sigma = *survey::Quantile(sigmas[v], 0.9);
        bin.iecA = survey::NormalTurbulenceSigma(0.16, bin.centre) / bin.centre;
        bin.iecB = survey::NormalTurbulenceSigma(0.14, bin.centre) / bin.centre;
        bin.iecC = survey::NormalTurbulenceSigma(0.12, bin.centre) / bin.centre;
        r.turbulence.append(bin);
        // Every non-empty bin is tabled, but only bins from 5 m/s with enough records decide the
        // category.
        if (bin.centre < 5.0 || bin.count < SurveyReport::MinTurbulenceRecords)
            continue;
        judged = true;
        // σ's 90 % quantile against each category's σ₁ at the bin's centre.
        const double sigma1 = bin.p90Sigma;
        char need = 'C';
        // Each category's σ at this speed comes from the intensity passed for it, as in the iec
        // fields above; exceeding A's gives 'X'.
        if (sigma1 > survey::NormalTurbulenceSigma(0.16, bin.centre))
            need = 'X';
        else if (sigma1 > survey::NormalTurbulenceSigma(0.14, bin.centre))
            need = 'A';
        else if (sigma1 > survey::NormalTurbulenceSigma(0.12, bin.centre))
            need = 'B';
        // 'X' < 'A' < 'B' < 'C' in the order of demand: keep the most demanding.
        const auto rank = [](char c) { return c == 'X' ? 0 : c == 'A' ? 1 : c == 'B' ? 2 : 3; };
        // Keeping the most demanding need over the judged bins yields the mildest category that
        // covers every bin: needs of C, B and A in three bins give A.
        if (rank(need) < rank(mildest))
            mildest = need;
    }
    if (judged)
        r.turbulenceCategory =
            mildest == 'X' ? QStringLiteral("above A") : QString(QLatin1Char(mildest));
}

// A finite exponent given in the options wins outright; otherwise 1/7 stays unless a measurement
// succeeds.
void Shear(SurveyReport& r, const QVector<TenMinuteRecord>& records, const SurveyOptions& o) {
    r.shear = SurveyOptions::DefaultShear;
    if (o.shear && std::isfinite(*o.shear)) {
        r.shear = *o.shear;
        r.shearGiven = true;
        return;
    }
    // Without a series, a positive second height and a height differing from the measurement's,
    // there is no second level to compare with.
    if (o.secondSeries.empty() || !(o.secondHeight > 0.0) || o.secondHeight == r.measurementHeight)
        return;
    std::unordered_map<qint64, double> second;
    second.reserve(o.secondSeries.size());
    // Keys are block starts so they match TenMinuteRecord::t; a later line for the same block
    // overwrites an earlier one.
    for (const auto& [t, v] : o.secondSeries)
        second[FloorBlock(t)] = v;
    double sum1 = 0.0, sum2 = 0.0;
    int pairs = 0;
    for (const TenMinuteRecord& rec : records) {
        if (!rec.Recovered() || !rec.mean || *rec.mean < ShearFromMps)
            continue;
        const auto found = second.find(rec.t);
        // The negated comparison also rejects a NaN speed.
        if (found == second.end() || !(found->second >= ShearFromMps))
            continue;
        sum1 += *rec.mean;
        sum2 += found->second;
        ++pairs;
    }
    r.shearPairs = pairs;
    // Fewer than six pairs leave 1/7 in place, while shearPairs still reports how many were found.
    if (pairs < MinShearPairs)
        return;
    // The exponent is computed from the two sums of concurrent means; a failed computation also
    // leaves 1/7.
    if (const std::optional<double> a =
            survey::ShearExponent(sum1, r.measurementHeight, sum2, o.secondHeight)) {
        r.shear = *a;
        r.shearMeasured = true;
    }
}

// Bins hub speeds like Histogram and averages the curve's power per bin; hours and energy are the
// bin's share of records times a mean year, so 25 of 100 records in bin 6 give that bin a quarter
// of HoursPerYear.
void Energy(SurveyReport& r, const std::vector<double>& hubSpeeds, const SurveyOptions& o) {
    const survey::PowerCurve& curve = o.powerCurve;
    if (curve.Empty() || hubSpeeds.empty())
        return;
    r.hasPowerCurve = true;
    r.ratedKw = curve.Rated();
    const double top = *std::max_element(hubSpeeds.begin(), hubSpeeds.end());
    r.energy.resize(BinOf(top) + 1);
    std::vector<double> power(size_t(r.energy.size()), 0.0);
    std::vector<int> count(size_t(r.energy.size()), 0);
    double total = 0.0;
    for (double v : hubSpeeds) {
        const int b = BinOf(v);
        const double p = curve.PowerAt(v);
        power[size_t(b)] += p;
        ++count[size_t(b)];
        total += p;
    }
    const double n = double(hubSpeeds.size());
    for (int b = 0; b < r.energy.size(); ++b) {
        SurveyReport::EnergyBin& bin = r.energy[b];
        bin.from = b;
        bin.hours = count[size_t(b)] / n * survey::HoursPerYear;
        bin.powerKw = count[size_t(b)] > 0 ? power[size_t(b)] / count[size_t(b)] : 0.0;
        bin.energyKwh = power[size_t(b)] / n * survey::HoursPerYear;
    }
    r.annualEnergyKwh = total / n * survey::HoursPerYear;
    // Zero rated power gives a capacity factor of 0 rather than a division by zero.
    r.capacityFactor =
        r.ratedKw > 0.0 ? r.annualEnergyKwh / (r.ratedKw * survey::HoursPerYear) : 0.0;
    if (r.hubMle) {
        // ∫ P(v) f(v) dv by Simpson's rule over the curve's speeds, in 0.01 m/s steps.
        const double a = curve.Points().front().first, b = curve.Points().back().first;
        // Simpson's rule needs an even number of intervals: twice the count of 0.02 m/s spans, at
        // least 2. A curve from 3 to 25 m/s gives 1100 spans, 2200 steps and h = 0.01.
        const int steps = std::max(2, 2 * int(std::ceil((b - a) / 0.02)));
        const double h = (b - a) / steps;
        double sum = 0.0;
        for (int i = 0; i <= steps; ++i) {
            const double v = a + i * h;
            // Weights run 1, 4, 2, 4, …, 2, 4, 1; a non-finite density is taken as 0 so one point
            // cannot spoil the sum.
            const double w = (i == 0 || i == steps) ? 1.0 : (i % 2 ? 4.0 : 2.0);
            const double f = r.hubMle->Pdf(v);
            sum += w * curve.PowerAt(v) * (std::isfinite(f) ? f : 0.0);
        }
        r.weibullAnnualEnergyKwh = sum * h / 3.0 * survey::HoursPerYear;
    }
}

} // namespace

// Widens the range to whole blocks and counts recovery over all ended blocks, then builds every
// speed figure from the recovered records with a mean; shear and the hub figures come last because
// they scale the measurement-height results.
SurveyReport MakeSurvey(const QVector<TenMinuteRecord>& records, qint64 from, qint64 to, qint64 now,
                        const SurveyOptions& o) {
    SurveyReport r;
    r.from = FloorBlock(from);
    // Rounds up to the next block boundary: to = 1201 gives 1800, while 1200 stays 1200.
    r.to = FloorBlock(to + Span - 1);
    // The overall entry is the one whose month stays empty.
    r.overall.month.clear();
    CountRecovery(r, records, now);

    r.airDensityGiven = o.airDensity && *o.airDensity > 0.0;
    // A given density counts only when positive; otherwise it comes from the elevation.
    r.airDensity = r.airDensityGiven ? *o.airDensity : survey::AirDensityAt(o.elevation);
    r.measurementHeight = o.measurementHeight;
    r.hubHeight = o.hubHeight > 0.0 ? o.hubHeight : o.measurementHeight;

    std::vector<const TenMinuteRecord*> used;
    std::vector<double> speeds;
    double cubesOfSeconds = 0.0, cubesOfMeans = 0.0;
    qint64 goodSeconds = 0;
    for (const TenMinuteRecord& rec : records) {
        // Records outside the widened range, below recovery or without a mean are left out of
        // every speed figure.
        if (rec.t < r.from || rec.t >= r.to || !rec.Recovered() || !rec.mean)
            continue;
        used.push_back(&rec);
        speeds.push_back(*rec.mean);
        cubesOfSeconds += rec.sumCubes;
        goodSeconds += rec.good;
        cubesOfMeans += *rec.mean * *rec.mean * *rec.mean;
        // Calm records stay in the speeds and histogram; their count corrects the hub fit's
        // log-likelihood below.
        r.calmRecords += *rec.mean <= 0.0;
    }
    r.records = int(used.size());
    // With no usable record the speed figures keep their defaults, but the shear is still settled
    // so the report states which exponent applies.
    if (used.empty()) {
        Shear(r, records, o);
        return r;
    }
    double sum = 0.0;
    for (double v : speeds)
        sum += v;
    r.meanSpeed = sum / r.records;
    r.mle = survey::FitWeibullMle(speeds);
    r.empirical = survey::FitWeibullEmpirical(speeds);
    r.histogram = Histogram(speeds, r.mle, r.empirical);
    if (goodSeconds > 0)
        r.powerDensitySeconds = 0.5 * r.airDensity * cubesOfSeconds / goodSeconds;
    r.powerDensityMeans = 0.5 * r.airDensity * cubesOfMeans / r.records;
    if (r.mle)
        r.powerDensityFitted = r.mle->PowerDensity(r.airDensity);
    r.rose = Rose(used);
    Turbulence(r, used);

    Shear(r, records, o);
    // Power law to the hub, (hub / measurement)^α; a non-finite or non-positive factor, as from a
    // zero measurement height, falls back to 1.
    const double factor = std::pow(r.hubHeight / r.measurementHeight, r.shear);
    const double f = std::isfinite(factor) && factor > 0.0 ? factor : 1.0;
    r.hubMeanSpeed = r.meanSpeed * f;
    if (r.mle) {
        // The maximum-likelihood fit scales with the speeds: the same shape, c times the factor.
        Weibull hub = *r.mle;
        hub.c *= f;
        // Scaling speeds by f scales each fitted record's density by 1/f, so the log-likelihood
        // drops by log f per non-calm record.
        hub.logLikelihood -= double(speeds.size() - size_t(r.calmRecords)) * std::log(f);
        r.hubMle = hub;
    }
    if (r.powerDensitySeconds)
        r.hubPowerDensity = *r.powerDensitySeconds * f * f * f;
    std::vector<double> hubSpeeds(speeds);
    for (double& v : hubSpeeds)
        v *= f;
    Energy(r, hubSpeeds, o);
    return r;
}

// Lines are trimmed and split on runs of comma, semicolon or tab; lines with fewer than two fields
// or an unreadable time or speed are skipped rather than failing the text.
std::optional<std::vector<std::pair<qint64, double>>> ParseSecondSeries(const QString& text,
                                                                        QString* error) {
    static const QRegularExpression separators(QStringLiteral("[,;\\t]+"));
    std::vector<std::pair<qint64, double>> series;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QStringList fields = raw.trimmed().split(separators, Qt::SkipEmptyParts);
        if (fields.size() < 2)
            continue;
        bool okSpeed = false, okTime = false;
        const double speed = fields[1].trimmed().toDouble(&okSpeed);
        // A whole number is taken as UTC seconds; anything else is tried as an ISO 8601 date and
        // time.
        qint64 t = fields[0].trimmed().toLongLong(&okTime);
        if (!okTime) {
            QDateTime when = QDateTime::fromString(fields[0].trimmed(), Qt::ISODate);
            // A time without an offset parses as local; relabelling it UTC keeps its clock
            // reading, so it is read as UTC.
            if (when.isValid() && when.timeSpec() == Qt::LocalTime)
                when.setTimeSpec(Qt::UTC);
            okTime = when.isValid();
            t = okTime ? when.toSecsSinceEpoch() : 0;
        }
        // Speeds must lie in [0, 100] m/s.
        if (!okTime || !okSpeed || !std::isfinite(speed) || speed < 0.0 || speed > 100.0)
            continue;
        // The limit counts accepted lines only: the 200001st accepted line fails the whole parse.
        if (int(series.size()) >= MaxSecondSeries) {
            if (error)
                *error = QStringLiteral("more than %1 lines").arg(MaxSecondSeries);
            return std::nullopt;
        }
        series.emplace_back(FloorBlock(t), speed);
    }
    // A text with no accepted line is an error too, so a returned series is never empty.
    if (series.empty()) {
        if (error)
            *error = QStringLiteral("no lines of a time and a speed in m/s");
        return std::nullopt;
    }
    return series;
}
