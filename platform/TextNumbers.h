// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QtGlobal>

// The program's number conventions: text to number, double to whole number, and the "0.0"
// pattern. Independent of the user's locale: a point is the decimal mark, no group separators.
namespace platform {

// Reads the leading decimal number of a text (after leading blanks): "12.5abc" gives 12.5,
// "abc" and "" give 0. Only plain decimals with an optional sign and exponent are read, always
// with a point as the decimal mark; a number too large for a double reads as 0.
double Val(const QString& text);

// Drops the fraction (toward zero); values beyond the Int32 range saturate, NaN gives 0.
qint32 ToInt32(double value);

// Rounds to the nearest whole number, a half away from zero, as ToInt32 saturates.
qint32 RoundToInt32(double value);

// Rounds to the nearest whole number, a half away from zero, as a double.
double RoundHalfAway(double value);

// The pattern "0.0": at least one digit before the point, exactly one after, rounded to the
// nearest tenth with a half away from zero (judged on the value's shortest decimal text, so
// 0.15 gives "0.2"), a minus sign when negative, no group separators. A value that rounds to
// zero gives "0.0"; infinities and NaN give "0.0".
QString FormatTenths(double value);

} // namespace platform
