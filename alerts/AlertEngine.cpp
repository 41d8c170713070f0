// SPDX-License-Identifier: GPL-3.0-or-later
#include "alerts/AlertEngine.h"

#include "wind/CompassPoints.h"
#include "wind/WindUnits.h"

#include <algorithm>
#include <cmath>

namespace alerts {

namespace {

using StationState::Connection;

// The wind must blow at least this hard (2-minute mean, m/s) for a still vane to be suspect.
constexpr double kVaneWindMps = 2.0;
// A checksum share needs this many lines in its window before it means anything.
constexpr quint64 kChecksumMinLines = 20;
constexpr qint64 kChecksumWindowMs = 10 * 60 * 1000;
// The sector's own margin when a sector is combined with a mean range.
constexpr double kSectorMarginDegrees = 10.0;

QString UnitOf(const AlertRule& rule, const AlertInputs& inputs) {
    return rule.unit.isEmpty() ? inputs.unit : rule.unit;
}

QString UnitLabel(const QString& written) {
    const wind::SpeedUnit* unit = wind::FindUnit(written);
    return unit ? QString::fromLatin1(unit->label) : QStringLiteral("m/s");
}

std::optional<double> InUnit(std::optional<double> mps, const QString& written) {
    if (!mps)
        return std::nullopt;
    return *mps * wind::UnitsPerMps(written);
}

bool PortOpen(Connection state) {
    return state == Connection::Live || state == Connection::Connecting ||
           state == Connection::TimedOut || state == Connection::Silent;
}

QString Fixed(double value) {
    return QString::number(value, 'f', 1);
}

QString Clock(const QDateTime& utc) {
    return utc.toLocalTime().toString(QStringLiteral("HH:mm"));
}

// What a rule's figure is called in its sentence.
QString FigureName(Condition condition) {
    switch (condition) {
    case Condition::GustAbove:
        return QStringLiteral("3-s gust");
    case Condition::Mean2Above:
    case Condition::Mean2Below:
        return QStringLiteral("2-min mean");
    case Condition::Mean10Above:
    case Condition::Mean10Below:
    case Condition::SectorAndMean:
        return QStringLiteral("10-min mean");
    case Condition::Sector:
        return QStringLiteral("Prevailing direction");
    case Condition::SilentBoard:
        return QStringLiteral("No line for");
    case Condition::VaneStuck:
        return QStringLiteral("Vane unchanged for");
    case Condition::Checksums:
        return QStringLiteral("Checksum errors");
    case Condition::DataQuality:
        return QStringLiteral("Failed seconds");
    case Condition::Crosswind:
        return QStringLiteral("Crosswind");
    case Condition::MeanRising:
        return QStringLiteral("Mean change over the trend window");
    case Condition::PersistentShift:
        return QStringLiteral("Persistent direction shift");
    case Condition::BoardLost:
    case Condition::HistoryPaused:
    case Condition::OutputFailing:
    case Condition::ProfileStop:
        break;
    }
    return QString();
}

bool IsAbove(Condition c) {
    return c == Condition::GustAbove || c == Condition::Mean2Above || c == Condition::Mean10Above ||
           c == Condition::Crosswind || c == Condition::MeanRising ||
           c == Condition::PersistentShift;
}

// The profile a ProfileStop rule watches (any, when the rule names none) says STOP: 1, else 0;
// none when no profile of that name is announced.
std::optional<double> ProfileStopFigure(const QString& name, const WorkAnnouncement& work) {
    bool known = false;
    for (const AnnouncedProfile& p : work.profiles)
        if (name.isEmpty() || p.name.compare(name, Qt::CaseInsensitive) == 0) {
            known = true;
            if (p.level == QLatin1String("STOP"))
                return 1.0;
        }
    return known ? std::optional<double>(0.0) : std::nullopt;
}
bool IsBelow(Condition c) {
    return c == Condition::Mean2Below || c == Condition::Mean10Below;
}

} // namespace

void AlertEngine::SetRules(const QList<AlertRule>& newRules) {
    // A rule that did not change keeps its state, so saving the settings does not raise again.
    QList<RuleState> kept;
    for (const AlertRule& rule : newRules) {
        const qsizetype old = pRules.indexOf(rule);
        kept << (old >= 0 ? pStates.at(old) : RuleState{});
    }
    pRules = newRules;
    pStates = kept;
}

bool AlertEngine::Active(int rule) const {
    return rule >= 0 && rule < pStates.size() && pStates.at(rule).active;
}

int AlertEngine::ActiveCount() const {
    int count = 0;
    for (const RuleState& state : pStates)
        count += state.active ? 1 : 0;
    return count;
}

void AlertEngine::Reset() {
    for (RuleState& state : pStates)
        state = RuleState{};
    pSamples.clear();
    pQuality.clear();
    pSuspectSince.reset();
    pLastSecond = 0;
}

void AlertEngine::TakeSecond(const WindSecond& second) {
    if (second.n == 0 && second.failedReadings == 0)
        return;                   // nothing arrived in it
    if (second.t < pLastSecond) { // the clock stepped back: start afresh
        pQuality.clear();
        pSuspectSince.reset();
    }
    pLastSecond = second.t;
    const qint64 minute = second.t / 60;
    if (pQuality.empty() || pQuality.back().minute != minute)
        pQuality.push_back({minute, 0, 0});
    const wind::QcFlag worst = wind::QcWorse(second.qc.speed, second.qc.direction);
    const bool failed = worst == wind::QcFlag::Fail || worst == wind::QcFlag::Missing ||
                        (second.n == 0 && second.failedReadings > 0);
    ++pQuality.back().seconds;
    pQuality.back().failed += failed ? 1 : 0;
    while (pQuality.front().minute <= minute - MaxQualityMinutes)
        pQuality.pop_front();
    // An episode runs through failed seconds (a spike inside a frozen rotor's hour); a second
    // that passes ends it.
    if (second.qc.speed == wind::QcFlag::Suspect || second.qc.direction == wind::QcFlag::Suspect) {
        if (!pSuspectSince)
            pSuspectSince = second.t;
        pSuspectLast = second.t;
    } else if (!failed) {
        pSuspectSince.reset();
    }
}

std::optional<double> AlertEngine::FailedShare(int minutes, qint64 nowSeconds) const {
    const qint64 first = nowSeconds / 60 - std::clamp(minutes, 1, MaxQualityMinutes) + 1;
    int seconds = 0;
    int failed = 0;
    for (auto it = pQuality.crbegin(); it != pQuality.crend() && it->minute >= first; ++it) {
        seconds += it->seconds;
        failed += it->failed;
    }
    if (seconds < MinQualitySeconds)
        return std::nullopt;
    return 100.0 * failed / seconds;
}

std::optional<double> AlertEngine::SuspectMinutes() const {
    if (!pSuspectSince)
        return std::nullopt;
    return (pSuspectLast - *pSuspectSince + 1) / 60.0;
}

std::optional<double> AlertEngine::Figure(const AlertRule& rule, const AlertInputs& inputs) {
    const QString unit = UnitOf(rule, inputs);
    const WindFigures& f = inputs.figures;
    switch (rule.condition) {
    case Condition::GustAbove:
        return InUnit(f.gust, unit);
    case Condition::Mean2Above:
    case Condition::Mean2Below:
        return InUnit(f.mean2, unit);
    case Condition::Mean10Above:
    case Condition::Mean10Below:
    case Condition::SectorAndMean:
        return InUnit(f.mean10, unit);
    case Condition::Sector:
        return f.direction;
    case Condition::Crosswind: {
        // The worst of the mean's and the gust's crosswind on the runway's ends.
        std::optional<double> worst;
        for (const wind::EndWind& end : inputs.runways) {
            if (!rule.runway.isEmpty() &&
                end.runway.compare(rule.runway, Qt::CaseInsensitive) != 0 &&
                end.designator.compare(rule.runway, Qt::CaseInsensitive) != 0)
                continue;
            for (const auto& across : {end.crosswindMps, end.crosswindGustMps})
                if (across)
                    worst = std::max(worst.value_or(0.0), std::fabs(*across));
        }
        return InUnit(worst, unit);
    }
    case Condition::SilentBoard:
        if (!PortOpen(inputs.connection) || !inputs.lastLineTime.isValid())
            return std::nullopt;
        return inputs.lastLineTime.msecsTo(inputs.now) / 1000.0;
    case Condition::BoardLost:
        return inputs.connection == Connection::Lost ? 1.0 : 0.0;
    case Condition::HistoryPaused:
        return inputs.historyPaused ? 1.0 : 0.0;
    case Condition::ProfileStop:
        return ProfileStopFigure(rule.output, inputs.work);
    case Condition::MeanRising:
        return InUnit(inputs.work.trend.meanChange, unit);
    case Condition::PersistentShift:
        if (!inputs.work.trend.directionShift)
            return std::nullopt;
        return inputs.work.trend.persistent ? std::abs(*inputs.work.trend.directionShift) : 0.0;
    case Condition::VaneStuck:
    case Condition::Checksums:
    case Condition::OutputFailing:
    case Condition::DataQuality:
        break; // these need the engine's memory
    }
    return std::nullopt;
}

void AlertEngine::TrackChecksums(const AlertInputs& inputs) {
    if (!pSamples.empty() && (inputs.acceptedLines < pSamples.back().accepted ||
                              inputs.checksumErrors < pSamples.back().bad))
        pSamples.clear(); // the counts started again
    // The last sample is always the newest count; the ones before it are at least 5 s apart.
    const CountSample now{inputs.now, inputs.acceptedLines, inputs.checksumErrors};
    if (pSamples.size() < 2 || pSamples[pSamples.size() - 2].time.msecsTo(inputs.now) >= 5000)
        pSamples.push_back(now);
    else
        pSamples.back() = now;
    // Keep one sample at or beyond the window's start as the baseline.
    while (pSamples.size() > 2 && pSamples[1].time.msecsTo(inputs.now) >= kChecksumWindowMs)
        pSamples.pop_front();
}

std::optional<double> AlertEngine::ChecksumShare() const {
    if (pSamples.size() < 2)
        return std::nullopt;
    const quint64 accepted = pSamples.back().accepted - pSamples.front().accepted;
    const quint64 bad = pSamples.back().bad - pSamples.front().bad;
    if (accepted + bad < kChecksumMinLines)
        return std::nullopt;
    return 100.0 * double(bad) / double(accepted + bad);
}

AlertEngine::Verdict AlertEngine::Judge(const AlertRule& rule, RuleState& state,
                                        const AlertInputs& inputs) {
    Verdict v;
    const Condition c = rule.condition;
    const double h = rule.hysteresis;
    if (IsAbove(c) || IsBelow(c)) {
        v.figure = Figure(rule, inputs);
        if (v.figure) {
            v.met = IsAbove(c) ? *v.figure >= rule.value : *v.figure <= rule.value;
            v.clear = IsAbove(c) ? *v.figure < rule.value - h : *v.figure > rule.value + h;
        }
        return v;
    }
    switch (c) {
    case Condition::Sector: {
        v.figure = inputs.figures.direction;
        if (v.figure) {
            v.met = InSector(*v.figure, rule.sectorFrom, rule.sectorTo);
            v.clear = !InSector(*v.figure, rule.sectorFrom - h, rule.sectorTo + h);
        } else {
            v.clear = inputs.figures.calm; // calm has no direction: out of any sector
        }
        break;
    }
    case Condition::SectorAndMean: {
        const auto direction = inputs.figures.direction;
        v.figure = Figure(rule, inputs);
        const bool inSector = direction && InSector(*direction, rule.sectorFrom, rule.sectorTo);
        const bool outOfSector =
            (!direction && inputs.figures.calm) ||
            (direction && !InSector(*direction, rule.sectorFrom - kSectorMarginDegrees,
                                    rule.sectorTo + kSectorMarginDegrees));
        v.met = inSector && v.figure && *v.figure >= rule.low && *v.figure <= rule.high;
        v.clear =
            outOfSector || (v.figure && (*v.figure < rule.low - h || *v.figure > rule.high + h));
        break;
    }
    case Condition::SilentBoard:
        v.figure = Figure(rule, inputs);
        v.met = v.figure && *v.figure >= rule.value;
        v.clear = !v.met;
        break;
    case Condition::BoardLost:
    case Condition::HistoryPaused:
    case Condition::ProfileStop:
        v.figure = Figure(rule, inputs);
        v.met = v.figure && *v.figure > 0;
        v.clear = !v.met;
        break;
    case Condition::VaneStuck: {
        const bool windy = inputs.figures.mean2 && *inputs.figures.mean2 >= kVaneWindMps;
        if (!windy || !inputs.direction || inputs.direction != state.lastDirection ||
            !state.unchangedSince.isValid())
            state.unchangedSince = inputs.now;
        state.lastDirection = inputs.direction;
        const double minutes = state.unchangedSince.msecsTo(inputs.now) / 60000.0;
        v.figure = minutes;
        v.met = minutes >= rule.value;
        v.clear = !v.met;
        break;
    }
    case Condition::Checksums:
        v.figure = ChecksumShare();
        v.met = v.figure && *v.figure > rule.value;
        v.clear = v.figure && *v.figure <= rule.value - h;
        break;
    case Condition::OutputFailing: {
        bool failing = false;
        for (const OutputHealth& output : inputs.outputs) {
            if (output.name == QLatin1String("alerts"))
                continue; // its own failures cannot be told through itself
            if (!rule.output.isEmpty() && output.name.compare(rule.output, Qt::CaseInsensitive))
                continue;
            failing = failing || (output.enabled && !output.ok);
        }
        if (!failing)
            state.failingSince = QDateTime();
        else if (!state.failingSince.isValid())
            state.failingSince = inputs.now;
        if (failing)
            v.figure = state.failingSince.msecsTo(inputs.now) / 60000.0;
        v.met = failing && *v.figure >= rule.value;
        v.clear = !failing;
        break;
    }
    case Condition::DataQuality: {
        const auto share = FailedShare(rule.windowMinutes, inputs.now.toSecsSinceEpoch());
        const auto suspect = SuspectMinutes();
        const bool longSuspect =
            rule.suspectMinutes > 0 && suspect && *suspect >= rule.suspectMinutes;
        v.figure = share;
        v.met = (share && *share > rule.value) || longSuspect;
        v.clear = !longSuspect && share && *share <= rule.value - h;
        break;
    }
    default:
        break;
    }
    return v;
}

QList<AlertEvent> AlertEngine::Evaluate(const AlertInputs& inputs) {
    TrackChecksums(inputs);
    QList<AlertEvent> events;
    for (int i = 0; i < pRules.size(); ++i) {
        const AlertRule& rule = pRules.at(i);
        RuleState& state = pStates[i];
        if (!rule.enabled) {
            state = RuleState{};
            continue;
        }
        const Verdict v = Judge(rule, state, inputs);
        const qint64 holdMs = qint64(rule.holdSeconds) * 1000;
        if (!state.active) {
            state.clearSince = QDateTime();
            if (!v.met) {
                state.metSince = QDateTime();
                continue;
            }
            if (!state.metSince.isValid())
                state.metSince = inputs.now;
            if (state.metSince.msecsTo(inputs.now) >= holdMs) {
                state.active = true;
                state.metSince = QDateTime();
                events << Describe(i, true, inputs, v.figure);
            }
        } else {
            if (!v.clear) {
                state.clearSince = QDateTime();
                continue;
            }
            if (!state.clearSince.isValid())
                state.clearSince = inputs.now;
            if (state.clearSince.msecsTo(inputs.now) >= holdMs) {
                state.active = false;
                state.clearSince = QDateTime();
                events << Describe(i, false, inputs, v.figure);
            }
        }
    }
    return events;
}

AlertEvent AlertEngine::Describe(int index, bool raised, const AlertInputs& inputs,
                                 std::optional<double> figure) const {
    const AlertRule& rule = pRules.at(index);
    const ConditionWords& words = WordsOf(rule.condition);
    const QString unit = UnitOf(rule, inputs);
    const QString label = UnitLabel(unit);
    AlertEvent e;
    e.rule = index;
    e.raised = raised;
    e.time = inputs.now;
    e.health = !words.wind;
    e.title = rule.Title(label);
    e.state = raised ? QStringLiteral("raised") : QStringLiteral("cleared");
    e.value = figure ? *figure : std::nan("");

    // The figure the rule watched, in words.
    QString what;
    const QString name = FigureName(rule.condition);
    switch (rule.condition) {
    case Condition::Sector:
        e.unitLabel = QStringLiteral("°");
        if (figure)
            what = QStringLiteral("%1 %2 (%3°)")
                       .arg(name, wind::StandardPoint(int(std::lround(*figure))))
                       .arg(std::lround(*figure));
        break;
    case Condition::SilentBoard:
        e.unitLabel = QStringLiteral("s");
        if (figure)
            what = QStringLiteral("%1 %2 s").arg(name).arg(std::lround(*figure));
        break;
    case Condition::VaneStuck:
    case Condition::OutputFailing:
        e.unitLabel = QStringLiteral("min");
        if (figure && rule.condition == Condition::VaneStuck)
            what = QStringLiteral("%1 %2 min").arg(name).arg(std::lround(*figure));
        break;
    case Condition::Checksums:
        e.unitLabel = QStringLiteral("%");
        if (figure)
            what = QStringLiteral("%1 %2 % of lines").arg(name, Fixed(*figure));
        break;
    case Condition::DataQuality: {
        e.unitLabel = QStringLiteral("%");
        QStringList parts;
        if (figure)
            parts << QStringLiteral("%1 %2 % of the last %3 min")
                         .arg(name, Fixed(*figure))
                         .arg(rule.windowMinutes);
        if (const auto suspect = SuspectMinutes(); suspect && *suspect >= 1)
            parts << QStringLiteral("suspect data for %1 min").arg(std::lround(*suspect));
        what = parts.join(QStringLiteral(", "));
        break;
    }
    case Condition::BoardLost:
    case Condition::HistoryPaused:
        break;
    case Condition::ProfileStop:
        for (const AnnouncedProfile& p : inputs.work.profiles)
            if (p.level == QLatin1String("STOP") &&
                (rule.output.isEmpty() || p.name.compare(rule.output, Qt::CaseInsensitive) == 0))
                what = p.name + QStringLiteral(": ") + p.reason;
        break;
    case Condition::PersistentShift:
        e.unitLabel = QStringLiteral("°");
        if (figure)
            what = QStringLiteral("%1 %2°").arg(name).arg(std::lround(*figure));
        break;
    default:
        e.unitLabel = label;
        if (figure)
            what = QStringLiteral("%1 %2 %3").arg(name, Fixed(*figure), label);
        break;
    }

    QString text;
    if (raised) {
        text = e.title + QStringLiteral(" at ") + Clock(inputs.now) + QLatin1Char('.');
        if (!what.isEmpty())
            text += QLatin1Char(' ') + what + QLatin1Char('.');
    } else {
        text = QStringLiteral("All clear: ") + e.title + QStringLiteral(" ended at ") +
               Clock(inputs.now) + QLatin1Char('.');
        if (!what.isEmpty())
            text += QLatin1Char(' ') + what + QStringLiteral(" now.");
    }
    if (words.wind) {
        // The rest of the wind, so one message tells the whole picture.
        QStringList more;
        const WindFigures& f = inputs.figures;
        if (f.mean10 && rule.condition != Condition::Mean10Above &&
            rule.condition != Condition::Mean10Below && rule.condition != Condition::SectorAndMean)
            more << QStringLiteral("10-min mean %1 %2").arg(Fixed(*InUnit(f.mean10, unit)), label);
        if (f.mean2 && rule.condition != Condition::Mean2Above &&
            rule.condition != Condition::Mean2Below)
            more << QStringLiteral("2-min mean %1 %2").arg(Fixed(*InUnit(f.mean2, unit)), label);
        if (f.gust && rule.condition != Condition::GustAbove)
            more << QStringLiteral("gust %1 %2").arg(Fixed(*InUnit(f.gust, unit)), label);
        if (f.direction && rule.condition != Condition::Sector)
            more << QStringLiteral("from %1 (%2°)")
                        .arg(wind::StandardPoint(int(std::lround(*f.direction))))
                        .arg(std::lround(*f.direction));
        if (!more.isEmpty())
            text += QLatin1Char(' ') + more.join(QStringLiteral(", ")) + QLatin1Char('.');
    }
    e.text = text;
    return e;
}

} // namespace alerts
