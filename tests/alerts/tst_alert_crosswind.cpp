// SPDX-License-Identifier: GPL-3.0-or-later
// The crosswind alert over synthetic wind: the runway's ends worked out from the aviation wind
// group each second, the rule raised by the mean's or the gust's crosswind on the runway it
// names (or any), and cleared when the wind turns along it; the rule's line keeps its runway.
#include "alerts/AlertEngine.h"
#include "alerts/AlertRule.h"
#include "wind/MetarWind.h"
#include "wind/Runways.h"

#include <QtTest>

using namespace alerts;

namespace {

const QDateTime kStart(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
constexpr double kKnot = 1852.0 / 3600.0;

// A stretch of wind: seconds, speed in knots, direction; a 3-s gust of `gustKt` at its middle.
struct Stretch {
    int seconds;
    double knots;
    int direction;
    double gustKt = 0;
};

// The events as "raised@62 cleared@662" (seconds from the start).
QStringList Run(const QString& ruleText, const QList<Stretch>& wind) {
    AlertEngine engine;
    const auto rule = AlertRule::FromText(ruleText);
    if (!rule)
        return {QStringLiteral("bad rule")};
    engine.SetRules({*rule});
    const QList<wind::Runway> runways =
        wind::RunwaysFromText(QStringLiteral("09/27 090; 18/36 180"), wind::GroupUnit::Knots);
    wind::MetarWind metar;
    QStringList events;
    int second = 0;
    for (const Stretch& s : wind) {
        for (int i = 0; i < s.seconds; ++i, ++second) {
            const bool gust = s.gustKt > 0 && i >= s.seconds / 2 && i < s.seconds / 2 + 3;
            WindSecond w;
            w.t = kStart.toSecsSinceEpoch() + second;
            w.Add((gust ? s.gustKt : s.knots) * kKnot, s.direction);
            metar.Add(w);
            AlertInputs in;
            in.now = kStart.addSecs(second);
            in.unit = QStringLiteral("M/S");
            in.runways = wind::RunwayWinds(
                runways, metar.Group(w.t, wind::GroupForm::Local, wind::GroupUnit::Knots), 0.0);
            for (const AlertEvent& e : engine.Evaluate(in))
                events << QStringLiteral("%1@%2").arg(e.raised ? "raised" : "cleared").arg(second);
        }
    }
    return events;
}

} // namespace

class tst_AlertCrosswind : public QObject {
    Q_OBJECT
private slots:
    void raisedAndCleared_data() {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QList<Stretch>>("wind");
        QTest::addColumn<QStringList>("events");
        const QString base = QStringLiteral("if=crosswind;value=10;unit=Knots;hysteresis=1;");
        // Until three quarters of the two minutes are in, the local group (and so the
        // crosswind) is missing: nothing before second 89.
        QTest::newRow("across the named runway, then along it")
            << base + "runway=09/27" << QList<Stretch>{{600, 12, 360}, {600, 12, 90}}
            << QStringList{"raised@89", "cleared@656"};
        QTest::newRow("one end named")
            << base + "runway=27" << QList<Stretch>{{600, 12, 360}} << QStringList{"raised@89"};
        QTest::newRow("along the other runway: quiet")
            << base + "runway=18/36" << QList<Stretch>{{600, 12, 360}} << QStringList{};
        QTest::newRow("the gust's crosswind alone")
            << base + "runway=09/27" << QList<Stretch>{{600, 8, 360, 14}}
            << QStringList{"raised@300"};
        QTest::newRow("under the limit: quiet")
            << base + "runway=09/27" << QList<Stretch>{{600, 9, 360}} << QStringList{};
        QTest::newRow("any runway: the worst")
            << base << QList<Stretch>{{600, 15, 45}} << QStringList{"raised@89"};
    }
    void raisedAndCleared() {
        QFETCH(QString, rule);
        QFETCH(QList<Stretch>, wind);
        QFETCH(QStringList, events);
        const QStringList got = Run(rule, wind);
        QVERIFY2(got.size() == events.size(), qPrintable(got.join(' ')));
        for (int i = 0; i < got.size(); ++i) {
            const QStringList g = got[i].split('@');
            const QStringList e = events[i].split('@');
            QCOMPARE(g[0], e[0]);
            // Clearing: once the 2-minute mean has turned far enough along the runway.
            QVERIFY2(qAbs(g[1].toInt() - e[1].toInt()) <= 2, qPrintable(got.join(' ')));
        }
    }

    void ruleLineKeepsItsRunway() {
        const auto rule = AlertRule::FromText(
            QStringLiteral("if=crosswind;value=15;unit=Knots;runway=09l%2F27r;id=ab12"));
        QVERIFY(rule);
        QCOMPARE(rule->condition, Condition::Crosswind);
        QCOMPARE(rule->runway, QStringLiteral("09L/27R"));
        QCOMPARE(rule->Title(QStringLiteral("kn")),
                 QStringLiteral("Crosswind on runway 09L/27R at or above 15 kn"));
        const auto again = AlertRule::FromText(rule->ToText());
        QVERIFY(again);
        QCOMPARE(again->runway, rule->runway);
        QCOMPARE(*again, *rule);
        QCOMPARE(AlertRule::FromText(QStringLiteral("if=crosswind;value=15"))->Title("kn"),
                 QStringLiteral("Crosswind on any runway at or above 15 kn"));
    }
};

QTEST_GUILESS_MAIN(tst_AlertCrosswind)
#include "tst_alert_crosswind.moc"
