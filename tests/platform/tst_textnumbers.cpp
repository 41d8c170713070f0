// SPDX-License-Identifier: GPL-3.0-or-later
// The program's number conventions: reading text as a number, double to whole number, and the
// "0.0" speed pattern, including under a locale whose decimal mark is a comma.
#include "platform/TextNumbers.h"

#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>
#include <cmath>
#include <limits>

using platform::FormatTenths;
using platform::RoundHalfAway;
using platform::RoundToInt32;
using platform::ToInt32;
using platform::Val;

namespace {
constexpr qint32 kMax = std::numeric_limits<qint32>::max();
constexpr qint32 kMin = std::numeric_limits<qint32>::min();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
} // namespace

class TstTextNumbers : public QObject {
    Q_OBJECT
private slots:
    void val_data();
    void val();
    void toInt32_data();
    void toInt32();
    void roundToInt32_data();
    void roundToInt32();
    void formatTenths_data();
    void formatTenths();
    void commaLocaleChangesNothing();
};

void TstTextNumbers::val_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("whole number") << "1200" << 1200.0;
    QTest::newRow("decimal") << "12.5" << 12.5;
    QTest::newRow("trailing letters ignored") << "12.5abc" << 12.5;
    QTest::newRow("letters only") << "abc" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("leading blanks and tab") << " \t 7" << 7.0;
    QTest::newRow("plus sign") << "+3" << 3.0;
    QTest::newRow("negative") << "-2.5" << -2.5;
    QTest::newRow("sign alone") << "-" << 0.0;
    QTest::newRow("two signs") << "+-3" << 0.0;
    QTest::newRow("point alone") << "." << 0.0;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("trailing point") << "5." << 5.0;
    QTest::newRow("second point stops") << "1.2.3" << 1.2;
    QTest::newRow("comma is no decimal mark") << "1,5" << 1.0;
    QTest::newRow("leading zeros") << "00012" << 12.0;
    QTest::newRow("exponent") << "1e3" << 1000.0;
    QTest::newRow("capital exponent with sign") << "-3.5E+2xyz" << -350.0;
    QTest::newRow("negative exponent") << "25e-1" << 2.5;
    QTest::newRow("exponent without digits") << "1e" << 1.0;
    QTest::newRow("exponent sign without digits") << "1e+" << 1.0;
    QTest::newRow("exponent alone") << "e5" << 0.0;
    QTest::newRow("hex is not read") << "0x1A" << 0.0;
    QTest::newRow("inf is not read") << "inf" << 0.0;
    QTest::newRow("nan is not read") << "nan" << 0.0;
    QTest::newRow("overflow reads as 0") << "1e400" << 0.0;
    QTest::newRow("negative overflow reads as 0") << "-1e400" << 0.0;
    QTest::newRow("underflow reads as 0") << "1e-400" << 0.0;
    QTest::newRow("four hundred nines reads as 0") << QString(400, QLatin1Char('9')) << 0.0;
    QTest::newRow("three hundred digits")
        << QStringLiteral("1") + QString(299, QLatin1Char('0')) << 1e299;
    QTest::newRow("full-width digits are not read") << QStringLiteral("\uFF11\uFF12") << 0.0;
    QTest::newRow("largest Int32 plus one") << "2147483648" << 2147483648.0;
    QTest::newRow("fifteen digits") << "123456789012345" << 123456789012345.0;
    QTest::newRow("sixteen digits") << "1234567890123456" << 1234567890123456.0;
    QTest::newRow("twenty digits") << "12345678901234567890" << 12345678901234567890.0;
    QTest::newRow("whole number then letters") << "12abc" << 12.0;
    QTest::newRow("whole number then bare exponent") << "12e" << 12.0;
    QTest::newRow("whole number with exponent") << "12e2" << 1200.0;
}

void TstTextNumbers::val() {
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(Val(text), expected);
}

void TstTextNumbers::toInt32_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<qint32>("expected");
    QTest::newRow("fraction dropped") << 2.9 << 2;
    QTest::newRow("negative fraction toward zero") << -2.9 << -2;
    QTest::newRow("half dropped") << 0.5 << 0;
    QTest::newRow("largest") << 2147483647.0 << kMax;
    QTest::newRow("just below largest") << 2147483646.9 << 2147483646;
    QTest::newRow("above range saturates") << 1e10 << kMax;
    QTest::newRow("smallest") << -2147483648.0 << kMin;
    QTest::newRow("below smallest by a fraction") << -2147483648.9 << kMin;
    QTest::newRow("below range saturates") << -1e10 << kMin;
    QTest::newRow("infinity") << kInf << kMax;
    QTest::newRow("minus infinity") << -kInf << kMin;
    QTest::newRow("NaN") << kNaN << 0;
}

void TstTextNumbers::toInt32() {
    QFETCH(double, value);
    QFETCH(qint32, expected);
    QCOMPARE(ToInt32(value), expected);
}

void TstTextNumbers::roundToInt32_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<qint32>("expected");
    QTest::newRow("half up") << 0.5 << 1;
    QTest::newRow("negative half away from zero") << -0.5 << -1;
    QTest::newRow("two and a half") << 2.5 << 3;
    QTest::newRow("minus two and a half") << -2.5 << -3;
    QTest::newRow("just below a half") << 0.49999999999999994 << 0;
    QTest::newRow("just below one and a half") << 1.4999999999999998 << 1;
    QTest::newRow("rounds up to largest") << 2147483646.5 << kMax;
    QTest::newRow("above range saturates") << 1e10 << kMax;
    QTest::newRow("below range saturates") << -2147483648.4 << kMin;
    QTest::newRow("NaN") << kNaN << 0;
}

void TstTextNumbers::roundToInt32() {
    QFETCH(double, value);
    QFETCH(qint32, expected);
    QCOMPARE(RoundToInt32(value), expected);
    if (std::isfinite(value) && std::abs(value) < 1e9)
        QCOMPARE(RoundHalfAway(value), double(expected));
}

void TstTextNumbers::formatTenths_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << 0.0 << "0.0";
    QTest::newRow("whole number gets a tenth") << 10.0 << "10.0";
    QTest::newRow("pi to a tenth") << 3.14159 << "3.1";
    QTest::newRow("one tenth kept") << 2.5 << "2.5";
    QTest::newRow("kph example") << 4.02336 << "4.0";
    QTest::newRow("knots example") << 2.172440605 << "2.2";
    QTest::newRow("exact half rounds up") << 0.25 << "0.3";
    QTest::newRow("negative exact half rounds away") << -0.25 << "-0.3";
    QTest::newRow("0.05 rounds up") << 0.05 << "0.1";
    QTest::newRow("0.15 stored below half rounds up") << 0.15 << "0.2";
    QTest::newRow("12.35 stored below half rounds up") << 12.35 << "12.4";
    QTest::newRow("just below a half stays down") << 0.1499999999999 << "0.1";
    QTest::newRow("carry into the whole part") << 9.96 << "10.0";
    QTest::newRow("carry adds a digit") << 99.95 << "100.0";
    QTest::newRow("no group separators") << 1234567.89 << "1234567.9";
    QTest::newRow("negative") << -3.14159 << "-3.1";
    QTest::newRow("negative rounding to zero has no sign") << -0.04 << "0.0";
    QTest::newRow("negative zero") << -0.0 << "0.0";
    QTest::newRow("smallest double") << 5e-324 << "0.0";
    QTest::newRow("large value in plain digits") << 1e20 << "100000000000000000000.0";
    QTest::newRow("exact power of ten in plain digits") << 1e22 << "10000000000000000000000.0";
    QTest::newRow("NaN") << kNaN << "0.0";
    QTest::newRow("infinity") << kInf << "0.0";
    QTest::newRow("minus infinity") << -kInf << "0.0";
}

void TstTextNumbers::formatTenths() {
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(FormatTenths(value), expected);
}

// QCoreApplication sets the C locale from the environment. Where the decimal mark is a comma,
// C conversions such as strtod would read "12.5" as 12; the program's own must not change.
void TstTextNumbers::commaLocaleChangesNothing() {
    QTemporaryDir locales;
    QVERIFY(locales.isValid());
    const int status = QProcess::execute(QStringLiteral("localedef"),
                                         {QStringLiteral("-i"), QStringLiteral("de_DE"),
                                          QStringLiteral("-f"), QStringLiteral("UTF-8"),
                                          locales.filePath(QStringLiteral("de_DE.UTF-8"))});
    qputenv("LOCPATH", QFile::encodeName(locales.path()));
    const QByteArray previous = std::setlocale(LC_NUMERIC, nullptr);
    const char* set = status == 0 ? std::setlocale(LC_NUMERIC, "de_DE.UTF-8") : nullptr;
    qunsetenv("LOCPATH");
    if (!set)
        QSKIP("no German locale can be built here (localedef and the locale sources needed)");
    QCOMPARE(std::localeconv()->decimal_point[0], ',');
    const QLocale previousQLocale;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    const double read = Val(QStringLiteral("12.5"));
    const QString formatted = FormatTenths(1234.56);

    QLocale::setDefault(previousQLocale);
    std::setlocale(LC_NUMERIC, previous.constData());
    QCOMPARE(read, 12.5);
    QCOMPARE(formatted, QStringLiteral("1234.6"));
}

QTEST_GUILESS_MAIN(TstTextNumbers)
#include "tst_textnumbers.moc"
