// SPDX-License-Identifier: GPL-3.0-or-later
#include "gonogo/WorkProfile.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <cmath>

namespace gonogo {

// Any value other than Go or Caution falls through the switch to the same "STOP" that Stop itself
// gets.
QString LevelName(Level level) {
    switch (level) {
    case Level::Go:
        return QStringLiteral("GO");
    case Level::Caution:
        return QStringLiteral("CAUTION");
    case Level::Stop:
        break;
    }
    return QStringLiteral("STOP");
}

bool InSector(double degrees, const Sector& sector) {
    // Maps any angle into [0, 360): -30 becomes 330 and 370 becomes 10.
    const auto norm = [](double d) {
        d = std::fmod(d, 360.0);
        return d < 0 ? d + 360.0 : d;
    };
    const double d = norm(degrees), from = norm(sector.from), to = norm(sector.to);
    // A sector whose from is above its to crosses north. 330-30 holds 10 because 10 <= 30, and
    // holds 350 because 350 >= 330.
    return from <= to ? d >= from && d <= to : d >= from || d <= to;
}

double HeightFactor(double anemometerHeight, double workHeight, double exponent) {
    // Writing the test as !(x > 0) makes NaN heights also give no correction. With the anemometer
    // at 10 m, work at 40 m and exponent 1/7, the factor is 4^(1/7), about 1.22.
    if (!(anemometerHeight > 0) || !(workHeight > 0) || !std::isfinite(exponent) ||
        !std::isfinite(anemometerHeight) || !std::isfinite(workHeight))
        return 1.0;
    return std::pow(workHeight / anemometerHeight, exponent);
}

namespace {

// Percent-encoding escapes ';', '=' and '%', so a value can never split a field or separate a key
// from its value; the result is plain ASCII.
QString Encode(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString Decode(const QString& text) {
    return QUrl::fromPercentEncoding(text.toLatin1());
}

// Ten significant digits: 1/7 is written 0.1428571429, which reads back to text of the same form,
// so a profile compares equal to itself after one round trip.
QString Number(double v) {
    return QString::number(v, 'g', 10);
}

QString HoursKey(WorkProfile::Hours hours) {
    switch (hours) {
    case WorkProfile::Hours::Clock:
        return QStringLiteral("clock");
    case WorkProfile::Hours::Sun:
        return QStringLiteral("sun");
    case WorkProfile::Hours::Always:
        break;
    }
    return QStringLiteral("always");
}

bool ParseNumber(const QString& text, double* out) {
    bool ok = false;
    const double v = text.toDouble(&ok);
    // Text that parses to infinity or NaN is refused, and on refusal *out is left as it was.
    if (!ok || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

bool ParseSectors(const QString& text, QList<Sector>* out) {
    // Each side takes one to three digits, so negative or fractional bearings never match.
    static const QRegularExpression one(QStringLiteral("^(\\d{1,3})-(\\d{1,3})$"));
    out->clear();
    // Empty text yields an empty list and succeeds. Spaces around each part are allowed.
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const auto m = one.match(part.trimmed());
        if (!m.hasMatch())
            return false;
        const int from = m.captured(1).toInt(), to = m.captured(2).toInt();
        if (from > 360 || to > 360)
            return false;
        // 360 is accepted and stored as 0, so 350-360 becomes 350-0.
        out->append({from % 360, to % 360});
    }
    return true;
}

} // namespace

// Keys are written in a fixed order and unset optional fields are left out. operator== compares
// these lines, so it treats two profiles as equal when they differ only in values not written,
// such as from and to under Always.
QString WorkProfile::ToText() const {
    QStringList sectors;
    for (const Sector& s : notToward)
        sectors << QStringLiteral("%1-%2").arg(s.from).arg(s.to);
    QStringList f;
    f << QStringLiteral("name=") + Encode(name) << QStringLiteral("mean=%1").arg(meanMinutes);
    if (!unit.isEmpty())
        f << QStringLiteral("unit=") + Encode(unit);
    f << QStringLiteral("low=") + Number(low) << QStringLiteral("high=") + Number(high)
      << QStringLiteral("gust=") + Number(gust);
    if (!sectors.isEmpty())
        f << QStringLiteral("nottoward=") + sectors.join(QLatin1Char(','));
    f << QStringLiteral("height=") + Number(workHeight)
      << QStringLiteral("exponent=") + Number(exponent)
      << QStringLiteral("hours=") + HoursKey(hours);
    if (hours != Hours::Always)
        f << QStringLiteral("from=%1").arg(from) << QStringLiteral("to=%1").arg(to);
    f << QStringLiteral("caution=%1").arg(cautionPercent)
      << QStringLiteral("clear=%1").arg(clearMinutes);
    return f.join(QLatin1Char(';'));
}

std::optional<WorkProfile> WorkProfile::FromText(const QString& line, QString* error) {
    const auto fail = [error](const QString& why) -> std::optional<WorkProfile> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    WorkProfile p;
    // Fields may come in any order. A key given twice keeps its last value, and fields absent from
    // the line keep WorkProfile's defaults.
    for (const QString& field : line.trimmed().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int eq = field.indexOf(QLatin1Char('='));
        // -1 means the field has no '=' at all; 0 means the key is empty.
        if (eq <= 0)
            return fail(QStringLiteral("\"%1\" is not key=value").arg(field.left(40)));
        const QString key = field.left(eq).trimmed().toLower();
        const QString value = Decode(field.mid(eq + 1).trimmed());
        double number = 0;
        const bool isNumber = ParseNumber(value, &number);
        const auto needNumber = [&](double min, double max) {
            return isNumber && number >= min && number <= max;
        };
        if (key == QLatin1String("name")) {
            p.name = value.trimmed();
        } else if (key == QLatin1String("unit")) {
            p.unit = value.trimmed();
        } else if (key == QLatin1String("mean")) {
            // The value is compared as text after decoding, so "2.0" is refused.
            if (value != QLatin1String("2") && value != QLatin1String("10"))
                return fail(QStringLiteral("the mean is of 2 or 10 minutes"));
            p.meanMinutes = value.toInt();
        } else if (key == QLatin1String("hours")) {
            if (value == QLatin1String("always"))
                p.hours = Hours::Always;
            else if (value == QLatin1String("clock"))
                p.hours = Hours::Clock;
            else if (value == QLatin1String("sun"))
                p.hours = Hours::Sun;
            else
                return fail(QStringLiteral("hours are always, clock or sun"));
        } else if (key == QLatin1String("nottoward")) {
            if (!ParseSectors(value, &p.notToward))
                return fail(QStringLiteral("sectors are written 90-150,200-220"));
        } else {
            struct NumberField {
                const char* key;
                double min, max;
                double* out;
            };
            // The int fields are parsed through double locals seeded from p. After the loop the
            // unchanged ones are written back as they were and the matched one is rounded:
            // caution=12.5 gives 13.
            double from = p.from, to = p.to, caution = p.cautionPercent, clear = p.clearMinutes;
            // Ranges are inclusive. The exponent is held to 0..1, and from, to and clear to one
            // day of minutes.
            const NumberField numbers[] = {
                {"low", 0, 1000, &p.low},        {"high", 0, 1000, &p.high},
                {"gust", 0, 1000, &p.gust},      {"height", 0, 10000, &p.workHeight},
                {"exponent", 0, 1, &p.exponent}, {"from", 0, 24 * 60, &from},
                {"to", 0, 24 * 60, &to},         {"caution", 0, 100, &caution},
                {"clear", 0, 24 * 60, &clear},
            };
            bool known = false;
            for (const NumberField& n : numbers) {
                if (key != QLatin1String(n.key))
                    continue;
                known = true;
                if (!needNumber(n.min, n.max))
                    return fail(QStringLiteral("%1 must be a number from %2 to %3")
                                    .arg(QLatin1String(n.key))
                                    .arg(n.min)
                                    .arg(n.max));
                *n.out = number;
            }
            if (!known)
                return fail(QStringLiteral("unknown field \"%1\"").arg(key.left(20)));
            p.from = int(std::lround(from));
            p.to = int(std::lround(to));
            p.cautionPercent = int(std::lround(caution));
            p.clearMinutes = int(std::lround(clear));
        }
    }
    // The name is trimmed when it is read, so a blank name also fails here.
    if (p.name.isEmpty())
        return fail(QStringLiteral("a profile needs a name"));
    // Checked only when both limits are set: low=5 with high=0 passes because 0 means no upper
    // limit, while low=5 with high=5 fails.
    if (p.low > 0 && p.high > 0 && p.low >= p.high)
        return fail(QStringLiteral("the lower limit must be below the upper"));
    return p;
}

QString ProfilesToText(const QList<WorkProfile>& profiles) {
    QStringList lines;
    for (const WorkProfile& p : profiles)
        lines << p.ToText();
    // No newline follows the last line.
    return lines.join(QLatin1Char('\n'));
}

QList<WorkProfile> ProfilesFromText(const QString& text, QStringList* errors) {
    QList<WorkProfile> out;
    QSet<QString> names;
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (int i = 0; i < lines.size(); ++i) {
        // split drops only empty lines, so lines holding nothing but spaces are skipped here
        // without an error.
        if (lines[i].trimmed().isEmpty())
            continue;
        QString error;
        const auto p = WorkProfile::FromText(lines[i], &error);
        if (!p) {
            if (errors)
                *errors << QStringLiteral("profile line %1: %2").arg(i + 1).arg(error);
            continue;
        }
        // Names are compared lower-cased: a "spray" that follows "Spray" is refused, and the first
        // one is kept.
        if (names.contains(p->name.toLower())) {
            if (errors)
                *errors << QStringLiteral("profile line %1: the name \"%2\" is taken")
                               .arg(i + 1)
                               .arg(p->name);
            continue;
        }
        names.insert(p->name.toLower());
        out << *p;
    }
    return out;
}

} // namespace gonogo
