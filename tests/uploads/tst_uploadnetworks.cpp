// SPDX-License-Identifier: GPL-3.0-or-later
// What each network is sent, as plain code: fields, units converted once from m/s, roundings,
// calm, the CWOP packet and position, the masks, the limits and how answers are read.
#include "ServerForm.h"

#include "uploads/CwopUpload.h"
#include "uploads/UploadNetworks.h"
#include "uploads/WindguruUpload.h"
#include "uploads/WindyUpload.h"
#include "uploads/WuUpload.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

constexpr qint64 End = 1797171240;      // 2026-12-13 14:14:00 UTC
constexpr double Knot = 1.0 / 1.943844; // m/s

std::unique_ptr<UploadNetwork> Make(const QString& key) {
    const settings::NetworkRow* row = settings::FindNetwork(key);
    return row ? MakeUpload(row->id) : nullptr;
}

// `seconds` seconds of steady wind ending at End.
UploadWind Steady(double mps, std::optional<int> dir, int seconds = 900) {
    UploadWind wind;
    for (qint64 t = End - seconds + 1; t <= End; ++t) {
        WindSecond s;
        s.t = t;
        s.Add(mps, dir);
        wind.Add(s);
    }
    return wind;
}

UploadSettings Account() {
    UploadSettings s;
    s.enabled = true;
    s.station = "station-7";
    s.password = "s3cret&pw";
    s.latitude = 52.5123;
    s.longitude = -1.5;
    s.havePosition = true;
    return s;
}

QString Field(const UploadRequest& r, const QString& name) {
    return ServerForm(r.url.toEncoded()).Value(name);
}

// What an independent APRS parser (js-aprs-fap, from npm) makes of each packet.
QList<QJsonObject> ParseAprs(const QByteArray& packets) {
    QProcess node;
    node.start(QStringLiteral(NODE_PROGRAM), {QStringLiteral(APRS_PARSE_SCRIPT)});
    node.write(packets);
    node.closeWriteChannel();
    node.waitForFinished(30000);
    if (node.exitCode() != 0)
        qWarning("%s", node.readAllStandardError().constData());
    QList<QJsonObject> parsed;
    for (const QByteArray& line : node.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            parsed.append(QJsonDocument::fromJson(line).object());
    return parsed;
}

} // namespace

class TstUploadNetworks : public QObject {
    Q_OBJECT
private slots:
    void speedsAndRoundings_data();
    void speedsAndRoundings();
    void calmDirection_data();
    void calmDirection();
    void gustAndMeanWindows();
    void measurementTimeNotSendTime();
    void windguruAuthorisation();
    void windyBearer();
    void cwopPacket();
    void cwopPacketsReadAsWeather_data();
    void cwopPacketsReadAsWeather();
    void directionOfTheMovingAir_data();
    void directionOfTheMovingAir();
    void cwopPosition_data();
    void cwopPosition();
    void masks_data();
    void masks();
    void intervals_data();
    void intervals();
    void answers_data();
    void answers();
    void noWindNoRequest();
    void failedSecondsLeftOut_data();
    void failedSecondsLeftOut();
};

void TstUploadNetworks::speedsAndRoundings_data() {
    QTest::addColumn<QString>("network");
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("mps");
    QTest::addColumn<QString>("expected");
    QTest::newRow("10 kn reach Windguru as 10 kn") << "windguru"
                                                   << "wind_avg" << 10 * Knot << "10.0";
    QTest::newRow("10 kn gust at Windguru") << "windguru"
                                            << "wind_max" << 10 * Knot << "10.0";
    QTest::newRow("10 kn lull at Windguru") << "windguru"
                                            << "wind_min" << 10 * Knot << "10.0";
    QTest::newRow("10 kn reach Windy as 5.1 m/s") << "windy"
                                                  << "wind" << 10 * Knot << "5.1";
    QTest::newRow("10 kn gust at Windy") << "windy"
                                         << "gust" << 10 * Knot << "5.1";
    QTest::newRow("10 kn reach WU as 11.5 mph") << "wu"
                                                << "windspeedmph" << 10 * Knot << "11.5";
    QTest::newRow("WU gust in mph") << "wu"
                                    << "windgustmph" << 10 * Knot << "11.5";
    QTest::newRow("WU 2-min mean in mph") << "wu"
                                          << "windspdmph_avg2m" << 10 * Knot << "11.5";
    QTest::newRow("WU 10-min gust in mph") << "wu"
                                           << "windgustmph_10m" << 10 * Knot << "11.5";
    QTest::newRow("PWSweather in mph") << "pws"
                                       << "windspeedmph" << 10 * Knot << "11.5";
    QTest::newRow("WOW in mph") << "wow"
                                << "windspeedmph" << 10 * Knot << "11.5";
    QTest::newRow("Windy rounds half up") << "windy"
                                          << "wind" << 3.25 << "3.3";
    QTest::newRow("Windguru one decimal") << "windguru"
                                          << "wind_avg" << 3.0 << "5.8";
    QTest::newRow("still air is 0.0 not -0.0") << "windy"
                                               << "wind" << 0.0 << "0.0";
}

void TstUploadNetworks::speedsAndRoundings() {
    QFETCH(QString, network);
    QFETCH(QString, field);
    QFETCH(double, mps);
    QFETCH(QString, expected);
    const auto net = Make(network);
    const auto r = net->Build(Steady(mps, 90), End, net->DefaultInterval(), Account(), false);
    QVERIFY(r);
    QCOMPARE(Field(*r, field), expected);
}

void TstUploadNetworks::calmDirection_data() {
    QTest::addColumn<QString>("network");
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("mps");
    QTest::addColumn<QString>("expected"); // empty: left out
    QTest::newRow("Windy calm: no winddir") << "windy"
                                            << "winddir" << 0.3 << "";
    QTest::newRow("Windy wind: winddir") << "windy"
                                         << "winddir" << 5.0 << "270";
    QTest::newRow("Windguru calm: no direction") << "windguru"
                                                 << "wind_direction" << 0.3 << "";
    QTest::newRow("Windguru wind: direction") << "windguru"
                                              << "wind_direction" << 5.0 << "270";
    QTest::newRow("WU calm: no winddir") << "wu"
                                         << "winddir" << 0.3 << "";
    QTest::newRow("WU calm: no 2-min dir") << "wu"
                                           << "winddir_avg2m" << 0.3 << "";
    QTest::newRow("WU wind: gust dir") << "wu"
                                       << "windgustdir" << 5.0 << "270";
    QTest::newRow("WOW calm: no winddir") << "wow"
                                          << "winddir" << 0.3 << "";
}

void TstUploadNetworks::calmDirection() {
    QFETCH(QString, network);
    QFETCH(QString, field);
    QFETCH(double, mps);
    QFETCH(QString, expected);
    const auto net = Make(network);
    const auto r = net->Build(Steady(mps, 270), End, net->DefaultInterval(), Account(), false);
    QVERIFY(r);
    QCOMPARE(ServerForm(r->url.toEncoded()).Has(field), !expected.isEmpty());
    QCOMPARE(Field(*r, field), expected);
}

void TstUploadNetworks::gustAndMeanWindows() {
    // 4 m/s from the north, with one 3-s gust of 10 m/s from the east 5 minutes before the end,
    // and one of 8 m/s 30 s before the end: each field takes its own window.
    UploadWind wind;
    for (qint64 t = End - 899; t <= End; ++t) {
        WindSecond s;
        s.t = t;
        const bool big = t > End - 300 && t <= End - 297;
        const bool small = t > End - 30 && t <= End - 27;
        s.Add(big ? 10.0 : small ? 8.0 : 4.0, big ? 90 : 0);
        wind.Add(s);
    }
    const WuUpload wu;
    auto r = wu.Build(wind, End, 60, Account(), false);
    QVERIFY(r);
    QCOMPARE(Field(*r, "windgustmph"), "17.9");     // 8 m/s: the interval's gust
    QCOMPARE(Field(*r, "windgustmph_10m"), "22.4"); // 10 m/s: the 10 minutes' gust
    QCOMPARE(Field(*r, "windgustdir_10m"), "90");   // where that gust came from
    QCOMPARE(Field(*r, "windgustdir"), "0");
    const double mean = (57 * 4.0 + 3 * 8.0) / 60; // the interval's mean, not the gust
    QCOMPARE(Field(*r, "windspeedmph"), UploadNetwork::Speed(mean, wind::Mph(), 1));
    const WindguruUpload wg;
    r = wg.Build(wind, End, 60, Account(), false);
    QCOMPARE(Field(*r, "wind_max"), UploadNetwork::Speed(8.0, wind::Knots(), 1));
    QCOMPARE(Field(*r, "wind_min"), UploadNetwork::Speed(4.0, wind::Knots(), 1));
    const CwopUpload cwop;
    r = cwop.Build(wind, End, 600, Account(), false);
    QVERIFY(r->packet.contains("g022")); // 5-minute peak gust: the 10 m/s one
}

void TstUploadNetworks::measurementTimeNotSendTime() {
    // Wind stopped 20 s before the end: the time sent is that of the last reading.
    const UploadWind wind = Steady(5.0, 10, 900);
    const WindyUpload windy;
    auto r = windy.Build(wind, End - 20, 300, Account(), false);
    QCOMPARE(Field(*r, "ts"), QString::number(End - 20));
    const WuUpload wu;
    r = wu.Build(wind, End, 60, Account(), false);
    QCOMPARE(Field(*r, "dateutc"), "2026-12-13 14:14:00");
    const WindguruUpload wg;
    r = wg.Build(wind, End - 60, 60, Account(), false);
    QCOMPARE(Field(*r, "unixtime"), QString::number(End - 60));
    QCOMPARE(Field(*r, "interval"), "60");
}

void TstUploadNetworks::windguruAuthorisation() {
    const WindguruUpload wg;
    wg.nextSalt = "20180214171400";
    UploadSettings s = Account();
    s.station = "stationXY";
    s.password = "supersecret";
    const auto r = wg.Build(Steady(5, 0), End, 60, s, false);
    QCOMPARE(Field(*r, "uid"), "stationXY");
    QCOMPARE(Field(*r, "salt"), "20180214171400");
    QCOMPARE(Field(*r, "hash"),
             QCryptographicHash::hash("20180214171400stationXYsupersecret", QCryptographicHash::Md5)
                 .toHex());
    QVERIFY(!r->url.toString().contains("supersecret"));
    // A fresh salt for every request.
    const auto a = wg.Build(Steady(5, 0), End, 60, s, false);
    const auto b = wg.Build(Steady(5, 0), End, 60, s, false);
    QVERIFY(Field(*a, "salt") != Field(*b, "salt"));
}

void TstUploadNetworks::windyBearer() {
    const WindyUpload windy;
    const auto r = windy.Build(Steady(5, 0), End, 300, Account(), false);
    QCOMPARE(r->headers.size(), 1);
    QCOMPARE(r->headers[0].first, "Authorization");
    QCOMPARE(r->headers[0].second, "Bearer s3cret&pw");
    QVERIFY(!r->url.toString().contains("s3cret"));
    QCOMPARE(Field(*r, "id"), "station-7");
    QVERIFY(Field(*r, "softwaretype").startsWith("Ventaro-"));
}

void TstUploadNetworks::cwopPacket() {
    const CwopUpload cwop;
    UploadSettings s = Account();
    s.station = "cw1234";
    s.url = "127.0.0.1:14580";
    auto r = cwop.Build(Steady(10 * Knot, 270), End, 600, s, false);
    QVERIFY(r && r->IsAprs());
    QCOMPARE(r->host, "127.0.0.1");
    QCOMPARE(r->port, quint16(14580));
    QVERIFY(r->login.startsWith("user CW1234 pass -1 vers Ventaro "));
    QVERIFY(r->login.endsWith("\r\n"));
    QCOMPARE(r->packet, "CW1234>APRS,TCPIP*:/131414z5230.74N/00130.00W_270/012g012t...\r\n");
    r = cwop.Build(Steady(0.2, 270), End, 600, s, false);
    // A calm as APRS weather has it: direction 0 with speed 0.
    QCOMPARE(r->packet, "CW1234>APRS,TCPIP*:/131414z5230.74N/00130.00W_000/000g000t...\r\n");
    s.havePosition = false;
    QVERIFY(!cwop.Build(Steady(5, 0), End, 600, s, false));
    QCOMPARE(cwop.Missing(s), "no latitude and longitude");
}

void TstUploadNetworks::cwopPacketsReadAsWeather_data() {
    QTest::addColumn<double>("mps");
    QTest::addColumn<QString>("direction"); // as the parser reads it
    QTest::addColumn<QString>("speed");     // m/s, as the parser reads it
    QTest::newRow("10 kn from the west") << 10 * Knot << "270"
                                         << "5.4";
    QTest::newRow("calm") << 0.2 << "0"
                          << "0.0";
    QTest::newRow("still air") << 0.0 << "0"
                               << "0.0";
    QTest::newRow("a breeze from the north") << 3.0 << "0"
                                             << "3.1";
}

void TstUploadNetworks::cwopPacketsReadAsWeather() {
    QFETCH(double, mps);
    QFETCH(QString, direction);
    QFETCH(QString, speed);
    const CwopUpload cwop;
    UploadSettings s = Account();
    s.station = "CW1234";
    const auto r = cwop.Build(Steady(mps, mps > 1 ? (direction.toInt()) : 120), End, 600, s, false);
    QVERIFY(r);
    const QList<QJsonObject> parsed = ParseAprs(r->packet);
    QCOMPARE(parsed.size(), 1);
    const QJsonObject p = parsed.first();
    QVERIFY2(p.value("error").isNull(), qPrintable(r->packet));
    QCOMPARE(p.value("source").toString(), QString("CW1234"));
    QVERIFY(std::abs(p.value("latitude").toDouble() - 52.5123) < 1e-4);
    QVERIFY(std::abs(p.value("longitude").toDouble() + 1.5) < 1e-4);
    const QJsonObject wx = p.value("wx").toObject();
    QVERIFY2(!wx.isEmpty(), qPrintable("not read as weather: " + r->packet));
    QCOMPARE(wx.value("wind_direction").toString(), direction);
    QCOMPARE(wx.value("wind_speed").toString(), speed);
    QVERIFY(wx.contains("wind_gust"));
}

void TstUploadNetworks::directionOfTheMovingAir_data() {
    QTest::addColumn<int>("calmSeconds"); // first, at 0.1 m/s with the vane at 90
    QTest::addColumn<double>("movingMps");
    QTest::addColumn<int>("movingDirection");
    QTest::addColumn<QString>("expected"); // empty: left out
    QTest::newRow("after a calm: the moving air's") << 40 << 5.0 << 270 << "270";
    QTest::newRow("mostly calm: still the moving air's") << 55 << 5.0 << 200 << "200";
    QTest::newRow("all calm: left out") << 60 << 0.0 << 0 << "";
}

void TstUploadNetworks::directionOfTheMovingAir() {
    QFETCH(int, calmSeconds);
    QFETCH(double, movingMps);
    QFETCH(int, movingDirection);
    QFETCH(QString, expected);
    UploadWind wind;
    for (qint64 t = End - 59; t <= End; ++t) {
        WindSecond s;
        s.t = t;
        if (t < End - 59 + calmSeconds)
            s.Add(0.1, 90); // a calm: the vane rests wherever it is
        else
            s.Add(movingMps, movingDirection);
        wind.Add(s);
    }
    const WindSpan span = wind.Span(End - 59, End);
    QCOMPARE(span.direction.has_value(), !expected.isEmpty());
    if (span.direction)
        QCOMPARE(UploadNetwork::Degrees(*span.direction), expected);
    // Weighed by speed: 30 s of 2 m/s from the north and 30 s of 6 m/s from the east.
    UploadWind weighed;
    for (qint64 t = End - 59; t <= End; ++t) {
        WindSecond s;
        s.t = t;
        s.Add(t <= End - 30 ? 2.0 : 6.0, t <= End - 30 ? 0 : 90);
        weighed.Add(s);
    }
    const double expectedBearing = std::atan2(6.0, 2.0) * 180 / M_PI; // 71.6°
    QCOMPARE(UploadNetwork::Degrees(*weighed.Span(End - 59, End).direction),
             UploadNetwork::Degrees(expectedBearing));
}

void TstUploadNetworks::cwopPosition_data() {
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<QString>("expected");
    QTest::newRow("north west") << 42.34083 << -71.47650 << "4220.45N/07128.59W";
    QTest::newRow("south east") << -33.865 << 151.2094 << "3351.90S/15112.56E";
    QTest::newRow("minutes carry into degrees") << 10.99999 << 0.0 << "1100.00N/00000.00E";
    QTest::newRow("leading zeros") << 1.5 << 2.25 << "0130.00N/00215.00E";
}

void TstUploadNetworks::cwopPosition() {
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(QString, expected);
    QCOMPARE(CwopUpload::Latitude(lat) + "/" + CwopUpload::Longitude(lon), expected);
}

void TstUploadNetworks::masks_data() {
    QTest::addColumn<QString>("network");
    for (const settings::NetworkRow& row : settings::Networks)
        if (row.NeedsPassword())
            QTest::newRow(row.key) << QString::fromLatin1(row.key);
}

void TstUploadNetworks::masks() {
    QFETCH(QString, network);
    const auto net = Make(network);
    const auto r = net->Build(Steady(5, 0), End, net->DefaultInterval(), Account(), true);
    const QString text = r->Text();
    QVERIFY2(!text.contains("s3cret"), qPrintable(text));
    QVERIFY(!text.contains("s3cret%26pw"));
    QVERIFY2(text.contains("********"), qPrintable(text));
    if (network == "windguru") // the hash would let the password be guessed offline
        QCOMPARE(Field(*r, "hash"), "********");
}

void TstUploadNetworks::intervals_data() {
    QTest::addColumn<QString>("network");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("expected");
    QTest::newRow("Windy default 5 min") << "windy" << 0 << 300;
    QTest::newRow("Windy never below 5 min") << "windy" << 60 << 300;
    QTest::newRow("Windguru every minute") << "windguru" << 0 << 60;
    QTest::newRow("Windguru never below a minute") << "windguru" << 10 << 60;
    QTest::newRow("Windguru longer if asked") << "windguru" << 300 << 300;
    QTest::newRow("WU default") << "wu" << 0 << 60;
    QTest::newRow("WOW 15 min recommended") << "wow" << 0 << 900;
    QTest::newRow("WOW never below 5 min") << "wow" << 120 << 300;
    QTest::newRow("CWOP 10 min") << "cwop" << 0 << 600;
    QTest::newRow("CWOP never below 5 min") << "cwop" << 60 << 300;
}

void TstUploadNetworks::intervals() {
    QFETCH(QString, network);
    QFETCH(int, asked);
    QFETCH(int, expected);
    UploadSettings s = Account();
    s.interval = asked;
    QCOMPARE(Make(network)->Interval(s), expected);
}

void TstUploadNetworks::answers_data() {
    QTest::addColumn<QString>("network");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("outcome");
    const int sent = int(UploadOutcome::Sent), bad = int(UploadOutcome::BadPassword),
              soon = int(UploadOutcome::TooSoon), refused = int(UploadOutcome::Refused),
              server = int(UploadOutcome::ServerError);
    QTest::newRow("Windguru OK") << "windguru" << 200 << QByteArray("OK") << sent;
    QTest::newRow("Windguru wrong hash")
        << "windguru" << 200 << QByteArray("W_HASH: wrong hash") << bad;
    QTest::newRow("Windguru other text")
        << "windguru" << 200 << QByteArray("unknown uid") << refused;
    QTest::newRow("WU success") << "wu" << 200 << QByteArray("success\n") << sent;
    QTest::newRow("WU bad password")
        << "wu" << 200 << QByteArray("INVALIDPASSWORDID|Password or key and/or id are incorrect")
        << bad;
    QTest::newRow("WU 401") << "wu" << 401 << QByteArray("") << bad;
    QTest::newRow("PWS 200 json") << "pws" << 200 << QByteArray("{\"ok\":true}") << sent;
    QTest::newRow("PWS 401") << "pws" << 401 << QByteArray("{}") << bad;
    QTest::newRow("PWS 200 success") << "pws" << 200 << QByteArray("{\"success\":true}") << sent;
    QTest::newRow("PWS 200 with a bad key")
        << "pws" << 200
        << QByteArray("{\"success\":false,\"error\":{\"code\":\"invalid_client\","
                      "\"description\":\"The client provided is invalid\"}}")
        << bad;
    QTest::newRow("PWS 200 with bad data")
        << "pws" << 200
        << QByteArray("{\"success\":false,\"error\":{\"code\":\"invalid_data\","
                      "\"description\":\"dateutc is in the future\"}}")
        << refused;
    QTest::newRow("PWS 200 error in words")
        << "pws" << 200 << QByteArray("ERROR: invalid ID") << refused;
    QTest::newRow("WOW 200") << "wow" << 200 << QByteArray("") << sent;
    QTest::newRow("WOW 403 bad key") << "wow" << 403 << QByteArray("") << bad;
    QTest::newRow("WOW 429 too soon") << "wow" << 429 << QByteArray("") << soon;
    QTest::newRow("Windy ok") << "windy" << 200 << QByteArray("SUCCESS") << sent;
    QTest::newRow("Windy too soon")
        << "windy" << 429 << QByteArray("Measurement sent too soon") << soon;
    QTest::newRow("Windy 401") << "windy" << 401 << QByteArray("Unauthorized") << bad;
    QTest::newRow("Windy 503") << "windy" << 503 << QByteArray("busy") << server;
    QTest::newRow("Windy 400") << "windy" << 400 << QByteArray("Bad station id") << refused;
}

void TstUploadNetworks::answers() {
    QFETCH(QString, network);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, outcome);
    QCOMPARE(int(Make(network)->Judge(status, body).outcome), outcome);
}

void TstUploadNetworks::noWindNoRequest() {
    // A gap in the history is never sent as calm zeros.
    UploadWind wind = Steady(5, 0, 900);
    for (const settings::NetworkRow& row : settings::Networks) {
        const auto net = MakeUpload(row.id);
        QCOMPARE(net->Key(), QString::fromLatin1(row.key));
        QVERIFY2(!net->Build(wind, End + 3600, net->DefaultInterval(), Account(), false), row.key);
    }
}

namespace {
// 900 s of 4 m/s from 270°, with `spike` (a 224 m/s second 100 s before the end, its speed flagged
// `spikeFlag`) and, 30 s before the end, 3 s of 9 m/s flagged `stepFlag`.
UploadWind FlaggedWind(bool spike, wind::QcFlag spikeFlag, wind::QcFlag stepFlag) {
    UploadWind wind;
    for (qint64 t = End - 899; t <= End; ++t) {
        WindSecond s;
        s.t = t;
        const bool stepped = t > End - 30 && t <= End - 27;
        if (spike && t == End - 100) {
            s.Add(224.0, 90);
            s.qc.speed = spikeFlag;
            s.qc.reasons = wind::QcSpike;
        } else {
            s.Add(stepped ? 9.0 : 4.0, 270);
            if (stepped)
                s.qc.speed = stepFlag;
        }
        wind.Add(s);
    }
    return wind;
}
} // namespace

// An interval uses its good seconds: a failed spike is in no field of any network (the request
// is exactly that of the same wind without it), suspect seconds count, and an interval whose
// every second failed sends nothing. Read by Python's form decoder and the APRS parser.
void TstUploadNetworks::failedSecondsLeftOut_data() {
    QTest::addColumn<QString>("network");
    for (const settings::NetworkRow& row : settings::Networks)
        QTest::newRow(row.key) << QString::fromLatin1(row.key);
}

void TstUploadNetworks::failedSecondsLeftOut() {
    QFETCH(QString, network);
    const auto net = Make(network);
    QVERIFY(net);
    const int interval = 600;
    UploadSettings account = Account();
    if (network == QLatin1String("cwop"))
        account.station = "CW1234";
    const auto withSpike = net->Build(FlaggedWind(true, wind::QcFlag::Fail, wind::QcFlag::Suspect),
                                      End, interval, account, false);
    const auto without = net->Build(FlaggedWind(false, wind::QcFlag::Pass, wind::QcFlag::Suspect),
                                    End, interval, account, false);
    QVERIFY(withSpike && without);
    if (withSpike->IsAprs()) {
        QCOMPARE(withSpike->packet, without->packet);
        const QList<QJsonObject> parsed = ParseAprs(withSpike->packet);
        QCOMPARE(parsed.size(), 1);
        // The peak of the 9 m/s step (suspect, counted), never the 224 m/s spike: 20 mph.
        QCOMPARE(parsed[0].value("wx").toObject().value("wind_gust").toString(), "8.9");
    } else {
        const ServerForm a(withSpike->url.toEncoded());
        const ServerForm b(without->url.toEncoded());
        QVERIFY2(a.ok && b.ok, qPrintable(a.error + b.error));
        // Field by field, but for a one-time salt and its hash.
        QCOMPARE(a.Names(), b.Names());
        for (const QString& name : a.Names())
            if (name != QLatin1String("salt") && name != QLatin1String("hash"))
                QCOMPARE(name + '=' + a.Value(name), name + '=' + b.Value(name));
        if (network == QLatin1String("wu")) // the 10 minutes' gust: the step's 9 m/s
            QCOMPARE(a.Value("windgustmph_10m"), "20.1");
    }
    // The suspect step counts: the gust is 9 m/s, not the 4 m/s of the wind around it.
    const auto passed = net->Build(FlaggedWind(false, wind::QcFlag::Pass, wind::QcFlag::Pass), End,
                                   interval, account, false);
    QVERIFY(passed);
    QCOMPARE(passed->values, without->values);
    // Every second of the interval failed: nothing is sent.
    UploadWind failed;
    for (qint64 t = End - 899; t <= End; ++t) {
        WindSecond s;
        s.t = t;
        s.Add(60.0, 90);
        s.qc.speed = wind::QcFlag::Fail;
        failed.Add(s);
    }
    QVERIFY(!net->Build(failed, End, interval, account, false));
}

QTEST_GUILESS_MAIN(TstUploadNetworks)
#include "tst_uploadnetworks.moc"
