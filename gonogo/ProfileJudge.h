// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "gonogo/SolarTimes.h"
#include "gonogo/WorkProfile.h"

#include <QDate>

#include <QString>
#include <QtGlobal>

#include <optional>

// The live verdict of one work-window profile, judged once a second from the station's figures.
// Plain code: a test gives it figures and times directly.
namespace gonogo {

// What the judge looks at, in m/s at the anemometer.
struct ProfileInput {
    qint64 t = 0; // UTC seconds since 1970
    std::optional<double> mean2, mean10, gust;
    std::optional<double> direction; // degrees the wind comes from (the prevailing direction)
    bool calm = false;
    std::optional<double> latitude, longitude; // the station's position, for sunrise and sunset
    double anemometerHeight = 0;               // m; 0: unknown (no height correction)
    QString stationUnit;                       // the unit of a profile that names none
};

struct ProfileStatus {
    Level level = Level::Stop;
    // Why, in words, fixed when the level (or the cause of a STOP) changed: "gust 11.2 mph above
    // 10 mph at 14:02".
    QString reason;
    qint64 since = 0; // when the level began
    // After a STOP, while the figures are inside: when GO (or CAUTION) may come back.
    std::optional<qint64> clearAt;
    // The figures the profile judged, in its unit at the working height; the unit's label.
    std::optional<double> mean, gust, direction;
    QString unitLabel;
};

class ProfileJudge {
public:
    explicit ProfileJudge(const WorkProfile& profile) : pProfile(profile) {}

    // Judges the figures at `in.t`; true when the level changed or a STOP got a new cause.
    bool Step(const ProfileInput& in);
    const ProfileStatus& Status() const { return pStatus; }
    const WorkProfile& Profile() const { return pProfile; }

private:
    struct Verdict {
        Level level = Level::Go;
        QString cause; // which limit: "hours", "figures", "toward", "light", "mean", "gust"
        QString words; // the first cause, without its time
    };
    Verdict Judge(const ProfileInput& in);

    WorkProfile pProfile;
    ProfileStatus pStatus;
    bool pStarted = false;
    std::optional<qint64> pInsideSince; // during a STOP: since when the figures are inside
    QString pCause;                     // of the level in force
    // Sunrise and sunset of the day last asked for, at the position last asked for.
    struct SunDay {
        QDate day;
        double latitude = 0, longitude = 0;
        SunTimes times;
    };
    std::optional<SunDay> pSun;
};

// The local clock time of `t`, "14:02", as the reasons say it.
QString ClockTime(qint64 t);

} // namespace gonogo
