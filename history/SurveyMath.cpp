// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/SurveyMath.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace survey {

double Weibull::Mean() const {
    return c * std::tgamma(1.0 + 1.0 / k);
}

double Weibull::MeanCube() const {
    return c * c * c * std::tgamma(1.0 + 3.0 / k);
}

double Weibull::PowerDensity(double airDensity) const {
    return 0.5 * airDensity * MeanCube();
}

double Weibull::Pdf(double v) const {
    if (v < 0.0 || k <= 0.0 || c <= 0.0)
        return 0.0;
    if (v == 0.0)
        return k < 1.0 ? INFINITY : (k == 1.0 ? 1.0 / c : 0.0);
    const double x = v / c;
    return (k / c) * std::pow(x, k - 1.0) * std::exp(-std::pow(x, k));
}

double Weibull::Cdf(double v) const {
    if (v <= 0.0 || k <= 0.0 || c <= 0.0)
        return 0.0;
    return -std::expm1(-std::pow(v / c, k));
}

double WeibullLogLikelihood(double k, double c, const std::vector<double>& speeds) {
    double sum = 0.0;
    for (double v : speeds) {
        if (v <= 0.0)
            continue;
        const double x = v / c;
        sum += std::log(k / c) + (k - 1.0) * std::log(x) - std::pow(x, k);
    }
    return sum;
}

namespace {

std::vector<double> Positive(const std::vector<double>& speeds) {
    std::vector<double> out;
    out.reserve(speeds.size());
    for (double v : speeds) {
        if (std::isfinite(v) && v > 0.0)
            out.push_back(v);
    }
    return out;
}

} // namespace

std::optional<Weibull> FitWeibullMle(const std::vector<double>& speeds) {
    const std::vector<double> v = Positive(speeds);
    if (v.size() < 2)
        return std::nullopt;
    // Work with u = v / (geometric mean): the shape's equation does not change, and u^k stays
    // far from overflow for any shape the search may try.
    double meanLog = 0.0;
    for (double x : v)
        meanLog += std::log(x);
    meanLog /= double(v.size());
    std::vector<double> logU(v.size());
    bool distinct = false;
    for (size_t i = 0; i < v.size(); ++i) {
        logU[i] = std::log(v[i]) - meanLog;
        distinct = distinct || std::abs(logU[i]) > 1e-12;
    }
    if (!distinct)
        return std::nullopt;
    // g(k) = Σ u^k ln u / Σ u^k - 1/k (mean ln u is 0): rising in k, one root.
    const auto g = [&](double k, double* slope) {
        double b = 0.0, a = 0.0, a2 = 0.0;
        for (double l : logU) {
            const double p = std::exp(k * l);
            b += p;
            a += p * l;
            a2 += p * l * l;
        }
        if (slope)
            *slope = (a2 * b - a * a) / (b * b) + 1.0 / (k * k);
        return a / b - 1.0 / k;
    };
    double low = 1e-3, high = 1e3;
    double k = 2.0;
    for (int i = 0; i < 200; ++i) {
        double slope = 0.0;
        const double value = g(k, &slope);
        if (value > 0.0)
            high = k;
        else
            low = k;
        double next = k - value / slope;
        // Newton's step while it stays inside the bracket; halving it otherwise.
        if (!(next > low && next < high))
            next = 0.5 * (low + high);
        if (std::abs(next - k) <= 1e-12 * k) {
            k = next;
            break;
        }
        k = next;
    }
    double meanPow = 0.0;
    for (double l : logU)
        meanPow += std::exp(k * l);
    meanPow /= double(logU.size());
    Weibull w;
    w.k = k;
    w.c = std::exp(meanLog) * std::pow(meanPow, 1.0 / k);
    w.logLikelihood = WeibullLogLikelihood(w.k, w.c, v);
    return w;
}

std::optional<Weibull> FitWeibullEmpirical(const std::vector<double>& speeds) {
    const std::vector<double> v = Positive(speeds);
    if (v.size() < 2)
        return std::nullopt;
    double mean = 0.0;
    for (double x : v)
        mean += x;
    mean /= double(v.size());
    double squares = 0.0;
    for (double x : v)
        squares += (x - mean) * (x - mean);
    const double sigma = std::sqrt(squares / double(v.size() - 1));
    if (!(sigma > 0.0))
        return std::nullopt;
    Weibull w;
    w.k = std::pow(sigma / mean, -1.086);
    w.c = mean / std::tgamma(1.0 + 1.0 / w.k);
    w.logLikelihood = WeibullLogLikelihood(w.k, w.c, v);
    return w;
}

double AirDensityAt(double elevationM) {
    // ρ = ρ0 (1 - L h / T0)^(g M / (R L) - 1), the troposphere of the standard atmosphere.
    const double base = 1.0 - 0.0065 * elevationM / 288.15;
    if (base <= 0.0)
        return 0.0;
    return StandardAirDensity * std::pow(base, 4.2558797);
}

double NormalTurbulenceSigma(double iref, double hubSpeed) {
    return iref * (0.75 * hubSpeed + 5.6);
}

double TurbulenceReference(char category) {
    switch (category) {
    case 'A':
        return 0.16;
    case 'B':
        return 0.14;
    case 'C':
        return 0.12;
    default:
        return 0.0;
    }
}

std::optional<double> ShearExponent(double v1, double h1, double v2, double h2) {
    if (!(v1 > 0.0 && v2 > 0.0 && h1 > 0.0 && h2 > 0.0) || h1 == h2)
        return std::nullopt;
    return std::log(v2 / v1) / std::log(h2 / h1);
}

double AtHeight(double speed, double fromHeight, double toHeight, double alpha) {
    if (!(fromHeight > 0.0 && toHeight > 0.0))
        return speed;
    return speed * std::pow(toHeight / fromHeight, alpha);
}

std::optional<double> Quantile(std::vector<double> values, double q) {
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    const double h = (double(values.size()) - 1.0) * std::clamp(q, 0.0, 1.0);
    const size_t i = size_t(std::floor(h));
    if (i + 1 >= values.size())
        return values.back();
    return values[i] + (h - double(i)) * (values[i + 1] - values[i]);
}

PowerCurve::PowerCurve(std::vector<std::pair<double, double>> points)
    : pPoints(std::move(points)) {}

std::optional<PowerCurve> PowerCurve::Parse(const QString& text, QString* error) {
    static const QRegularExpression separators(QStringLiteral("[,;\\t ]+"));
    std::vector<std::pair<double, double>> points;
    const auto refuse = [error](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    int lineNo = 0;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        ++lineNo;
        const QStringList fields = raw.trimmed().split(separators, Qt::SkipEmptyParts);
        if (fields.size() != 2)
            continue;
        bool okSpeed = false, okPower = false;
        const double speed = fields[0].toDouble(&okSpeed);
        const double power = fields[1].toDouble(&okPower);
        if (!okSpeed || !okPower)
            continue; // a header or a note
        if (!std::isfinite(speed) || !std::isfinite(power) || speed < 0.0 || power < 0.0)
            return refuse(
                QStringLiteral("line %1: speeds and powers must be 0 or more").arg(lineNo));
        if (!points.empty() && speed <= points.back().first)
            return refuse(
                QStringLiteral("line %1: the speeds must rise from line to line").arg(lineNo));
        if (int(points.size()) >= MaxPoints)
            return refuse(QStringLiteral("more than %1 points").arg(MaxPoints));
        points.emplace_back(speed, power);
    }
    if (points.size() < 2)
        return refuse(QStringLiteral("a power curve needs at least two lines of m/s, kW"));
    return PowerCurve(std::move(points));
}

double PowerCurve::PowerAt(double speed) const {
    if (Empty() || !(speed >= pPoints.front().first) || speed > pPoints.back().first)
        return 0.0;
    const auto above =
        std::upper_bound(pPoints.begin(), pPoints.end(), speed,
                         [](double v, const std::pair<double, double>& p) { return v < p.first; });
    if (above == pPoints.end())
        return pPoints.back().second;
    const auto below = above - 1;
    const double share = (speed - below->first) / (above->first - below->first);
    return below->second + share * (above->second - below->second);
}

double PowerCurve::Rated() const {
    double rated = 0.0;
    for (const auto& p : pPoints)
        rated = std::max(rated, p.second);
    return rated;
}

QString PowerCurve::Text() const {
    QStringList lines;
    for (const auto& p : pPoints)
        lines << QStringLiteral("%1,%2").arg(p.first).arg(p.second);
    return lines.join(QLatin1Char('\n'));
}

} // namespace survey
