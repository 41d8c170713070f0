#include "platform/TextNumbers.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace platform {

double Val(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    const char* p = bytes.constData();
    while (*p == ' ' || *p == '\t')
        ++p;
    // Accept only [sign] digits [. digits] [e [sign] digits]; strtod alone would also read
    // hex, "inf" and "nan", which are not decimal numbers.
    const char* q = p;
    if (*q == '+' || *q == '-')
        ++q;
    const char* digitsStart = q;
    while (*q >= '0' && *q <= '9')
        ++q;
    bool any = q != digitsStart;
    if (*q == '.') {
        ++q;
        const char* frac = q;
        while (*q >= '0' && *q <= '9')
            ++q;
        any = any || q != frac;
    }
    if (!any)
        return 0.0;
    if (*q == 'e' || *q == 'E') {
        const char* e = q + 1;
        if (*e == '+' || *e == '-')
            ++e;
        if (*e >= '0' && *e <= '9') {
            while (*e >= '0' && *e <= '9')
                ++e;
            q = e;
        }
    }
    const std::string number(p, static_cast<size_t>(q - p));
    const double value = std::strtod(number.c_str(), nullptr);
    return std::isfinite(value) ? value : 0.0;
}

qint32 ToInt32(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<qint32>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(value);
}

double RoundHalfAway(double value) { return std::round(value); }

qint32 RoundToInt32(double value) { return ToInt32(RoundHalfAway(value)); }

QString FormatTenths(double value) {
    if (!std::isfinite(value))
        return QStringLiteral("0.0");
    // Round in decimal: scale by ten and round half away from zero. Adding a tiny relative
    // nudge keeps values such as 0.05 or 12.35 (stored just below the half) rounding up, as
    // their decimal text says.
    const double scaled = value * 10.0;
    const double nudge = std::abs(scaled) * 1e-12;
    const double tenths = std::round(scaled + (scaled < 0 ? -nudge : nudge));
    if (std::abs(tenths) < 1e15) {
        const long long t = static_cast<long long>(tenths);
        const long long whole = std::llabs(t) / 10;
        const long long frac = std::llabs(t) % 10;
        const QString sign = t < 0 ? QStringLiteral("-") : QString();
        return sign + QString::number(whole) + QLatin1Char('.') + QString::number(frac);
    }
    return QString::number(tenths / 10.0, 'f', 1);
}

} // namespace platform
