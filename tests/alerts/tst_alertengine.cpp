// SPDX-License-Identifier: GPL-3.0-or-later
// The rules over synthetic wind: the standard figures of a made-up wind, second by second,
// and which rules they raise and clear, and when.
#include "alerts/AlertEngine.h"
#include "alerts/AlertGate.h"
#include "alerts/AlertRule.h"

#include <QtTest>

using namespace alerts;
using StationState::Connection;

namespace {

// Fixed UTC instant that every run counts from; each event's "@n" is the whole seconds elapsed
// since it.
const QDateTime kStart = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);

// "5x60 12x3 5x700": a speed in m/s held for so many seconds, with an optional direction
// ("5/270x60"); four readings a second.
struct Step {
    double speed;
    // Degrees; Script fills in 270 when a part gives no "/direction".
    int direction;
    int seconds;
};
// Splits on spaces and then on 'x' and '/', so "5/90x60" gives {5, 90, 60} and "12x3" gives {12,
// 270, 3}; repeated spaces are skipped.
QList<Step> Script(const QString& text) {
    QList<Step> steps;
    for (const QString& part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList sx = part.split(QLatin1Char('x'));
        const QStringList sd = sx.at(0).split(QLatin1Char('/'));
        steps << Step{sd.at(0).toDouble(), sd.size() > 1 ? sd.at(1).toInt() : 270,
                      sx.at(1).toInt()};
    }
    return steps;
}

// Runs the script through the statistics and the engine, evaluating once a second; the events
// as "raised@62 cleared@662" (seconds from the start).
QStringList Run(const QString& ruleText, const QString& wind) {
    AlertEngine engine;
    const auto rule = AlertRule::FromText(ruleText);
    // A single "bad rule" entry cannot match any expected list, so a typo in a rule fails the row
    // and the message shows why.
    if (!rule)
        return {QStringLiteral("bad rule")};
    engine.SetRules({*rule});
    WindStatistics statistics;
    QStringList events;
    int second = 0;
    for (const Step& step : Script(wind)) {
        for (int s = 0; s < step.seconds; ++s, ++second) {
            // Each scripted second gets four equal readings at 0, 250, 500 and 750 ms past its
            // start.
            const qint64 base = kStart.toMSecsSinceEpoch() + qint64(second) * 1000;
            for (int q = 0; q < 4; ++q)
                statistics.Add(base + q * 250, step.speed, step.direction);
            AlertInputs in;
            // Evaluating at +999 ms means the figures include all four readings of that second.
            // For example, in "5x60 12x3" the 12 m/s seconds are 60 to 62, so a 3-s gust is
            // complete at 62 and reports raised@62.
            in.now = kStart.addMSecs(qint64(second) * 1000 + 999);
            in.figures = statistics.Figures(in.now.toMSecsSinceEpoch());
            in.direction = step.direction;
            in.connection = Connection::Live;
            // A line time equal to now keeps the board looking alive, so health conditions stay
            // quiet while wind rules are tested.
            in.lastLineTime = in.now;
            in.unit = QStringLiteral("M/S");
            for (const AlertEvent& e : engine.Evaluate(in))
                events << QStringLiteral("%1@%2").arg(e.raised ? "raised" : "cleared").arg(second);
        }
    }
    return events;
}

// Compares "raised@62" lists allowing each time to be off by `slack` seconds.
bool Matches(const QStringList& got, const QStringList& expected, int slack) {
    // Events are compared in order, so a missing or extra event fails even if the times are close.
    if (got.size() != expected.size())
        return false;
    for (int i = 0; i < got.size(); ++i) {
        const QStringList g = got.at(i).split(QLatin1Char('@'));
        const QStringList e = expected.at(i).split(QLatin1Char('@'));
        // The kind must be equal and only the second may drift; with slack 3, "raised@64" matches
        // "raised@62" but "raised@66" does not.
        if (g.at(0) != e.at(0) || qAbs(g.at(1).toInt() - e.at(1).toInt()) > slack)
            return false;
    }
    return true;
}

// "p600 f30 s1800 -60": seconds that pass, fail (a speed spike), are suspect (flat speed), or
// hold no reading, each for so many seconds, handed over as the station does once judged; the
// rules are looked at once a second. Events as "raised@62".
QStringList RunQuality(const QString& ruleText, const QString& script) {
    AlertEngine engine;
    const auto rule = AlertRule::FromText(ruleText);
    if (!rule)
        return {QStringLiteral("bad rule")};
    engine.SetRules({*rule});
    QStringList events;
    int second = 0;
    for (const QString& part : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QChar kind = part.at(0);
        // The count follows the letter: "p600" is 600 passing seconds, "-60" is 60 empty seconds.
        for (int n = part.mid(1).toInt(); n > 0; --n, ++second) {
            WindSecond s;
            // Timestamps are whole epoch seconds here, while Run works in milliseconds.
            s.t = kStart.toSecsSinceEpoch() + second;
            // A '-' second carries no readings at all, which is the silence case.
            if (kind != QLatin1Char('-'))
                for (int q = 0; q < 4; ++q)
                    s.Add(kind == QLatin1Char('f') ? 120.0 : 5.0, 270);
            if (kind == QLatin1Char('f'))
                s.qc = {wind::QcFlag::Fail, wind::QcFlag::Pass, wind::QcSpike};
            if (kind == QLatin1Char('s'))
                s.qc = {wind::QcFlag::Suspect, wind::QcFlag::Pass, wind::QcFlatSpeed};
            // The second is handed over before Evaluate, and no WindStatistics is involved, so
            // only the quality history can trigger events.
            engine.TakeSecond(s);
            AlertInputs in;
            // Now is the end of the second just handed over, yet the event is labelled with that
            // second's index.
            in.now = kStart.addSecs(second + 1);
            in.connection = Connection::Live;
            in.lastLineTime = in.now;
            in.unit = QStringLiteral("M/S");
            for (const AlertEvent& e : engine.Evaluate(in))
                events << QStringLiteral("%1@%2").arg(e.raised ? "raised" : "cleared").arg(second);
        }
    }
    return events;
}

// Builds inputs for a live board whose last line arrived this instant, in m/s, with all figures
// left at their defaults; each test sets only what it checks.
AlertInputs Quiet(int second) {
    AlertInputs in;
    in.now = kStart.addSecs(second);
    in.connection = Connection::Live;
    in.lastLineTime = in.now;
    in.unit = QStringLiteral("M/S");
    return in;
}

} // namespace

// Qt Test suite; each slot ending in _data supplies rows that the same-named slot runs once per
// row.
class TestAlertEngine : public QObject {
    Q_OBJECT
private slots:
    void windRules_data();
    void windRules();
    void sector_data();
    void sector();
    void healthRules_data();
    void healthRules();
    void ruleText_data();
    void ruleText();
    void sayWhatHappened();
    void dataQuality_data();
    void dataQuality();
    void dataQualitySays();
    void gate_data();
    void gate();
    void quietHours_data();
    void quietHours();
    void retries_data();
    void retries();
    void ruleIds();
    void goNoGoRules_data();
    void goNoGoRules();
};

void TestAlertEngine::windRules_data() {
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("wind");
    QTest::addColumn<QStringList>("expected");
    // M%2FS is the percent-encoded form of M/S, the same escaping that turns %3B%20 into "; " in
    // ruleText.
    const QString gust = QStringLiteral("if=gust-above;value=10;unit=M%2FS");
    // Two seconds at 12 m/s never fill a three-second window, so no gust reaches 10.
    QTest::newRow("a 2-s gust does not fire a 3-s gust rule")
        << gust << "5x60 12x2 5x60" << QStringList{};
    // Raised when the third 12 m/s second lands at 62, cleared 600 s later when it drops out of
    // the ten-minute gust history.
    QTest::newRow("a 3-s gust fires, and clears when it leaves the 10 minutes")
        << gust << "5x60 12x3 5x700" << QStringList{"raised@62", "cleared@662"};
    // After 120 s at 5, the 2-min mean is 5 + 7f, where f is the share of 12 m/s seconds. It
    // reaches 10 at f = 5/7, about 86 s into the 12s, which is second 205.
    QTest::newRow("a sustained wind fires the 2-min mean rule")
        << "if=mean2-above;value=10;unit=M%2FS"
        << "5x120 12x300" << QStringList{"raised@205"};
    // The best 2-min mean here is (60·5 + 60·12)/120 = 8.5, which stays under 10.
    QTest::newRow("a short burst does not fire the 2-min mean rule")
        << "if=mean2-above;value=10;unit=M%2FS"
        << "5x120 12x60 5x300" << QStringList{};
    // The 2-min mean is 12 − 2.5f and falls under 10 once f > 0.8, which is 96 s after second 200,
    // giving 296.
    QTest::newRow("without hysteresis a small drop clears")
        << "if=mean2-above;value=10;unit=M%2FS"
        << "12x200 9.5x200" << QStringList{"raised@0", "cleared@296"};
    // With hysteresis 2 the clear threshold is 8, which 9.5 never reaches. From 400 the mean is
    // 9.5 − 2.5f, under 8 at f = 0.6, giving 400 + 72 = 472.
    QTest::newRow("hysteresis keeps the alert through a small drop")
        << "if=mean2-above;value=10;hysteresis=2;unit=M%2FS"
        << "12x200 9.5x200 7x200" << QStringList{"raised@0", "cleared@472"};
    // The hold shifts both edges by 60 s. The raise moves from 205 to 265. The condition ends when
    // 12 − 7f < 10, at f = 2/7, about 455, so the clear comes at 515.
    QTest::newRow("hold delays the alert and the all clear")
        << "if=mean2-above;value=10;hold=60;unit=M%2FS"
        << "5x120 12x300 5x300" << QStringList{"raised@265", "cleared@515"};
    // The 10-min mean is above 6 for less than 600 s, so the hold never completes.
    QTest::newRow("a condition shorter than the hold never fires")
        << "if=mean10-above;value=6;hold=600;unit=M%2FS"
        << "5x100 12x200 3x900" << QStringList{};
    // The 10-min mean 6 − 5f reaches 3 at f = 0.6, which is the 360th second of 1 m/s, second 959;
    // "below" here includes equality.
    QTest::newRow("10-min mean at or below: a dying breeze")
        << "if=mean10-below;value=3;unit=M%2FS"
        << "6x600 1x600" << QStringList{"raised@959"};
    // 19.4 kn is about 10 m/s (1 m/s ≈ 1.944 kn), so the timing matches the m/s row.
    QTest::newRow("speeds in knots") << "if=mean2-above;value=19.4;unit=Knots"
                                     << "5x120 12x300" << QStringList{"raised@205"};
    // A steady 8 m/s from 280 is in sector and range from the start, so the hold gives 600. From
    // 1300 the 10-min mean is 8 + 12f and passes 13 at f = 5/12, which is 250 s, i.e. 1550. Adding
    // the 600 s hold gives 2150; the 2-min mean would give 1950.
    QTest::newRow("kiters: onshore and in range for 10 minutes")
        << "if=sector-mean;from=250;to=320;low=6;high=13;hold=600;unit=M%2FS"
        << "8/280x1300 20/280x900" << QStringList{"raised@600", "cleared@2150"};
    // 90 degrees lies outside 250..320, so the speed alone never raises.
    QTest::newRow("kiters: offshore never fires")
        << "if=sector-mean;from=250;to=320;low=6;high=13;hold=60;unit=M%2FS"
        << "8/90x900" << QStringList{};
}

void TestAlertEngine::windRules() {
    QFETCH(QString, rule);
    QFETCH(QString, wind);
    QFETCH(QStringList, expected);
    const QStringList got = Run(rule, wind);
    // Three seconds of slack absorb rounding at threshold crossings, such as 205 for the computed
    // 205.7.
    QVERIFY2(Matches(got, expected, 3), qPrintable(got.join(QLatin1Char(' '))));
}

void TestAlertEngine::sector_data() {
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QList<int>>("directions"); // the prevailing direction, second by second
    QTest::addColumn<QStringList>("expected");
    // The sector wraps through north: it runs clockwise from 340 to 20, including 0.
    const QString north = QStringLiteral("if=sector;from=340;to=20");
    QTest::newRow("across north: 350 is inside")
        << north << QList<int>{350} << QStringList{"raised@0"};
    QTest::newRow("across north: 10 is inside")
        << north << QList<int>{10} << QStringList{"raised@0"};
    QTest::newRow("across north: 0 is inside") << north << QList<int>{0} << QStringList{"raised@0"};
    QTest::newRow("across north: 180 is outside") << north << QList<int>{180} << QStringList{};
    QTest::newRow("across north: 330 is outside") << north << QList<int>{330} << QStringList{};
    // 10 is still inside, and 30 is 10 degrees past the edge at 20, so it clears at index 2.
    QTest::newRow("leaving across north clears")
        << north << QList<int>{350, 10, 30} << QStringList{"raised@0", "cleared@2"};
    // Hysteresis widens the edge for clearing to 35. So 30 holds the alert, and 40 is the first
    // direction that clears it.
    QTest::newRow("hysteresis in degrees holds the edge")
        << north + QStringLiteral(";hysteresis=15") << QList<int>{350, 30, 40}
        << QStringList{"raised@0", "cleared@2"};
    // 240 is outside, 260 raises at index 1, and 330 clears at index 2.
    QTest::newRow("plain sector") << QStringLiteral("if=sector;from=250;to=320")
                                  << QList<int>{240, 260, 330}
                                  << QStringList{"raised@1", "cleared@2"};
}

void TestAlertEngine::sector() {
    QFETCH(QString, rule);
    QFETCH(QList<int>, directions);
    QFETCH(QStringList, expected);
    // FromText is dereferenced unchecked, so every row here must hold a valid rule.
    AlertEngine engine;
    engine.SetRules({*AlertRule::FromText(rule)});
    QStringList got;
    for (int i = 0; i < directions.size(); ++i) {
        AlertInputs in = Quiet(i);
        // The sector condition reads the prevailing direction from the figures, unlike Run, which
        // feeds direction per step.
        in.figures.direction = directions.at(i);
        in.figures.mean2 = in.figures.mean10 = 5.0;
        for (const AlertEvent& e : engine.Evaluate(in))
            got << QStringLiteral("%1@%2").arg(e.raised ? "raised" : "cleared").arg(i);
    }
    QCOMPARE(got, expected);
}

void TestAlertEngine::healthRules_data() {
    QTest::addColumn<QString>("rule");
    // One letter a second: L live with a fresh line, S open port and no line (silent), X lost,
    // P history paused, F the MQTT output failing, B a second of many bad checksums, W windy
    // with the vane still, V windy with the vane moving.
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<QStringList>("expected");
    // The last line stays at index 1 through the S seconds, so at index 4 it is 3 s old and
    // raises; the L at 6 clears.
    QTest::newRow("silent board after 3 s") << "if=silent-board;value=3"
                                            << "LLSSSSLL" << QStringList{"raised@4", "cleared@6"};
    // The longest gap is 2 s, short of 3.
    QTest::newRow("a short pause is not a silent board") << "if=silent-board;value=3"
                                                         << "LSSLSSL" << QStringList{};
    // Lost from index 1, the 2-s hold raises at 3. Live again from 5, the hold clears at 7.
    QTest::newRow("board lost, with a hold") << "if=board-lost;hold=2"
                                             << "LXXXXLLL" << QStringList{"raised@3", "cleared@7"};
    // An X second also keeps the last line stale, yet the lost board must not count as silent.
    QTest::newRow("a lost port is not a silent board") << "if=silent-board;value=2"
                                                       << "LXXXXX" << QStringList{};
    QTest::newRow("history paused") << "if=history-paused"
                                    << "LPPL" << QStringList{"raised@1", "cleared@3"};
    // value is in minutes, so 60 failing seconds raise at 60, and the first good second at 70
    // clears.
    QTest::newRow("an output failing for a minute")
        << "if=output-failing;value=1;output=mqtt" << QString(70, QLatin1Char('F')) + "LL"
        << QStringList{"raised@60", "cleared@70"};
    // Only the output named by the rule is watched, and only mqtt exists here.
    QTest::newRow("another output failing does not count")
        << "if=output-failing;value=1;output=uploads" << QString(70, QLatin1Char('F'))
        << QStringList{};
    // Totals are cumulative. At index 4 there are 8 bad lines beside 42 accepted, well over 10 %,
    // and later good seconds never bring the share back under it.
    QTest::newRow("checksum errors above a share") << "if=checksums;value=10"
                                                   << "LLLLBBLLL" << QStringList{"raised@4"};
    // Index 62 is the first V, so the vane is still for 60 s before it, and the moving vane clears
    // the alert.
    QTest::newRow("vane stuck for a minute")
        << "if=vane-stuck;value=1" << QString(62, QLatin1Char('W')) + "V"
        << QStringList{"raised@60", "cleared@62"};
    // The V at index 30 splits the stillness into 30 s and 40 s runs, both short of a minute.
    QTest::newRow("a moving vane is not stuck")
        << "if=vane-stuck;value=1" << QString(30, QLatin1Char('W')) + "V" + QString(40, 'W')
        << QStringList{};
}

void TestAlertEngine::healthRules() {
    QFETCH(QString, rule);
    QFETCH(QString, seconds);
    QFETCH(QStringList, expected);
    AlertEngine engine;
    engine.SetRules({*AlertRule::FromText(rule)});
    QStringList got;
    // S and X seconds keep the previous line time, so its age grows; every other letter refreshes
    // it.
    QDateTime lastLine = kStart;
    quint64 accepted = 0, bad = 0;
    int direction = 200;
    for (int i = 0; i < seconds.size(); ++i) {
        AlertInputs in = Quiet(i);
        const QChar c = seconds.at(i);
        in.connection = c == QLatin1Char('X') ? Connection::Lost : Connection::Live;
        if (c == QLatin1Char('S') || c == QLatin1Char('X'))
            in.lastLineTime = lastLine;
        else
            lastLine = in.now;
        in.historyPaused = c == QLatin1Char('P');
        OutputHealth mqtt;
        mqtt.name = QStringLiteral("mqtt");
        mqtt.enabled = true;
        mqtt.ok = c != QLatin1Char('F');
        in.outputs << mqtt;
        // Each second adds 10 accepted lines, or 2 accepted and 8 bad for B, so the share is over
        // everything seen so far.
        accepted += c == QLatin1Char('B') ? 2 : 10;
        bad += c == QLatin1Char('B') ? 8 : 0;
        in.acceptedLines = accepted;
        in.checksumErrors = bad;
        // A 2-min mean of 6 m/s counts as windy, so a direction that does not change counts toward
        // a stuck vane.
        in.figures.mean2 = 6.0;
        if (c == QLatin1Char('V'))
            direction += 5;
        in.direction = direction;
        for (const AlertEvent& e : engine.Evaluate(in))
            got << QStringLiteral("%1@%2").arg(e.raised ? "raised" : "cleared").arg(i);
    }
    QCOMPARE(got, expected);
}

void TestAlertEngine::ruleText_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("valid");
    // Fills every key at once so the round trip covers them all; the name carries an escaped
    // semicolon and space.
    QTest::newRow("a full rule") << "if=sector-mean;name=Onshore%3B%20go;value=0;low=12;high=25;"
                                    "from=250;to=320;unit=Knots;hold=600;hysteresis=2;"
                                    "channels=desktop,ntfy,email;on=1"
                                 << true;
    QTest::newRow("unknown condition") << "if=rain" << false;
    QTest::newRow("no condition") << "value=3" << false;
    QTest::newRow("not a number") << "if=gust-above;value=lots" << false;
    QTest::newRow("negative hold") << "if=gust-above;hold=-5" << false;
    QTest::newRow("unknown channel") << "if=gust-above;channels=pigeon" << false;
    QTest::newRow("unknown unit") << "if=gust-above;unit=furlongs" << false;
    QTest::newRow("junk") << "\x01;;==;" << false;
    // The window must be between 1 and 1440 minutes, so 0 and 1441 are both refused.
    QTest::newRow("data quality over no minutes") << "if=data-quality;value=5;window=0" << false;
    QTest::newRow("data quality over more than a day")
        << "if=data-quality;value=5;window=1441" << false;
    QTest::newRow("data quality suspect for negative minutes")
        << "if=data-quality;value=5;suspect=-1" << false;
}

void TestAlertEngine::ruleText() {
    QFETCH(QString, line);
    QFETCH(bool, valid);
    QString error;
    const auto rule = AlertRule::FromText(line, &error);
    QCOMPARE(rule.has_value(), valid);
    // A refused line must always say why.
    if (!valid) {
        QVERIFY(!error.isEmpty());
        return;
    }
    // What is written reads back the same, and a name keeps its semicolon.
    const auto again = AlertRule::FromText(rule->ToText());
    QVERIFY(again);
    QCOMPARE(again->ToText(), rule->ToText());
    QCOMPARE(again->name, QStringLiteral("Onshore; go"));
    QCOMPARE(again->channels, unsigned(Desktop | Ntfy | Email));
    // A list of rules with a bad line keeps the good ones and says which line it skipped.
    QStringList errors;
    const auto rules = RulesFromText(rule->ToText() + "\nif=rain\n" + rule->ToText(), &errors);
    QCOMPARE(rules.size(), 2);
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors.at(0).contains(QStringLiteral("2")));
}

void TestAlertEngine::sayWhatHappened() {
    AlertEngine engine;
    // The rule is in knots while the station reports m/s, so the engine converts before comparing
    // and wording.
    engine.SetRules({*AlertRule::FromText("if=gust-above;value=20;unit=Knots")});
    AlertInputs in = Quiet(0);
    in.unit = QStringLiteral("M/S");
    // 12 m/s is 23.3 kn, which is at or above 20 and so raises on the first Evaluate.
    in.figures.gust = 12.0; // m/s: 23.3 kn
    in.figures.mean10 = 8.0;
    in.figures.direction = 250;
    const auto raised = engine.Evaluate(in);
    QCOMPARE(raised.size(), 1);
    QCOMPARE(raised.at(0).title, QStringLiteral("3-s gust at or above 20 kn"));
    QVERIFY2(raised.at(0).text.contains(QStringLiteral("3-s gust 23.3 kn")),
             qPrintable(raised.at(0).text));
    // 8 m/s shown as 15.6 kn, meaning the text uses the rule's unit, not the input unit.
    QVERIFY(raised.at(0).text.contains(QStringLiteral("10-min mean 15.6 kn")));
    QVERIFY(raised.at(0).text.contains(QStringLiteral("WSW (250°)")));
    // The message time is now (kStart) shown in local time as HH:mm.
    QVERIFY(raised.at(0).text.contains(kStart.toLocalTime().toString(QStringLiteral("HH:mm"))));
    // 5 m/s is about 9.7 kn, under 20, so the next Evaluate reports the all clear.
    in.figures.gust = 5.0;
    const auto cleared = engine.Evaluate(in);
    QCOMPARE(cleared.size(), 1);
    QVERIFY(cleared.at(0).text.startsWith(QStringLiteral("All clear: 3-s gust at or above 20 kn")));
}

void TestAlertEngine::gate_data() {
    QTest::addColumn<int>("rateSeconds");
    QTest::addColumn<QList<int>>("offers"); // seconds at which a message is offered
    QTest::addColumn<QList<int>>("sent");   // seconds at which one goes out (offer or Due)
    QTest::addColumn<int>("lastHeldBack");
    // Offers every 10 s from 0 to 490. The first goes at once, and the 600 s limit holds the rest
    // until 600, when only the newest goes; 48 of the 50 were replaced unsent.
    QTest::newRow("a gusty afternoon is two messages, not fifty") << 600 << [] {
        QList<int> l;
        for (int i = 0; i < 50; ++i)
            l << i * 10;
        return l;
    }() << QList<int>{0, 600} << 48;
    // The offer at 30 waits for 600, and nothing was replaced, so heldBack is 0.
    QTest::newRow("the last word comes after the wait")
        << 600 << QList<int>{0, 30} << QList<int>{0, 600} << 0;
    QTest::newRow("spaced messages all go at once")
        << 60 << QList<int>{0, 100, 200} << QList<int>{0, 100, 200} << 0;
    // A rate of 0 turns the limit off, so every offer goes at once.
    QTest::newRow("no limit") << 0 << QList<int>{0, 1, 2} << QList<int>{0, 1, 2} << 0;
}

void TestAlertEngine::gate() {
    QFETCH(int, rateSeconds);
    QFETCH(QList<int>, offers);
    QFETCH(QList<int>, sent);
    QFETCH(int, lastHeldBack);
    AlertGate gate;
    AlertGate::Policy policy;
    policy.rateSeconds = rateSeconds;
    gate.SetPolicy(policy);
    QList<int> got;
    // Stays -1 unless something is sent, so a silent gate cannot pass by accident.
    int heldBack = -1;
    // Every second is stepped, both for offers and for Due, long enough to reach the release at
    // 600 and beyond.
    for (int second = 0; second <= 1200; ++second) {
        if (offers.contains(second)) {
            AlertMessage m;
            m.text = QStringLiteral("at %1").arg(second);
            // Offer returns the message when it may go now, or nothing when it is held.
            if (const auto now = gate.Offer(Ntfy, m, kStart.addSecs(second))) {
                got << second;
                heldBack = now->heldBack;
            }
        }
        for (const auto& due : gate.Due(kStart.addSecs(second))) {
            QCOMPARE(due.first, Ntfy);
            got << second;
            heldBack = due.second.heldBack;
            // The newest message is the one that goes.
            QCOMPARE(due.second.text.section(QLatin1Char(' '), 0, 1),
                     QStringLiteral("at %1").arg(offers.last()));
        }
    }
    QCOMPARE(got, sent);
    QCOMPARE(heldBack, lastHeldBack);
    // The desktop channel has its own limit.
    QVERIFY(gate.Offer(Desktop, AlertMessage{}, kStart.addSecs(1201)));
}

void TestAlertEngine::quietHours_data() {
    QTest::addColumn<QTime>("from");
    QTest::addColumn<QTime>("to");
    QTest::addColumn<QTime>("at");
    QTest::addColumn<bool>("quiet");
    const QTime ten(22, 0), seven(7, 0);
    QTest::newRow("night: before midnight") << ten << seven << QTime(23, 30) << true;
    QTest::newRow("night: after midnight") << ten << seven << QTime(3, 0) << true;
    // The end time is outside the quiet span while the start is inside, so 07:00 is already
    // allowed.
    QTest::newRow("night: the end is not quiet") << ten << seven << QTime(7, 0) << false;
    QTest::newRow("night: afternoon") << ten << seven << QTime(15, 0) << false;
    QTest::newRow("siesta") << QTime(13, 0) << QTime(15, 0) << QTime(14, 0) << true;
    QTest::newRow("siesta: morning") << QTime(13, 0) << QTime(15, 0) << QTime(9, 0) << false;
    // Equal start and end make an empty span, not a full day.
    QTest::newRow("equal times: never quiet") << ten << ten << QTime(22, 0) << false;
}

void TestAlertEngine::quietHours() {
    QFETCH(QTime, from);
    QFETCH(QTime, to);
    QFETCH(QTime, at);
    QFETCH(bool, quiet);
    QCOMPARE(AlertGate::InQuietHours(at, from, to), quiet);

    // Through the gate: held in quiet hours, the newest sent when they end.
    AlertGate gate;
    AlertGate::Policy policy;
    policy.quietFrom = from;
    policy.quietTo = to;
    gate.SetPolicy(policy);
    // Quiet hours are local clock times, while the gate is handed UTC instants.
    const QDateTime when(QDate(2026, 6, 1), at, Qt::LocalTime);
    const auto now = gate.Offer(Email, AlertMessage{}, when.toUTC());
    QCOMPARE(!now.has_value(), quiet);
    if (quiet) {
        // A minute later the message must still be held, unless that minute already falls outside
        // quiet hours.
        QVERIFY(gate.Due(when.toUTC().addSecs(60)).isEmpty() ||
                !AlertGate::InQuietHours(at.addSecs(60), from, to));
        // For a span across midnight offered at 23:30, the end is 07:00 the next day. Offered at
        // 03:00, the same day's 07:00 is still ahead.
        QDateTime end(when.date(), to, Qt::LocalTime);
        if (end < when)
            end = end.addDays(1);
        // Exactly the held message comes out when the quiet hours end.
        QCOMPARE(gate.Due(end.toUTC()).size(), 1);
    }
}

// A message the channel failed to deliver is offered again after the back-off (2 s, then 4 s;
// no jitter here), until delivered or replaced by a newer one; failures do not count for the
// rate limit, a delivery does.
void TestAlertEngine::retries_data() {
    QTest::addColumn<QStringList>("script"); // "<second> offer|fail|ok"
    QTest::addColumn<QList<int>>("sent");    // seconds at which a message was handed over
    QTest::addColumn<QString>("lastText");   // the last message handed over
    // Fail at 0 sets a retry at 2, and fail at 2 sets one at 4 s later, at 6, where it goes and is
    // acknowledged.
    QTest::newRow("refused twice, then delivered, never again")
        << QStringList{"0 offer a", "0 fail", "2 fail", "6 ok"} << QList<int>{0, 2, 6} << "a";
    // b, offered at 1 while a waits for its retry, takes a's place and goes at a's retry time of
    // 2.
    QTest::newRow("a newer message replaces the failed one")
        << QStringList{"0 offer a", "0 fail", "1 offer b", "2 ok"} << QList<int>{0, 2} << "b";
    // The delivery at 0 starts the 600 s limit, so b, offered at 5, waits until 600.
    QTest::newRow("after a delivery the rate limit holds the next")
        << QStringList{"0 offer a", "0 ok", "5 offer b", "600 ok"} << QList<int>{0, 600} << "b";
}

void TestAlertEngine::retries() {
    QFETCH(QStringList, script);
    QFETCH(QList<int>, sent);
    QFETCH(QString, lastText);
    // The function gives the jitter added to each back-off; returning 0 keeps retries at exactly 2
    // s and 4 s.
    AlertGate gate([](qint64) { return qint64(0); });
    AlertGate::Policy policy;
    policy.rateSeconds = 600;
    gate.SetPolicy(policy);
    QList<int> got;
    QString last;
    for (int second = 0; second <= 1300; ++second) {
        const QDateTime now = kStart.addSecs(second);
        // Due runs before the script steps of the same second, so a retry due at 6 is handed over
        // before the "6 ok" answers it.
        for (const auto& due : gate.Due(now)) {
            got << second;
            // Only the leading character is kept, and it is compared with the one-letter message
            // offered.
            last = due.second.text.left(1);
        }
        for (const QString& step : script) {
            if (step.section(' ', 0, 0).toInt() != second)
                continue;
            const QString what = step.section(' ', 1, 1);
            if (what == QLatin1String("offer")) {
                AlertMessage m;
                m.text = step.section(' ', 2, 2);
                if (const auto out = gate.Offer(Ntfy, m, now)) {
                    got << second;
                    last = out->text.left(1);
                }
            } else {
                gate.Answered(Ntfy, what == QLatin1String("ok"), now);
            }
        }
    }
    QCOMPARE(got, sent);
    QCOMPARE(last, lastText);
    // Nothing may stay held after the run, whether the message was delivered or replaced.
    QCOMPARE(gate.Held(Ntfy), 0);
}

// Each rule has a stable id: kept through the text, made from the line when missing (the same
// at every reading), never shared by two rules, so two titles that read alike stay two.
void TestAlertEngine::ruleIds() {
    // The first two names differ only in "!" and "?", so their titles read alike. The last two
    // lines carry the same given id.
    const QString text = QStringLiteral("if=gust-above;value=20;name=Gust%20alert!\n"
                                        "if=gust-above;value=20;name=Gust%20alert%3F\n"
                                        "if=board-lost;id=00c0ffee\n"
                                        "if=board-lost;id=00c0ffee");
    const QList<AlertRule> rules = RulesFromText(text);
    QCOMPARE(rules.size(), 4);
    QSet<QString> ids;
    for (const AlertRule& rule : rules) {
        QVERIFY(!rule.id.isEmpty());
        ids.insert(rule.id);
    }
    // Four distinct ids means the repeated given id is not reused by the second rule.
    QCOMPARE(ids.size(), 4);
    // The first holder of a given id keeps it as written.
    QCOMPARE(rules.at(2).id, QStringLiteral("00c0ffee"));
    // Ids made from a line come out the same on a fresh parse, so they do not depend on the run.
    QCOMPARE(RulesFromText(text).at(0).id, rules.at(0).id); // the same at every reading
    // Writing the rules out and reading them back gives equal rules, ids included.
    QCOMPARE(RulesFromText(RulesToText(rules)), rules);     // and kept once written
    // New ids are 8 characters, and two calls in a row differ.
    QCOMPARE(AlertRule::NewId().size(), 8);
    QVERIFY(AlertRule::NewId() != AlertRule::NewId());
}

// The data-quality condition: a share of failed seconds over its window, or a suspect episode of
// its length; the wind around it is plain 5 m/s.
void TestAlertEngine::dataQuality_data() {
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("slack"); // seconds each event may be off (minute-wide windows)
    // value is a percentage of failed seconds in the window (minutes), and suspect=0 turns off the
    // episode part.
    const QString share = QStringLiteral("if=data-quality;value=5;window=10;suspect=0");
    // With value 100 the share part cannot raise, so only a 30-min suspect episode can.
    const QString episode = QStringLiteral("if=data-quality;value=100;window=10;suspect=30");
    // One failed second out of ten minutes is about 0.17 %, far under 5 %.
    QTest::newRow("one spike in ten minutes stays quiet")
        << share << "p600 f1 p600" << QStringList{} << 0;
    // After 30 of the 60 failed seconds the share passes 5 % of 600, near 630. The clear waits for
    // them to drop out of the window; the 35 s slack covers minute-wide buckets.
    QTest::newRow("failed share above 5 % raises, clears once out of the window")
        << share << "p600 f60 p1200" << QStringList{"raised@630", "cleared@1200"} << 35;
    QTest::newRow("every second failed raises at once, ten minutes after clears")
        << share << "f600 p1200" << QStringList{"raised@29", "cleared@1140"} << 35;
    // With a share of 0, the first failed second, at 600, raises at once.
    QTest::newRow("any failed second with a share of 0")
        << "if=data-quality;value=0;window=60"
        << "p600 f1 p60" << QStringList{"raised@600"} << 0;
    // Suspect from 60, the 1800th suspect second is 1859; the passing second at 2460 clears.
    QTest::newRow("suspect for 30 minutes raises, a passing second clears")
        << episode << "p60 s2400 p60" << QStringList{"raised@1859", "cleared@2460"} << 1;
    // 1200 suspect seconds is 20 minutes, short of 30.
    QTest::newRow("suspect for 20 minutes stays quiet")
        << episode << "p60 s1200 p600" << QStringList{} << 0;
    // The episode counts from 0 through the two failed seconds, so it raises at 1799. The first
    // passing second, at 1902, clears.
    QTest::newRow("a spike inside an episode does not end it")
        << episode << "s1000 f2 s900 p10" << QStringList{"raised@1799", "cleared@1902"} << 1;
    // The 600 empty seconds count toward the episode, as the raise at 1799 shows; the pass at 2500
    // clears.
    QTest::newRow("a silence does not end an episode")
        << episode << "s1000 -600 s900 p10" << QStringList{"raised@1799", "cleared@2500"} << 1;
    QTest::newRow("suspect part off: an episode never raises")
        << "if=data-quality;value=100;window=10;suspect=0"
        << "s4000" << QStringList{} << 0;
    // The 60 s hold pushes both edges of the 630 and 1200 row to 690 and 1260.
    QTest::newRow("held 60 s") << "if=data-quality;value=5;window=10;hold=60"
                               << "p600 f60 p1200" << QStringList{"raised@690", "cleared@1260"}
                               << 35;
}

void TestAlertEngine::dataQuality() {
    QFETCH(QString, rule);
    QFETCH(QString, script);
    QFETCH(QStringList, expected);
    QFETCH(int, slack);
    const QStringList got = RunQuality(rule, script);
    QVERIFY2(Matches(got, expected, slack), qPrintable(got.join(' ')));
    // The rule reads back as written, window and suspect minutes included.
    const auto parsed = AlertRule::FromText(rule);
    QVERIFY(parsed);
    // The written form must be a fixed point of FromText and ToText.
    QCOMPARE(AlertRule::FromText(parsed->ToText())->ToText(), parsed->ToText());
    QCOMPARE(parsed->condition, Condition::DataQuality);
}

void TestAlertEngine::dataQualitySays() {
    AlertEngine engine;
    engine.SetRules({*AlertRule::FromText("if=data-quality;value=5;window=10;suspect=30")});
    // The title joins both parts; the unit passed in has no effect on this wording.
    QCOMPARE(engine.Rules().first().Title(QStringLiteral("kn")),
             QStringLiteral("Data quality: over 5 % failed in 10 min or suspect for 30 min"));
    const QDateTime now = kStart.addSecs(120);
    // Every tenth second from 0 to 110 is failed, 12 of 120, which is 10 %, above 5 %.
    for (int second = 0; second < 120; ++second) {
        WindSecond s;
        s.t = kStart.toSecsSinceEpoch() + second;
        s.Add(5.0, 270);
        if (second % 10 == 0)
            s.qc.speed = wind::QcFlag::Fail;
        engine.TakeSecond(s);
    }
    // No figures or line time are set; only the quality history from TakeSecond drives this rule.
    AlertInputs in;
    in.now = now;
    in.connection = Connection::Live;
    const QList<AlertEvent> events = engine.Evaluate(in);
    QCOMPARE(events.size(), 1);
    QCOMPARE(events[0].unitLabel, QStringLiteral("%"));
    // value is the failed share, reported in %, and the event is marked as a health event.
    QCOMPARE(events[0].value, 10.0);
    QVERIFY2(events[0].text.contains(QStringLiteral("Failed seconds 10.0 % of the last 10 min")),
             qPrintable(events[0].text));
    QVERIFY(events[0].health);
}

void TestAlertEngine::goNoGoRules_data() {
    QTest::addColumn<QString>("rule");
    // One character a second: G the profile Spray says GO, S it says STOP; r the mean rose
    // 1 m/s over the trend window, R 3 m/s; p the direction shifted 20 degrees in a swing, P
    // persistently.
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("said"); // in the first event's text
    // output=spray watches the profile named "Spray", so the name is matched without regard to
    // case; its reason follows the name in the text.
    QTest::newRow("the profile named says STOP")
        << "if=profile-stop;output=spray;hold=0;channels=desktop"
        << "GGSSSGG" << QStringList{"raised@2", "cleared@5"}
        << "Spray: gust 11.2 mph above 10 mph at 14:02";
    // With no output named, any profile saying STOP raises.
    QTest::newRow("any profile says STOP")
        << "if=profile-stop;hold=0;channels=desktop"
        << "GSG" << QStringList{"raised@1", "cleared@2"} << "Go/no-go: a profile says STOP";
    QTest::newRow("a profile of another name is not watched")
        << "if=profile-stop;output=Crane;hold=0;channels=desktop"
        << "GSG" << QStringList{} << "";
    // 3 m/s rises past 2 at index 2. The threshold for clearing is 2 − 0.5 = 1.5, so the return to
    // 1 at index 5 clears.
    QTest::newRow("the mean rising by 2 m/s, back below 1.5")
        << "if=mean-rising;value=2;unit=M/S;hysteresis=0.5;hold=0;channels=desktop"
        << "rrRRRr" << QStringList{"raised@2", "cleared@5"}
        << "Mean change over the trend window 3.0 m/s";
    // The shift is always 20 degrees but counts only while persistent, from P at 1 until p at 4.
    QTest::newRow("a persistent shift of 15 degrees, not a swing")
        << "if=persistent-shift;value=15;hysteresis=5;hold=0;channels=desktop"
        << "pPPPp" << QStringList{"raised@1", "cleared@4"} << "Persistent direction shift 20°";
}

void TestAlertEngine::goNoGoRules() {
    QFETCH(QString, rule);
    QFETCH(QString, seconds);
    QFETCH(QStringList, expected);
    QFETCH(QString, said);
    AlertEngine engine;
    const auto parsed = AlertRule::FromText(rule);
    QVERIFY(parsed);
    engine.SetRules({*parsed});
    QStringList got;
    QString firstText;
    for (int i = 0; i < seconds.size(); ++i) {
        AlertInputs in = Quiet(i);
        const QChar c = seconds.at(i);
        AnnouncedProfile spray;
        spray.name = QStringLiteral("Spray");
        spray.level = c == QLatin1Char('S') ? QStringLiteral("STOP") : QStringLiteral("GO");
        spray.reason = QStringLiteral("gust 11.2 mph above 10 mph at 14:02");
        in.work.profiles << spray;
        in.work.trend.meanChange = c == QLatin1Char('R') ? 3.0 : 1.0;
        in.work.trend.directionShift = 20.0;
        in.work.trend.persistent = c == QLatin1Char('P');
        for (const AlertEvent& e : engine.Evaluate(in)) {
            got << QStringLiteral("%1@%2").arg(e.raised ? "raised" : "cleared").arg(i);
            // Only the first event's text is kept, and it is checked against said.
            if (firstText.isEmpty())
                firstText = e.text;
        }
    }
    QCOMPARE(got, expected);
    QVERIFY2(firstText.contains(said), qPrintable(firstText));
}

// Expands to a main that runs the suite under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestAlertEngine)
#include "tst_alertengine.moc"
