// SPDX-License-Identifier: GPL-3.0-or-later
#include "alerts/AlertRule.h"

#include "wind/WindUnits.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <cmath>

namespace alerts {

const QList<ConditionWords>& Conditions() {
    static const QList<ConditionWords> table = {
        {Condition::GustAbove, "gust-above", "3-s gust at or above", true},
        {Condition::Mean2Above, "mean2-above", "2-min mean at or above", true},
        {Condition::Mean2Below, "mean2-below", "2-min mean at or below", true},
        {Condition::Mean10Above, "mean10-above", "10-min mean at or above", true},
        {Condition::Mean10Below, "mean10-below", "10-min mean at or below", true},
        {Condition::Sector, "sector", "Wind from the sector", true},
        {Condition::SectorAndMean, "sector-mean", "Wind from the sector with a 10-min mean of",
         true},
        {Condition::SilentBoard, "silent-board", "No line from the board for (s)", false},
        {Condition::VaneStuck, "vane-stuck", "Vane unchanged with wind for (min)", false},
        {Condition::Checksums, "checksums", "Checksum errors above (%)", false},
        {Condition::BoardLost, "board-lost", "Board lost", false},
        {Condition::HistoryPaused, "history-paused", "Wind history paused", false},
        {Condition::OutputFailing, "output-failing", "An output failing for (min)", false},
        {Condition::DataQuality, "data-quality", "Data quality", false},
        {Condition::Crosswind, "crosswind", "Crosswind (mean or gust) on runway at or above", true},
        {Condition::ProfileStop, "profile-stop", "Go/no-go profile says STOP", true},
        {Condition::MeanRising, "mean-rising", "Mean rising over the trend window by", true},
        {Condition::PersistentShift, "persistent-shift",
         "Persistent direction shift over the trend window of (°)", true},
    };
    return table;
}

const ConditionWords& WordsOf(Condition condition) {
    for (const ConditionWords& words : Conditions())
        if (words.condition == condition)
            return words;
    return Conditions().front();
}

std::optional<Condition> ConditionFromKey(const QString& key) {
    for (const ConditionWords& words : Conditions())
        if (key == QLatin1String(words.key))
            return words.condition;
    return std::nullopt;
}

QList<Channel> ChannelList() {
    return {Desktop, Ntfy, Email, Command, Mqtt};
}

QString ChannelKey(Channel channel) {
    switch (channel) {
    case Desktop:
        return QStringLiteral("desktop");
    case Ntfy:
        return QStringLiteral("ntfy");
    case Email:
        return QStringLiteral("email");
    case Command:
        return QStringLiteral("command");
    case Mqtt:
        return QStringLiteral("mqtt");
    }
    return QString();
}

std::optional<Channel> ChannelFromKey(const QString& key) {
    for (Channel channel : ChannelList())
        if (ChannelKey(channel) == key)
            return channel;
    return std::nullopt;
}

namespace {

QString Number(double value) {
    return QString::number(value, 'g', 10);
}

QString Encode(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString Decode(const QString& text) {
    return QUrl::fromPercentEncoding(text.toLatin1());
}

std::optional<double> ParseNumber(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

QString AlertRule::Title(const QString& unitLabel) const {
    if (!name.trimmed().isEmpty())
        return name.trimmed();
    const ConditionWords& words = WordsOf(condition);
    const QString label = QString::fromLatin1(words.label);
    switch (condition) {
    case Condition::GustAbove:
    case Condition::Mean2Above:
    case Condition::Mean2Below:
    case Condition::Mean10Above:
    case Condition::Mean10Below:
        return QStringLiteral("%1 %2 %3").arg(label, Number(value), unitLabel);
    case Condition::Sector:
        return QStringLiteral("%1 %2°–%3°").arg(label).arg(sectorFrom).arg(sectorTo);
    case Condition::SectorAndMean:
        return QStringLiteral("Wind from %1°–%2° at %3–%4 %5")
            .arg(sectorFrom)
            .arg(sectorTo)
            .arg(Number(low), Number(high), unitLabel);
    case Condition::SilentBoard:
        return QStringLiteral("No line from the board for %1 s").arg(Number(value));
    case Condition::VaneStuck:
        return QStringLiteral("Vane unchanged for %1 min").arg(Number(value));
    case Condition::Checksums:
        return QStringLiteral("Checksum errors above %1 %").arg(Number(value));
    case Condition::BoardLost:
    case Condition::HistoryPaused:
        return label;
    case Condition::DataQuality: {
        QString title = QStringLiteral("Data quality: over %1 % failed in %2 min")
                            .arg(Number(value))
                            .arg(windowMinutes);
        if (suspectMinutes > 0)
            title += QStringLiteral(" or suspect for %1 min").arg(Number(suspectMinutes));
        return title;
    }
    case Condition::Crosswind:
        return QStringLiteral("Crosswind on %1 at or above %2 %3")
            .arg(runway.isEmpty() ? QStringLiteral("any runway")
                                  : QStringLiteral("runway ") + runway,
                 Number(value), unitLabel);
    case Condition::ProfileStop:
        return output.isEmpty() ? QStringLiteral("Go/no-go: a profile says STOP")
                                : QStringLiteral("Go/no-go: %1 says STOP").arg(output);
    case Condition::MeanRising:
        return QStringLiteral("Mean rising by %1 %2 in the trend window")
            .arg(Number(value), unitLabel);
    case Condition::PersistentShift:
        return QStringLiteral("Persistent direction shift of %1°").arg(Number(value));
    case Condition::OutputFailing:
        return output.isEmpty()
                   ? QStringLiteral("An output failing for %1 min").arg(Number(value))
                   : QStringLiteral("%1 failing for %2 min").arg(output, Number(value));
    }
    return label;
}

QString AlertRule::ToText() const {
    QStringList channelKeys;
    for (Channel channel : ChannelList())
        if (channels & channel)
            channelKeys << ChannelKey(channel);
    QStringList fields;
    fields << QStringLiteral("if=") + QLatin1String(WordsOf(condition).key);
    if (!name.isEmpty())
        fields << QStringLiteral("name=") + Encode(name);
    fields << QStringLiteral("value=") + Number(value);
    if (condition == Condition::SectorAndMean)
        fields << QStringLiteral("low=") + Number(low) << QStringLiteral("high=") + Number(high);
    if (condition == Condition::Sector || condition == Condition::SectorAndMean)
        fields << QStringLiteral("from=%1").arg(sectorFrom)
               << QStringLiteral("to=%1").arg(sectorTo);
    if (!unit.isEmpty())
        fields << QStringLiteral("unit=") + Encode(unit);
    if (!output.isEmpty())
        fields << QStringLiteral("output=") + Encode(output);
    if (!runway.isEmpty())
        fields << QStringLiteral("runway=") + Encode(runway);
    if (condition == Condition::DataQuality)
        fields << QStringLiteral("window=%1").arg(windowMinutes)
               << QStringLiteral("suspect=") + Number(suspectMinutes);
    fields << QStringLiteral("hold=%1").arg(holdSeconds);
    fields << QStringLiteral("hysteresis=") + Number(hysteresis);
    fields << QStringLiteral("channels=") + channelKeys.join(QLatin1Char(','));
    fields << QStringLiteral("on=") + (enabled ? QStringLiteral("1") : QStringLiteral("0"));
    if (!id.isEmpty())
        fields << QStringLiteral("id=") + id;
    return fields.join(QLatin1Char(';'));
}

std::optional<AlertRule> AlertRule::FromText(const QString& line, QString* error) {
    const auto fail = [error](const QString& why) -> std::optional<AlertRule> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    AlertRule rule;
    bool haveCondition = false;
    const QStringList fields = line.trimmed().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& field : fields) {
        const qsizetype eq = field.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return fail(QStringLiteral("\"%1\" is not name=value").arg(field.left(40)));
        const QString key = field.left(eq).trimmed();
        const QString raw = field.mid(eq + 1).trimmed();
        const auto number = [&](double* target) {
            const auto parsed = ParseNumber(raw);
            if (parsed)
                *target = *parsed;
            return parsed.has_value();
        };
        double scratch = 0;
        bool ok = true;
        if (key == QLatin1String("if")) {
            const auto condition = ConditionFromKey(raw);
            if (!condition)
                return fail(QStringLiteral("unknown condition \"%1\"").arg(raw.left(40)));
            rule.condition = *condition;
            haveCondition = true;
        } else if (key == QLatin1String("name")) {
            rule.name = Decode(raw);
        } else if (key == QLatin1String("value")) {
            ok = number(&rule.value);
        } else if (key == QLatin1String("low")) {
            ok = number(&rule.low);
        } else if (key == QLatin1String("high")) {
            ok = number(&rule.high);
        } else if (key == QLatin1String("from")) {
            ok = number(&scratch);
            rule.sectorFrom = ((int(std::lround(scratch)) % 360) + 360) % 360;
        } else if (key == QLatin1String("to")) {
            ok = number(&scratch);
            rule.sectorTo = ((int(std::lround(scratch)) % 360) + 360) % 360;
        } else if (key == QLatin1String("unit")) {
            rule.unit = Decode(raw);
            if (!wind::FindUnit(rule.unit))
                return fail(QStringLiteral("unknown unit \"%1\"").arg(rule.unit.left(20)));
        } else if (key == QLatin1String("output")) {
            rule.output = Decode(raw);
        } else if (key == QLatin1String("runway")) {
            rule.runway = Decode(raw).trimmed().toUpper();
        } else if (key == QLatin1String("window")) {
            ok = number(&scratch) && scratch >= 1 && scratch <= MaxQualityMinutes;
            rule.windowMinutes = int(scratch);
        } else if (key == QLatin1String("suspect")) {
            ok = number(&rule.suspectMinutes) && rule.suspectMinutes >= 0 &&
                 rule.suspectMinutes <= 7 * 24 * 60;
        } else if (key == QLatin1String("hold")) {
            ok = number(&scratch) && scratch >= 0 && scratch <= 7 * 24 * 3600;
            rule.holdSeconds = int(scratch);
        } else if (key == QLatin1String("hysteresis")) {
            ok = number(&rule.hysteresis) && rule.hysteresis >= 0;
        } else if (key == QLatin1String("channels")) {
            rule.channels = 0;
            for (const QString& part : raw.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const auto channel = ChannelFromKey(part.trimmed());
                if (!channel)
                    return fail(QStringLiteral("unknown channel \"%1\"").arg(part.left(20)));
                rule.channels |= *channel;
            }
        } else if (key == QLatin1String("on")) {
            rule.enabled = raw != QLatin1String("0");
        } else if (key == QLatin1String("id")) {
            static const QRegularExpression kId(QStringLiteral("^[0-9a-f]{1,32}$"));
            rule.id = kId.match(raw).hasMatch() ? raw : QString(); // else: made anew
        } // an unknown key is left for a newer version: ignored
        if (!ok)
            return fail(QStringLiteral("\"%1\" is not a fitting number for %2")
                            .arg(raw.left(20), key.left(20)));
    }
    if (!haveCondition)
        return fail(QStringLiteral("no condition (if=...)"));
    return rule;
}

QString RulesToText(const QList<AlertRule>& rules) {
    QStringList lines;
    for (const AlertRule& rule : rules)
        lines << rule.ToText();
    return lines.join(QLatin1Char('\n'));
}

QString AlertRule::NewId() {
    return QString::number(QRandomGenerator::global()->generate() | 0x10000000u, 16);
}

QList<AlertRule> RulesFromText(const QString& text, QStringList* errors) {
    QList<AlertRule> rules;
    QSet<QString> ids;
    int number = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        ++number;
        if (line.trimmed().isEmpty())
            continue;
        QString error;
        auto rule = AlertRule::FromText(line, &error);
        if (rule && (rule->id.isEmpty() || ids.contains(rule->id))) {
            // From the line and its number: the same text gives the same ids at every start.
            for (int salt = 0; rule->id.isEmpty() || ids.contains(rule->id); ++salt)
                rule->id = QString::fromLatin1(
                    QCryptographicHash::hash((line.trimmed() + QChar(0) + QString::number(number) +
                                              QChar(0) + QString::number(salt))
                                                 .toUtf8(),
                                             QCryptographicHash::Sha1)
                        .toHex()
                        .left(8));
        }
        if (rule) {
            ids.insert(rule->id);
            rules << *rule;
        } else if (errors)
            *errors << QStringLiteral("Alert rule %1 skipped: %2.").arg(number).arg(error);
    }
    return rules;
}

bool InSector(double degrees, double from, double to) {
    const auto norm = [](double d) { return std::fmod(std::fmod(d, 360.0) + 360.0, 360.0); };
    const double d = norm(degrees);
    const double a = norm(from);
    const double b = norm(to);
    if (a <= b)
        return d >= a && d <= b;
    return d >= a || d <= b; // across north
}

} // namespace alerts
