// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A work-window profile: when work that depends on the wind (spraying, a crane lift, an
// inflatable, a race) may go on. A speed band on the chosen mean and a limit on the gust,
// sectors the wind must not blow toward, a height correction to the working height, an
// optional time-of-day window (clock times, or minutes after sunrise and before sunset), and
// staged levels: CAUTION from a share of a limit, STOP beyond it, GO again only once the
// figures have stayed inside for some minutes. Stored as one line of text per profile
// ("name=Spray;mean=2;unit=MPH;low=3;high=10;..."), each value percent-encoded.
namespace gonogo {

enum class Level { Go, Caution, Stop };
// "GO", "CAUTION", "STOP".
QString LevelName(Level level);

// Degrees clockwise from `from` to `to`, both included; may cross north (330-30).
struct Sector {
    int from = 0;
    int to = 0;
    bool operator==(const Sector& o) const { return from == o.from && to == o.to; }
};
bool InSector(double degrees, const Sector& sector);

struct WorkProfile {
    enum class Hours { Always, Clock, Sun };

    QString name;
    int meanMinutes = 2; // the mean the band applies to: the 2- or the 10-minute mean
    QString unit;    // the limits' unit as the preferences write it ("MPH"); empty: the station's
    double low = 0;  // the mean must be at least this (0: no lower limit)
    double high = 0; // the mean must be at most this (0: no upper limit)
    double gust = 0; // the gust must be at most this (0: the upper limit)
    QList<Sector> notToward;   // sectors the wind must not blow toward
    double workHeight = 0;     // m above ground; 0: the anemometer's height (no correction)
    double exponent = 1.0 / 7; // the power law's exponent
    Hours hours = Hours::Always;
    int from = 0;           // Clock: minutes after local midnight; Sun: minutes after sunrise
    int to = 0;             // Clock: minutes after local midnight; Sun: minutes before sunset
    int cautionPercent = 0; // CAUTION from this share of an upper limit (0: no caution stage)
    int clearMinutes = 0;   // after a STOP, GO only once inside for this long

    // The gust limit in force: `gust`, else `high`; 0 when neither is set.
    double GustLimit() const { return gust > 0 ? gust : high; }
    QString ToText() const;
    // A profile from its stored line; nullopt (with `error` in words) when the line is not one.
    static std::optional<WorkProfile> FromText(const QString& line, QString* error = nullptr);
    bool operator==(const WorkProfile& o) const { return ToText() == o.ToText(); }
};

// A list as the preferences keep it: one profile a line. Lines that are not profiles, and a
// second profile of a name already taken, are skipped and said in `errors`.
QString ProfilesToText(const QList<WorkProfile>& profiles);
QList<WorkProfile> ProfilesFromText(const QString& text, QStringList* errors = nullptr);

// The power law from the anemometer's height to the working height: (work / anemometer) ^
// exponent; 1 when either height is unknown (0 or less) or the exponent is not a number.
double HeightFactor(double anemometerHeight, double workHeight, double exponent);

} // namespace gonogo
