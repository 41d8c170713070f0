// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

#include <optional>
#include <utility>
#include <vector>

// The wind-resource formulas a site survey rests on: the Weibull distribution and its two fits,
// air density, the normal turbulence model, wind shear, quantiles and a turbine's power curve.
// Plain code (no event loop), speeds in m/s.
namespace survey {

// Hours in a mean year (365.25 days): what an annual energy is scaled to.
inline constexpr double HoursPerYear = 8766.0;
// Sea-level air density of the standard atmosphere, kg/m³.
inline constexpr double StandardAirDensity = 1.225;

// A two-parameter Weibull distribution f(v) = (k/c)(v/c)^(k-1) exp(-(v/c)^k), with the
// log-likelihood of the speeds it was fitted to.
struct Weibull {
    double k = 0.0; // shape
    double c = 0.0; // scale, m/s
    double logLikelihood = 0.0;

    double Mean() const;                          // c Γ(1 + 1/k)
    double MeanCube() const;                      // c³ Γ(1 + 3/k)
    double PowerDensity(double airDensity) const; // ½ ρ c³ Γ(1 + 3/k), W/m²
    double Pdf(double v) const;
    double Cdf(double v) const;
    // The share of time with speeds in [a, b).
    double Share(double a, double b) const { return Cdf(b) - Cdf(a); }
};

// Σ ln f(v) over the speeds (all above 0).
double WeibullLogLikelihood(double k, double c, const std::vector<double>& speeds);
// Maximum likelihood (location fixed at 0): Newton's method on the shape's equation
// Σ v^k ln v / Σ v^k - 1/k - mean(ln v) = 0, then c = (mean(v^k))^(1/k). Speeds of 0 or less
// are left out (the distribution gives them no density); none with fewer than two distinct
// positive speeds.
std::optional<Weibull> FitWeibullMle(const std::vector<double>& speeds);
// The empirical (moment) method: k = (σ / v̄)^-1.086, c = v̄ / Γ(1 + 1/k), σ the sample standard
// deviation, over the same positive speeds as the maximum-likelihood fit.
std::optional<Weibull> FitWeibullEmpirical(const std::vector<double>& speeds);

// Air density at a height above sea level in the standard atmosphere (15 °C and 1013.25 hPa at
// sea level, 6.5 K/km lapse rate), kg/m³.
double AirDensityAt(double elevationM);

// The normal turbulence model's standard deviation σ₁ = I_ref (0.75 V + 5.6).
double NormalTurbulenceSigma(double iref, double hubSpeed);
// I_ref of the turbulence categories 'A', 'B', 'C' (0.16, 0.14, 0.12); 0 for any other letter.
double TurbulenceReference(char category);

// The shear exponent between two heights' mean speeds: α = ln(v2/v1) / ln(h2/h1); none when a
// figure is not positive or the heights are equal.
std::optional<double> ShearExponent(double v1, double h1, double v2, double h2);
// A speed carried from one height to another with the power law v (h2/h1)^α.
double AtHeight(double speed, double fromHeight, double toHeight, double alpha);

// The q-quantile (0..1) of the values, interpolating linearly between order statistics (the
// common "type 7" definition); none for no values. Sorts its copy.
std::optional<double> Quantile(std::vector<double> values, double q);

// A turbine's power curve: points of (m/s, kW), speeds rising. Power between two points is
// interpolated linearly; below the first point and above the last (cut-out) it is 0.
class PowerCurve {
public:
    static constexpr int MaxPoints = 400;
    // Reads "m/s, kW" lines (comma, semicolon, tab or spaces between; a decimal point); lines
    // that are not two numbers (a header, a comment) are skipped. Refuses, with a reason for
    // the user, speeds that do not rise, a negative or non-finite figure, more than MaxPoints
    // points or fewer than two.
    static std::optional<PowerCurve> Parse(const QString& text, QString* error);
    PowerCurve() = default;
    explicit PowerCurve(std::vector<std::pair<double, double>> points);

    double PowerAt(double speed) const; // kW
    double Rated() const;               // the highest power on the curve, kW
    const std::vector<std::pair<double, double>>& Points() const { return pPoints; }
    bool Empty() const { return pPoints.size() < 2; }
    // The curve as "m/s,kW" lines, as Parse reads them.
    QString Text() const;

private:
    std::vector<std::pair<double, double>> pPoints;
};

} // namespace survey
