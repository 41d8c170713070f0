// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TextNumbers.h"

#include <QVarLengthArray>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace platform {
namespace {

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Copies a run of ASCII digits starting at `i` into `out`; returns the index after the run.
qsizetype CopyDigits(QStringView text, qsizetype i, QVarLengthArray<char, 64>& out) {
    while (i < text.size() && IsDigit(text[i].unicode())) {
        out.append(static_cast<char>(text[i].unicode()));
        ++i;
    }
    return i;
}

} // namespace

double Val(const QString& text) {
    // Accept only [sign] digits [. digits] [e [sign] digits] after leading blanks. The C
    // library's strtod would also read hex, "inf" and "nan", and it follows the process locale
    // (QCoreApplication sets it from the environment), so "12.5" would read as 12 where the
    // decimal mark is a comma. std::from_chars is locale-independent.
    const QStringView view(text);
    qsizetype i = 0;
    while (i < view.size() && (view[i] == u' ' || view[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < view.size() && (view[i] == u'+' || view[i] == u'-')) {
        negative = view[i] == u'-';
        ++i;
    }
    // Fast path for the common field, a plain whole number of up to 15 digits: it is exact in
    // a double, so accumulating it directly gives what the full conversion would.
    {
        qsizetype j = i;
        qint64 whole = 0;
        while (j < view.size() && j - i < 16 && IsDigit(view[j].unicode()))
            whole = whole * 10 + (view[j++].unicode() - u'0');
        const bool ends = j == view.size() || (view[j] != u'.' && view[j] != u'e' &&
                                               view[j] != u'E' && !IsDigit(view[j].unicode()));
        if (j > i && j - i <= 15 && ends) {
            const double value = static_cast<double>(whole);
            return negative ? -value : value;
        }
    }
    QVarLengthArray<char, 64> number;
    const qsizetype intStart = i;
    i = CopyDigits(view, i, number);
    bool any = i != intStart;
    if (i < view.size() && view[i] == u'.') {
        number.append('.');
        const qsizetype fracStart = ++i;
        i = CopyDigits(view, i, number);
        any = any || i != fracStart;
    }
    if (!any)
        return 0.0;
    if (i < view.size() && (view[i] == u'e' || view[i] == u'E')) {
        qsizetype e = i + 1;
        const bool sign = e < view.size() && (view[e] == u'+' || view[e] == u'-');
        if (sign)
            ++e;
        if (e < view.size() && IsDigit(view[e].unicode())) {
            number.append('e');
            if (sign)
                number.append(static_cast<char>(view[e - 1].unicode()));
            CopyDigits(view, e, number);
        }
    }
    double value = 0.0;
    const auto result = std::from_chars(number.constData(), number.constData() + number.size(),
                                        value, std::chars_format::general);
    // Out of range: too large to be a double (reads as 0, like any text that is no usable
    // number) or too small to be distinguished from 0.
    if (result.ec != std::errc() || !std::isfinite(value))
        return 0.0;
    return negative ? -value : value;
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

double RoundHalfAway(double value) {
    return std::round(value);
}

qint32 RoundToInt32(double value) {
    return ToInt32(RoundHalfAway(value));
}

QString FormatTenths(double value) {
    if (!std::isfinite(value))
        return QStringLiteral("0.0");
    // Round the value's shortest decimal text, not its binary value: 0.15 and 12.35 are stored
    // just below the half but are written, typed and meant as halves, so they round up like the
    // text says. The shortest text that reads back as the same double is exactly that text.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, std::abs(value), std::chars_format::fixed);
    if (result.ec != std::errc())
        return QStringLiteral("0.0");
    const std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
    const size_t point = text.find('.');
    std::string whole(text.substr(0, point));
    int tenth = 0;
    bool roundUp = false;
    if (point != std::string_view::npos) {
        if (point + 1 < text.size())
            tenth = text[point + 1] - '0';
        // A half or more in the hundredths place rounds the magnitude up (half away from 0).
        roundUp = point + 2 < text.size() && text[point + 2] >= '5';
    }
    if (roundUp && ++tenth == 10) {
        tenth = 0;
        int pos = static_cast<int>(whole.size()) - 1;
        while (pos >= 0 && whole[static_cast<size_t>(pos)] == '9')
            whole[static_cast<size_t>(pos--)] = '0';
        if (pos < 0)
            whole.insert(whole.begin(), '1');
        else
            ++whole[static_cast<size_t>(pos)];
    }
    // A value that rounds to zero is written without a sign.
    const bool isZero = tenth == 0 && whole.find_first_not_of('0') == std::string::npos;
    QString out;
    out.reserve(static_cast<qsizetype>(whole.size()) + 3);
    if (value < 0 && !isZero)
        out += QLatin1Char('-');
    out += QLatin1String(whole.data(), static_cast<qsizetype>(whole.size()));
    out += QLatin1Char('.');
    out += QLatin1Char(static_cast<char>('0' + tenth));
    return out;
}

} // namespace platform
