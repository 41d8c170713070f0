// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QList>
#include <QString>

#include <optional>

// One alert rule as the user made it: what to watch, how long it must hold, how far it must fall
// back before it clears (hysteresis) and which channels hear of it. Stored as one line of text
// per rule ("if=gust-above;value=25;unit=Knots;..."), each value percent-encoded, so a name may
// hold any character.
namespace alerts {

enum class Condition {
    GustAbove,     // 3-s gust (highest 3-s mean of the last 10 minutes) >= value
    Mean2Above,    // 2-minute mean >= value
    Mean2Below,    // 2-minute mean <= value
    Mean10Above,   // 10-minute mean >= value
    Mean10Below,   // 10-minute mean <= value
    Sector,        // prevailing direction within [sectorFrom, sectorTo], clockwise
    SectorAndMean, // that, and the 10-minute mean within [low, high]
    SilentBoard,   // no line for `value` seconds while the port is open
    VaneStuck,     // direction unchanged for `value` minutes while the wind blows
    Checksums,     // checksum errors above `value` % of the lines of the last 10 minutes
    BoardLost,     // the board went away
    HistoryPaused, // the wind history stopped writing
    OutputFailing, // an output (`output`, or any) not working for `value` minutes
    // Failed seconds above `value` % of those with readings in the last `windowMinutes`, or a
    // suspect episode lasting `suspectMinutes` (0: not looked at).
    DataQuality,
    // The crosswind of the mean or of the gust on runway `runway` (any runway when empty)
    // >= value (the station's aviation wind, runway ends from its settings).
    Crosswind,
    // Go or no-go: the profile named in `output` (or any profile, when empty) says STOP.
    ProfileStop,
    // The mean wind rose by `value` or more over the trend window (30 minutes by default).
    MeanRising,
    // The direction shifts persistently (not a swing) by `value` degrees or more over the
    // trend window.
    PersistentShift,
};
// The longest span of a DataQuality rule's failed share: the engine keeps a day of counts.
inline constexpr int MaxQualityMinutes = 24 * 60;

// The channels a rule can go to, as bits.
enum Channel : unsigned {
    Desktop = 1u << 0,
    Ntfy = 1u << 1,
    Email = 1u << 2,
    Command = 1u << 3,
    Mqtt = 1u << 4,
};
inline constexpr unsigned AllChannels = Desktop | Ntfy | Email | Command | Mqtt;

// The words of each condition: the key stored in the file and the name shown to people.
struct ConditionWords {
    Condition condition;
    const char* key;   // "gust-above"
    const char* label; // "3-s gust at or above"
    bool wind;         // a wind condition (speeds in the rule's unit), else a health one
};
const QList<ConditionWords>& Conditions();
const ConditionWords& WordsOf(Condition condition);
std::optional<Condition> ConditionFromKey(const QString& key);

// The channel's key ("desktop", "ntfy", "email", "command", "mqtt") and the bit of a key.
QString ChannelKey(Channel channel);
std::optional<Channel> ChannelFromKey(const QString& key);
QList<Channel> ChannelList();

struct AlertRule {
    // Stable for the rule's life, whatever its name becomes: its topics and entity in home
    // automation. Eight hexadecimal digits; a stored rule without one gets one from its line.
    QString id;
    QString name; // as the alert's title; empty: made from the condition
    Condition condition = Condition::GustAbove;
    double value = 0;   // speed in `unit`; seconds, minutes or percent for health rules
    double low = 0;     // SectorAndMean: the 10-minute mean's range, in `unit`
    double high = 0;    //
    int sectorFrom = 0; // degrees, clockwise from sectorFrom to sectorTo (may cross north)
    int sectorTo = 0;   //
    QString unit;       // as the preferences write it ("Knots"); empty: the station's unit
    QString output;     // OutputFailing: the output's name; ProfileStop: the profile's; empty: any
    int windowMinutes = 10;    // DataQuality: the span of the failed share
    double suspectMinutes = 0; // DataQuality: a suspect episode this long raises it; 0: never
    QString runway;            // Crosswind: a runway ("09/27") or one end ("27"); empty: any
    int holdSeconds = 0;       // the condition must hold this long before the alert is raised
    double hysteresis = 0;     // clears only this far back (speed, degrees or percent)
    unsigned channels = Desktop;
    bool enabled = true;

    // The name, or one made from the condition ("3-s gust at or above 25 kn").
    QString Title(const QString& unitLabel) const;
    QString ToText() const;
    // A rule from its stored line; nullopt (with `error` in words) when the line is not one.
    static std::optional<AlertRule> FromText(const QString& line, QString* error = nullptr);

    bool operator==(const AlertRule& other) const { return ToText() == other.ToText(); }

    // A new id, at random.
    static QString NewId();
};

// A rule list as the preferences store keeps it: one rule a line. Lines that are not rules
// are skipped, and said in `errors`. A rule stored without an id (or with one an earlier line
// holds) gets one made from its line and place, the same at every reading of the same text,
// so its entity stays one until the list is saved with the ids.
QString RulesToText(const QList<AlertRule>& rules);
QList<AlertRule> RulesFromText(const QString& text, QStringList* errors = nullptr);

// True when `degrees` lies in the sector from `from` clockwise to `to` (both included), which
// may cross north (350..20). A sector of from == to is that one degree.
bool InSector(double degrees, double from, double to);

} // namespace alerts
