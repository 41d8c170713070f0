// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/WebApi.h"

#include "history/HistoryQuery.h"
#include "history/WindRoseBins.h"
#include "output/QcNow.h"
#include "output/StationView.h"
#include "platform/Platform.h"
#include "platform/Version.h"
#include "prefs/Settings.h"
#include "wind/Beaufort.h"
#include "wind/CompassPoints.h"
#include "wind/WindUnits.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <cmath>

namespace {

// Records are read from the store at most this often.
constexpr qint64 RecordsCacheMs = 60 * 1000;
// A reading older than this is stale: the page says so clearly.
constexpr double StaleAfterSeconds = 10.0;

// Looks the station's unit up by name; when the name matches no known unit, every speed is
// reported in metres per second instead.
const wind::SpeedUnit& UnitOf(const StationView& station) {
    const wind::SpeedUnit* unit = wind::FindUnit(station.Units());
    return unit ? *unit : wind::MetresPerSecond();
}

// Rounds half away from zero at the given number of decimals: Round(3.14159, 2) scales to 314.159,
// rounds that to 314 and divides back to 3.14.
double Round(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// A speed, named, in m/s and in the station's unit; null when there is none.
QJsonValue Speed(std::optional<double> mps, const wind::SpeedUnit& unit) {
    // NaN and infinity have no JSON form, so they are sent as null, the same as a missing value.
    if (!mps || !std::isfinite(*mps))
        return QJsonValue::Null;
    // Both the m/s figure and the converted one are sent, so a page can show the station's unit
    // and still compute in m/s; both are rounded to two decimals.
    return QJsonObject{{QStringLiteral("mps"), Round(*mps, 2)},
                       {QStringLiteral("value"), Round(wind::FromMps(*mps, unit), 2)},
                       {QStringLiteral("unit"), QString::fromLatin1(unit.web)}};
}

// Gives a plain rounded number, or null for a missing or non-finite value; decimals 0 is used for
// degrees and 4 for shares.
QJsonValue Optional(std::optional<double> value, int decimals = 2) {
    if (!value || !std::isfinite(*value))
        return QJsonValue::Null;
    return Round(*value, decimals);
}

// The unit's key, names and perMps factor, sent with the live reading and the station description
// so a page knows which unit the "value" fields are in.
QJsonObject UnitObject(const wind::SpeedUnit& unit) {
    return QJsonObject{{QStringLiteral("key"), QString::fromLatin1(unit.web)},
                       {QStringLiteral("label"), QString::fromLatin1(unit.label)},
                       {QStringLiteral("written"), QString::fromLatin1(unit.written)},
                       {QStringLiteral("per_mps"), unit.perMps}};
}

QJsonObject Direction(double degrees) {
    // lround before the modulo, so 359.6 rounds to 360 and then becomes 0: north is written as 0,
    // never as 360.
    const int whole = static_cast<int>(std::lround(degrees)) % 360;
    return QJsonObject{{QStringLiteral("degrees"), whole},
                       {QStringLiteral("point"), wind::StandardPoint(whole)},
                       {QStringLiteral("described"), wind::DescribedPoint(whole)}};
}

// The circular standard deviation of a mean vector of length r, in degrees.
QString Escape(const QString& label) {
    // Escapes a label value for the metrics text. Backslashes go first; doing them after the
    // quotes would double the backslash just put before each quote.
    QString out = label;
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    out.replace(QLatin1Char('"'), QLatin1String("\\\""));
    out.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return out;
}

// A sample's value in full (a timestamp keeps its milliseconds) and without the noise of
// floating point: rounded to a millionth, so a component of a wind straight from the north is
// 0, not -2.7e-16.
// Whether "StationName:" names the station (else the name shown is made from its id).
bool StationNamed() {
    // A name that is blank or only whitespace counts as unnamed.
    return !settings::StationName.Text().trimmed().isEmpty();
}

// Formats a metric sample value; NaN and infinities are all written as NaN.
QString Number(double value) {
    if (!std::isfinite(value))
        return QStringLiteral("NaN");
    // Examples: 2.5 is formatted "2.500000" and trimmed to "2.5"; 3.0 becomes "3." and then "3";
    // 0.1234567 becomes "0.123457".
    const double rounded = std::round(value * 1e6) / 1e6;
    // -2.7e-16 rounds to -0, which compares equal to 0, so it is written "0" rather than "-0".
    if (rounded == 0)
        return QStringLiteral("0");
    QString text = QString::number(rounded, 'f', 6);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace

// Holds a reference to the station view, so the view must outlive this object.
WebApi::WebApi(StationView& station) : pStation(station) {}

WebApi::~WebApi() = default;

// Every unit from wind::Units with its key, label and factor, then the Beaufort scale from force 0
// to MaxForce with each force's lower bound in m/s and its name, for pages that convert and
// classify speeds themselves.
QJsonObject WebApi::Units() {
    int count = 0;
    const wind::SpeedUnit* units = wind::Units(&count);
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{QStringLiteral("key"), QString::fromLatin1(units[i].web)},
                                {QStringLiteral("label"), QString::fromLatin1(units[i].label)},
                                {QStringLiteral("per_mps"), units[i].perMps}});
    QJsonArray beaufort;
    for (int force = 0; force <= Beaufort::MaxForce; ++force)
        beaufort.append(QJsonObject{{QStringLiteral("force"), force},
                                    {QStringLiteral("from_mps"), Beaufort::LowerBound(force)},
                                    {QStringLiteral("name"), Beaufort::Name(force)}});
    return QJsonObject{{QStringLiteral("units"), list}, {QStringLiteral("beaufort"), beaufort}};
}

// Always "Z": a time in a UTC time zone (rather than in UTC) would be written "+00:00".
QJsonValue WebApi::SpeedJson(std::optional<double> mps, const wind::SpeedUnit& unit) {
    // Exposes the file-local Speed formatter, with the same null and rounding rules, to code
    // outside this file.
    return Speed(mps, unit);
}

QString WebApi::IsoTime(const QDateTime& time) {
    // Goes through whole seconds, so milliseconds are dropped; an invalid time gives an empty
    // string rather than a 1970 date.
    return time.isValid() ? IsoTime(time.toSecsSinceEpoch()) : QString();
}

// The seconds count from the epoch and are read as UTC, not local time.
QString WebApi::IsoTime(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate);
}

// The speed and direction flags are named separately, with the reasons as an array of names.
QJsonObject WebApi::Quality(const wind::QcVerdict& verdict) {
    return QJsonObject{{QStringLiteral("speed"), wind::QcFlagName(verdict.speed)},
                       {QStringLiteral("direction"), wind::QcFlagName(verdict.direction)},
                       {QStringLiteral("reasons"),
                        QJsonArray::fromStringList(wind::QcReasonNames(verdict.reasons))}};
}

// One word for the whole verdict, taken from the flag that QcOverall makes of both.
QString WebApi::QualityWord(const wind::QcVerdict& verdict) {
    return wind::QcFlagName(wind::QcOverall(verdict));
}

// Empty when there is no history; History and Rose then have no query, and the store is not
// opened.
QString WebApi::HistoryPath() const {
    return pStation.HistoryPath();
}

// The live snapshot for the page; the name shown is passed in by the caller, and station_named
// tells whether it came from the settings.
QJsonObject WebApi::Current(const QString& stationName) const {
    const wind::SpeedUnit& unit = UnitOf(pStation);
    bool valid = false;
    const StationReading reading = pStation.LastReading(&valid);
    const QDateTime now = platform::clock().NowUtc();
    const QDateTime last = pStation.LastLineTime();
    QJsonObject out;
    out.insert(QStringLiteral("station"), stationName);
    out.insert(QStringLiteral("station_named"), StationNamed());
    out.insert(QStringLiteral("time"),
               valid ? IsoTime(reading.time) : QJsonValue(QJsonValue::Null));
    out.insert(QStringLiteral("connection"), StationState::Key(pStation.State()));
    out.insert(QStringLiteral("connection_text"), pStation.ConnectionHeading());
    // Age of the last line in seconds. A line stamped after now counts as 0, and -1 only fills the
    // variable when no line has come, in which case null is sent. For example, 12345 ms becomes
    // 12.3 after rounding.
    const double age = last.isValid() ? std::max<qint64>(0, last.msecsTo(now)) / 1000.0 : -1.0;
    out.insert(QStringLiteral("age_seconds"),
               last.isValid() ? QJsonValue(Round(age, 1)) : QJsonValue(QJsonValue::Null));
    // Stale when no line has arrived, when the last one is more than 10 s old, or when the
    // connection is not in a measuring state, even if lines are still fresh.
    out.insert(QStringLiteral("stale"), !last.isValid() || age > StaleAfterSeconds ||
                                            !StationState::Measuring(pStation.State()));
    out.insert(QStringLiteral("alarm"), pStation.AlarmLatched());
    const double alarm = pStation.AlarmSpeed();
    // AlarmSpeed is in the station's unit, so it is turned into m/s first and Speed then shows it
    // both ways; zero or less means no alarm speed is set.
    out.insert(QStringLiteral("alarm_speed"),
               alarm > 0 ? Speed(wind::ToMps(alarm, unit), unit) : QJsonValue(QJsonValue::Null));
    out.insert(QStringLiteral("units"), UnitObject(unit));
    // The reading's speed is in the reading's own units, and dividing by unitsPerMps gives m/s; a
    // factor of zero or less is taken as 1, so there is no division by zero.
    const double perMps = reading.unitsPerMps > 0 ? reading.unitsPerMps : 1.0;
    out.insert(QStringLiteral("speed"),
               valid ? Speed(reading.speed / perMps, unit) : QJsonValue(QJsonValue::Null));
    out.insert(QStringLiteral("direction"), valid ? QJsonValue(Direction(reading.directionDegrees))
                                                  : QJsonValue(QJsonValue::Null));

    const WindFigures figures = pStation.Figures();
    out.insert(QStringLiteral("mean_2min"), Speed(figures.mean2, unit));
    out.insert(QStringLiteral("mean_10min"), Speed(figures.mean10, unit));
    out.insert(QStringLiteral("gust_3s"), Speed(figures.gust, unit));
    out.insert(QStringLiteral("lull_3s"), Speed(figures.lull, unit));
    out.insert(QStringLiteral("beaufort"),
               figures.beaufort ? QJsonValue(QJsonObject{
                                      {QStringLiteral("force"), *figures.beaufort},
                                      {QStringLiteral("name"), Beaufort::Name(*figures.beaufort)}})
                                : QJsonValue(QJsonValue::Null));
    QJsonObject prevailing;
    // Degrees, point and words appear only when there is a prevailing direction and the wind is
    // not calm; calm, steadiness and spread are present in every case.
    if (figures.direction && !figures.calm)
        prevailing = Direction(*figures.direction);
    prevailing.insert(QStringLiteral("calm"), figures.calm);
    prevailing.insert(QStringLiteral("steadiness"), Optional(figures.steadiness));
    prevailing.insert(QStringLiteral("spread_degrees"), Optional(figures.directionSpread, 0));
    out.insert(QStringLiteral("direction_10min"), prevailing);
    // The share of the last 10 minutes that the figures cover, to three decimals.
    out.insert(QStringLiteral("coverage_10min"), Round(figures.coverage10, 3));
    // The check's verdict, with the flagged seconds of the last 10 minutes and the shares of
    // good seconds today and usable ones over the last 24 hours (0..1, null when unknown).
    if (valid) {
        // QcNow judges the latest reading together with the current figures; the counts and shares
        // are added to its verdict.
        QJsonObject qc = Quality(QcNow(reading, figures));
        qc.insert(QStringLiteral("suspect_10min"), figures.suspect10);
        qc.insert(QStringLiteral("failed_10min"), figures.failed10);
        qc.insert(QStringLiteral("good_share_today"), Optional(figures.goodShareToday, 4));
        qc.insert(QStringLiteral("recovery_24h"), Optional(figures.recovery24h, 4));
        out.insert(QStringLiteral("qc"), qc);
    } else {
        // Without a valid reading there is nothing to judge, so qc is null rather than an empty
        // object.
        out.insert(QStringLiteral("qc"), QJsonValue::Null);
    }
    return out;
}

// streamClients comes from the caller, since the station view does not know about web streams.
QJsonObject WebApi::Station(const QString& stationName, int streamClients) const {
    const QDateTime now = platform::clock().NowUtc();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // The health list is read once, so the outputs and networks arrays describe the same moment.
    const QList<OutputHealth> healths = pStation.OutputsHealth();
    QJsonArray outputs;
    for (const OutputHealth& health : healths)
        outputs.append(
            QJsonObject{{QStringLiteral("name"), health.name},
                        {QStringLiteral("enabled"), health.enabled},
                        {QStringLiteral("ok"), health.ok},
                        {QStringLiteral("state"), health.state},
                        {QStringLiteral("last_success"),
                         health.lastSuccess.isValid() ? QJsonValue(IsoTime(health.lastSuccess))
                                                      : QJsonValue(QJsonValue::Null)},
                        {QStringLiteral("successes"), double(health.successes)},
                        {QStringLiteral("failures"), double(health.failures)}});
    // Each enabled part of an output (the networks the uploads send to): its state in a word and
    // in the words the window shows, never a secret.
    QJsonArray networks;
    // Flattens the parts of every output into one list, naming the output each part belongs to and
    // leaving out parts that are disabled.
    for (const OutputHealth& health : healths)
        for (const OutputPart& part : health.parts)
            if (part.enabled)
                networks.append(
                    QJsonObject{{QStringLiteral("output"), health.name},
                                {QStringLiteral("key"), part.key},
                                {QStringLiteral("name"), part.name},
                                {QStringLiteral("state"), part.word},
                                {QStringLiteral("text"), part.state},
                                {QStringLiteral("ok"), part.ok},
                                {QStringLiteral("last_success"),
                                 part.lastSuccess.isValid() ? QJsonValue(IsoTime(part.lastSuccess))
                                                            : QJsonValue(QJsonValue::Null)},
                                {QStringLiteral("successes"), double(part.successes)},
                                {QStringLiteral("failures"), double(part.failures)}});
    const QDateTime started = pStation.StartedAt();
    const QString firmware = pStation.FirmwareVersion();
    // Uptime is 0 when the start time is unknown. The time zone and its offset are taken at now,
    // so the offset follows daylight saving time.
    return QJsonObject{
        {QStringLiteral("name"), stationName},
        {QStringLiteral("named"), StationNamed()},
        {QStringLiteral("version"), platform::version::ShortVersion()},
        {QStringLiteral("firmware"),
         firmware.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(firmware)},
        {QStringLiteral("units"), UnitObject(UnitOf(pStation))},
        {QStringLiteral("started"),
         started.isValid() ? QJsonValue(IsoTime(started)) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("uptime_seconds"), started.isValid() ? double(started.secsTo(now)) : 0.0},
        {QStringLiteral("time"), IsoTime(now)},
        {QStringLiteral("time_zone"), QString::fromUtf8(zone.id())},
        {QStringLiteral("utc_offset_seconds"), zone.offsetFromUtc(now)},
        {QStringLiteral("connection"), StationState::Key(pStation.State())},
        {QStringLiteral("history"), !pStation.HistoryPath().isEmpty()},
        {QStringLiteral("stream_clients"), streamClients},
        {QStringLiteral("outputs"), outputs},
        {QStringLiteral("networks"), networks},
        {QStringLiteral("position"), Position()}};
}

// Static: reads the settings, not the station view.
QJsonValue WebApi::Position() {
    // The position the networks are sent, for a page of several stations; null when unset.
    bool latOk = false;
    bool lonOk = false;
    const double lat = settings::StationLatitude.Text().trimmed().toDouble(&latOk);
    const double lon = settings::StationLongitude.Text().trimmed().toDouble(&lonOk);
    // Both fields must parse as numbers and lie within ±90 latitude and ±180 longitude; otherwise
    // no position is sent at all, not half of one.
    if (!latOk || !lonOk || std::abs(lat) > 90 || std::abs(lon) > 180)
        return QJsonValue(QJsonValue::Null);
    return QJsonObject{{QStringLiteral("latitude"), lat}, {QStringLiteral("longitude"), lon}};
}

// Keeps one HistoryQuery for the current history path: it is rebuilt when the path changes and
// dropped when the path becomes empty.
QByteArray WebApi::History(const web::RangeRequest& range, QByteArray* contentType) {
    const QString path = HistoryPath();
    if (!pQuery || pQueryPath != path) {
        pQuery = path.isEmpty() ? nullptr : std::make_unique<HistoryQuery>(path);
        pQueryPath = path;
    }
    // The number of columns the range is split into, at least 1: from 0 to 3600 with step 60 gives
    // 60.
    const qint64 columns = std::max<qint64>(1, (range.to - range.from) / range.step);
    ChartSeries series;
    // The store is used only when it opens; otherwise the query falls back to reading seconds.
    if (range.step >= 60 && OpenStore()) {
        // Steps of a minute or more come from the minute (or hour) rows even for a short range:
        // a sixtieth of the rows the seconds would take, and they carry gust and lull too.
        series.fromMinutes = true;
        // Steps of an hour or more are rounded up to whole hours (5400 s becomes 7200), so they
        // can be built from hour rows.
        series.step = range.step % 3600 == 0 || range.step < 3600
                          ? range.step
                          : ((range.step + 3599) / 3600) * 3600;
        // Shorter steps are rounded up to whole minutes (90 s becomes 120), because minute rows
        // are the finest unit here.
        if (series.step % 60 != 0)
            series.step = ((series.step + 59) / 60) * 60;
        // The start is aligned down to the step, so buckets fall on step boundaries: a start of
        // 1000 with a step of 300 begins at 900.
        const qint64 from = (range.from / series.step) * series.step;
        const bool read = pStore.ForEachMinuteBucket(
            from, range.to, series.step, [&](const HistoryStore::MinuteBucket& b) {
                series.samples.append(HistoryQuery::FromBucket(b, series.step));
            });
        // A failed read closes the store, so that OpenStore opens it afresh on the next request.
        if (!read)
            pStore.Close();
    } else if (pQuery) {
        // For steps under a minute, or when the store cannot open, the query reduces the range to
        // the given number of columns itself.
        series = pQuery->Series(range.from, range.to, int(columns));
    }
    // CSV rows are in m/s and end in CRLF; a missing gust, lull or direction is left as an empty
    // field, so each row has the same number of commas.
    if (range.csv) {
        *contentType = "text/csv; charset=utf-8";
        QByteArray out = "time,mean_mps,mean_low_mps,mean_high_mps,gust_mps,lull_mps,"
                         "direction_degrees,suspect_seconds,failed_seconds\r\n";
        // Reserves about 64 bytes per row, to avoid growing the buffer over and over on long
        // ranges.
        out.reserve(out.size() + series.samples.size() * 64);
        const auto optional = [](std::optional<double> v) {
            return v ? QByteArray::number(*v, 'f', 2) : QByteArray();
        };
        for (const ChartSample& s : series.samples) {
            out +=
                IsoTime(s.t).toLatin1() + ',' + QByteArray::number(s.mean, 'f', 2) + ',' +
                QByteArray::number(s.meanLow, 'f', 2) + ',' +
                QByteArray::number(s.meanHigh, 'f', 2) + ',' + optional(s.gust) + ',' +
                optional(s.lull) + ',' +
                (s.direction ? QByteArray::number(std::lround(*s.direction) % 360) : QByteArray()) +
                ',' + QByteArray::number(s.suspectSeconds) + ',' +
                QByteArray::number(s.failedSeconds) + "\r\n";
        }
        return out;
    }
    *contentType = "application/json";
    QJsonArray points;
    for (const ChartSample& s : series.samples)
        points.append(QJsonObject{{QStringLiteral("t"), IsoTime(s.t)},
                                  {QStringLiteral("mean"), Round(s.mean, 2)},
                                  {QStringLiteral("low"), Round(s.meanLow, 2)},
                                  {QStringLiteral("high"), Round(s.meanHigh, 2)},
                                  {QStringLiteral("gust"), Optional(s.gust)},
                                  {QStringLiteral("lull"), Optional(s.lull)},
                                  {QStringLiteral("direction"), Optional(s.direction, 0)},
                                  {QStringLiteral("suspect"), s.suspectSeconds},
                                  {QStringLiteral("failed"), s.failedSeconds}});
    // step_seconds is the step the series actually used, which may be rounded up; when no samples
    // came back, the requested step is sent instead.
    const QJsonObject out{{QStringLiteral("from"), IsoTime(range.from)},
                          {QStringLiteral("to"), IsoTime(range.to)},
                          {QStringLiteral("step_seconds"),
                           double(series.samples.isEmpty() ? range.step : series.step)},
                          {QStringLiteral("speed_unit"), QStringLiteral("m/s")},
                          {QStringLiteral("from_minutes"), series.fromMinutes},
                          {QStringLiteral("points"), points}};
    // Compact JSON; all speeds in the points are in m/s, as speed_unit says.
    return QJsonDocument(out).toJson(QJsonDocument::Compact);
}

// Shares the query cache, and its rebuild-on-path-change rule, with History.
QJsonObject WebApi::Rose(const web::RangeRequest& range) {
    const QString path = HistoryPath();
    if (!pQuery || pQueryPath != path) {
        pQuery = path.isEmpty() ? nullptr : std::make_unique<HistoryQuery>(path);
        pQueryPath = path;
    }
    WindRoseBins bins;
    if (pQuery)
        pQuery->Rose(range.from, range.to, bins);
    // One entry per speed class, with its edges in m/s. The last class has no upper edge, so its
    // to_mps is null.
    QJsonArray classes;
    for (int k = 0; k < bins.Classes(); ++k)
        classes.append(QJsonObject{{QStringLiteral("from_mps"), bins.Edge(k)},
                                   {QStringLiteral("to_mps"), k + 1 < bins.Classes()
                                                                  ? QJsonValue(bins.Edge(k + 1))
                                                                  : QJsonValue(QJsonValue::Null)}});
    QJsonArray sectors;
    const char* const* points = wind::StandardPoints();
    // For each sector: every class's share and the sector's total share as percentages. The point
    // names come from StandardPoints in sector order, and the sector's degrees are s times 22.5.
    for (int s = 0; s < WindRoseBins::Sectors; ++s) {
        QJsonArray percent;
        for (int k = 0; k < bins.Classes(); ++k)
            percent.append(Round(bins.Percent(bins.Count(s, k)), 2));
        sectors.append(QJsonObject{
            {QStringLiteral("point"), QString::fromLatin1(points[s])},
            {QStringLiteral("degrees"), s * 22.5},
            {QStringLiteral("percent"), percent},
            {QStringLiteral("total_percent"), Round(bins.Percent(bins.SectorTotal(s)), 2)}});
    }
    // The count is sent as a double; calm_percent is the share of calms, which fall in no sector.
    return QJsonObject{{QStringLiteral("from"), IsoTime(range.from)},
                       {QStringLiteral("to"), IsoTime(range.to)},
                       {QStringLiteral("count"), double(bins.Total())},
                       {QStringLiteral("calm_percent"), Round(bins.Percent(bins.Calms()), 2)},
                       {QStringLiteral("classes"), classes},
                       {QStringLiteral("sectors"), sectors}};
}

// Opens the store lazily and keeps it: it is closed when the path is empty or the file is gone,
// kept when already open on the same path, and otherwise closed and reopened on the new path. The
// result tells whether it is open.
bool WebApi::OpenStore() {
    const QString path = HistoryPath();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        pStore.Close();
        return false;
    }
    if (pStore.IsOpen() && pStorePath == path)
        return true;
    pStore.Close();
    // The path is recorded before Open, but a failed open leaves the store closed, so the next
    // call tries again.
    pStorePath = path;
    return pStore.Open(path, false, false).Ok();
}

// Empty when the range is empty or reversed, or when there is no store; a read that fails closes
// the store and returns whatever rows were already appended.
QVector<WindSecond> WebApi::StoredSeconds(qint64 from, qint64 to) {
    QVector<WindSecond> rows;
    if (to <= from || !OpenStore())
        return rows;
    if (!pStore.ForEachSecond(from, to, [&rows](const WindSecond& s) { rows.append(s); }))
        pStore.Close();
    return rows;
}

// The record gust and 1-minute mean for today, this month, this year and ever, in the station's
// unit, computed at most once a minute.
QJsonObject WebApi::Records() {
    const qint64 nowMs = platform::clock().NowUtc().toMSecsSinceEpoch();
    // The cached result is reused for 60 s; if now is earlier than the cache time, the records are
    // computed again.
    if (!pRecords.isEmpty() && nowMs - pRecordsAt < RecordsCacheMs && nowMs >= pRecordsAt)
        return pRecords;
    const wind::SpeedUnit& unit = UnitOf(pStation);
    const qint64 now = nowMs / 1000;
    // Periods start at local midnight, on the first of the month and on the first of the year;
    // "ever" starts at epoch 0.
    const QDateTime local = QDateTime::fromSecsSinceEpoch(now).toLocalTime();
    const QDate today = local.date();
    struct Period {
        const char* name;
        qint64 from;
    };
    const Period periods[] = {
        {"today", QDateTime(today, QTime(0, 0)).toSecsSinceEpoch()},
        {"month", QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0)).toSecsSinceEpoch()},
        {"year", QDateTime(QDate(today.year(), 1, 1), QTime(0, 0)).toSecsSinceEpoch()},
        {"ever", 0},
    };
    QJsonObject out;
    const bool open = OpenStore();
    for (const Period& period : periods) {
        // The hours first (a sixtieth of the rows), then the minutes of the winning hour.
        struct Best {
            // -1 marks "nothing found", since a recorded speed is never negative.
            double value = -1;
            qint64 t = 0;
        } gust, mean;
        // Keeps the highest gust and the highest meanHigh over buckets that have readings, with
        // their bucket times; the strict > keeps the earliest of equal values.
        const auto scan = [&](qint64 from, qint64 to, qint64 bucket) {
            if (from >= to)
                return;
            pStore.ForEachMinuteBucket(from, to, bucket, [&](const HistoryStore::MinuteBucket& b) {
                if (b.gust && *b.gust > gust.value)
                    gust = {*b.gust, b.t};
                if (b.readings > 0 && b.meanHigh > mean.value)
                    mean = {b.meanHigh, b.t};
            });
        };
        // When the best bucket was an hour, its time names only the hour. That hour is read again
        // minute by minute, clamped to the period start and to now, and the first minute whose
        // value matches within 1e-6 gives the time.
        const auto refine = [&](Best& best, bool isGust) {
            if (best.value < 0)
                return;
            const qint64 hour = best.t;
            bool found = false;
            pStore.ForEachMinuteBucket(std::max(hour, period.from), std::min(hour + 3600, now + 1),
                                       60, [&](const HistoryStore::MinuteBucket& b) {
                                           const double v =
                                               isGust ? b.gust.value_or(-1) : b.meanHigh;
                                           if (!found && std::abs(v - best.value) < 1e-6) {
                                               best.t = b.t;
                                               found = true;
                                           }
                                       });
        };
        if (open) {
            // A period that starts inside an hour (midnight where the zone is half an hour off
            // the hours) takes that hour's part by the minute: the hour's row holds minutes from
            // before the period.
            const qint64 firstHour = ((std::max<qint64>(0, period.from) + 3599) / 3600) * 3600;
            // Example: a period starting at 22:30 UTC has its first hour at 23:00, so 22:30 to
            // 23:00 is read by the minute and the rest by the hour. A start on a whole hour leaves
            // the first scan empty.
            scan(period.from, std::min(firstHour, now + 1), 60);
            scan(firstHour, now + 1, 3600);
            refine(gust, true);
            refine(mean, false);
        }
        // Null when no record was found; otherwise the speed in both units plus the time of its
        // minute.
        const auto record = [&](const Best& best) -> QJsonValue {
            if (best.value < 0)
                return QJsonValue::Null;
            QJsonObject o = Speed(best.value, unit).toObject();
            o.insert(QStringLiteral("time"), IsoTime(best.t));
            return o;
        };
        out.insert(QString::fromLatin1(period.name),
                   QJsonObject{{QStringLiteral("since"), IsoTime(period.from)},
                               {QStringLiteral("gust"), record(gust)},
                               {QStringLiteral("mean_1min"), record(mean)}});
    }
    // Cached even when the store did not open, so a missing history gives nulls for a minute
    // without retrying.
    pRecords = out;
    pRecordsAt = nowMs;
    return out;
}

// Metrics in the Prometheus text format; the web counters come from the caller, and everything
// else from the station view.
QByteArray WebApi::Metrics(int streamClients, quint64 eventsSent, quint64 clientsDropped,
                           quint64 connectionsRefused) const {
    QString out;
    out.reserve(4096);
    // Writes a metric's HELP and TYPE lines; family must be called before the samples of that
    // name.
    const auto family = [&out](const char* name, const char* type, const char* help) {
        out += QStringLiteral("# HELP %1 %2\n# TYPE %1 %3\n")
                   .arg(QLatin1String(name), QLatin1String(help), QLatin1String(type));
    };
    const auto sample = [&out](const QString& name, double value) {
        out += name + QLatin1Char(' ') + Number(value) + QLatin1Char('\n');
    };
    const WindFigures figures = pStation.Figures();
    bool valid = false;
    const StationReading reading = pStation.LastReading(&valid);
    // The same m/s conversion as in Current, and it falls back to 1 the same way.
    const double perMps = reading.unitsPerMps > 0 ? reading.unitsPerMps : 1.0;

    family("ventaro_wind_speed_meters_per_second", "gauge",
           "Wind speed: the last reading and the 3-second, 2- and 10-minute means.");
    if (valid)
        sample(QStringLiteral("ventaro_wind_speed_meters_per_second{window=\"reading\"}"),
               reading.speed / perMps);
    if (figures.mean3)
        sample(QStringLiteral("ventaro_wind_speed_meters_per_second{window=\"3s\"}"),
               *figures.mean3);
    if (figures.mean2)
        sample(QStringLiteral("ventaro_wind_speed_meters_per_second{window=\"2m\"}"),
               *figures.mean2);
    if (figures.mean10)
        sample(QStringLiteral("ventaro_wind_speed_meters_per_second{window=\"10m\"}"),
               *figures.mean10);
    family("ventaro_wind_gust_meters_per_second", "gauge",
           "Highest 3-second mean of the last 10 minutes.");
    if (figures.gust)
        sample(QStringLiteral("ventaro_wind_gust_meters_per_second{window=\"3s\"}"), *figures.gust);
    family("ventaro_wind_lull_meters_per_second", "gauge",
           "Lowest 3-second mean of the last 10 minutes.");
    if (figures.lull)
        sample(QStringLiteral("ventaro_wind_lull_meters_per_second{window=\"3s\"}"), *figures.lull);
    family("ventaro_wind_direction_degrees", "gauge",
           "Wind direction the wind comes from, degrees clockwise from north.");
    if (valid)
        sample(QStringLiteral("ventaro_wind_direction_degrees{window=\"reading\"}"),
               reading.directionDegrees);
    if (figures.direction && !figures.calm)
        sample(QStringLiteral("ventaro_wind_direction_degrees{window=\"10m\"}"),
               *figures.direction);
    // The vector components of the 10-minute mean (meteorological: u towards east, v towards
    // north, of the air's motion), which average and interpolate where degrees do not.
    // Each family's header comes right before its own sample: the format does not allow one
    // family's samples after another's header.
    const bool vector = figures.direction && figures.mean10 && !figures.calm;
    // The vector needs both a direction and a 10-minute mean, and no calm; otherwise the families
    // are written with no samples.
    const double rad = vector ? *figures.direction * M_PI / 180.0 : 0.0;
    family("ventaro_wind_u_meters_per_second", "gauge",
           "Eastward component of the 10-minute wind.");
    if (vector)
        sample(QStringLiteral("ventaro_wind_u_meters_per_second"),
               -*figures.mean10 * std::sin(rad));
    family("ventaro_wind_v_meters_per_second", "gauge",
           "Northward component of the 10-minute wind.");
    if (vector)
        sample(QStringLiteral("ventaro_wind_v_meters_per_second"),
               -*figures.mean10 * std::cos(rad));
    family("ventaro_wind_beaufort", "gauge", "Beaufort force of the 10-minute mean.");
    if (figures.beaufort)
        sample(QStringLiteral("ventaro_wind_beaufort"), *figures.beaufort);
    family("ventaro_alarm_latched", "gauge", "1 while the speed alarm is latched.");
    sample(QStringLiteral("ventaro_alarm_latched"), pStation.AlarmLatched() ? 1 : 0);
    family("ventaro_board_connected", "gauge", "1 while lines arrive from the board.");
    sample(QStringLiteral("ventaro_board_connected"),
           StationState::Measuring(pStation.State()) ? 1 : 0);
    family("ventaro_board_lines_total", "counter", "Lines from the board, by result.");
    sample(QStringLiteral("ventaro_board_lines_total{result=\"accepted\"}"),
           double(pStation.AcceptedLines()));
    // One sample per rejection reason, with the reason as an escaped label value.
    for (const auto& [reason, count] : pStation.RejectedLines())
        sample(QStringLiteral("ventaro_board_lines_total{result=\"%1\"}").arg(Escape(reason)),
               double(count));
    family("ventaro_last_reading_timestamp_seconds", "gauge",
           "When the board's last accepted line arrived, seconds since 1970.");
    const QDateTime last = pStation.LastLineTime();
    if (last.isValid())
        sample(QStringLiteral("ventaro_last_reading_timestamp_seconds"),
               last.toMSecsSinceEpoch() / 1000.0);
    family("ventaro_start_time_seconds", "gauge", "When the station started, seconds since 1970.");
    if (pStation.StartedAt().isValid())
        sample(QStringLiteral("ventaro_start_time_seconds"),
               double(pStation.StartedAt().toSecsSinceEpoch()));

    // Output names as label values in the usual snake case ("wind log" -> "wind_log").
    QList<OutputHealth> outputs = pStation.OutputsHealth();
    // A copy of the health list, so renaming here does not touch the names the station view keeps.
    for (OutputHealth& h : outputs)
        h.name.replace(QLatin1Char(' '), QLatin1Char('_'));
    family("ventaro_output_up", "gauge", "1 when the output is enabled and working.");
    for (const OutputHealth& h : outputs)
        sample(QStringLiteral("ventaro_output_up{output=\"%1\"}").arg(Escape(h.name)),
               h.enabled && h.ok ? 1 : 0);
    family("ventaro_output_successes_total", "counter", "Successful sends or writes per output.");
    for (const OutputHealth& h : outputs)
        sample(QStringLiteral("ventaro_output_successes_total{output=\"%1\"}").arg(Escape(h.name)),
               double(h.successes));
    family("ventaro_output_failures_total", "counter", "Failed sends or writes per output.");
    for (const OutputHealth& h : outputs)
        sample(QStringLiteral("ventaro_output_failures_total{output=\"%1\"}").arg(Escape(h.name)),
               double(h.failures));
    // Each enabled network: every result listed, so a rate over a result that has not happened
    // yet is 0 rather than missing.
    family("ventaro_upload_attempts_total", "counter", "Uploads to each network, by result.");
    // One sample per enabled network and per result in its attempts map.
    for (const OutputHealth& h : outputs)
        for (const OutputPart& part : h.parts)
            if (part.enabled)
                for (const auto& [result, count] : part.attempts)
                    sample(QStringLiteral(
                               "ventaro_upload_attempts_total{network=\"%1\",result=\"%2\"}")
                               .arg(Escape(part.key), Escape(result)),
                           double(count));
    family("ventaro_upload_last_success_timestamp_seconds", "gauge",
           "When each network last took an upload, seconds since 1970.");
    for (const OutputHealth& h : outputs)
        for (const OutputPart& part : h.parts)
            if (part.enabled && part.lastSuccess.isValid())
                sample(
                    QStringLiteral("ventaro_upload_last_success_timestamp_seconds{network=\"%1\"}")
                        .arg(Escape(part.key)),
                    part.lastSuccess.toMSecsSinceEpoch() / 1000.0);
    family("ventaro_web_stream_clients", "gauge", "Live event streams open now.");
    sample(QStringLiteral("ventaro_web_stream_clients"), streamClients);
    family("ventaro_web_events_total", "counter", "Live events written to stream clients.");
    sample(QStringLiteral("ventaro_web_events_total"), double(eventsSent));
    family("ventaro_web_stream_dropped_total", "counter",
           "Stream clients dropped because they read too slowly.");
    sample(QStringLiteral("ventaro_web_stream_dropped_total"), double(clientsDropped));
    family("ventaro_web_connections_refused_total", "counter",
           "Connections closed to keep within the caps on connections and streams, in all and "
           "per address.");
    sample(QStringLiteral("ventaro_web_connections_refused_total"), double(connectionsRefused));
    // Version and firmware go in labels; an unknown firmware gives an empty label value.
    family("ventaro_build_info", "gauge", "The program's version; always 1.");
    sample(QStringLiteral("ventaro_build_info{version=\"%1\",firmware=\"%2\"}")
               .arg(Escape(platform::version::ShortVersion()), Escape(pStation.FirmwareVersion())),
           1);
    // The exposition text is UTF-8, so label values that are not ASCII are kept as they are.
    return out.toUtf8();
}
