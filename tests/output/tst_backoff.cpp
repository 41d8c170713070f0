// SPDX-License-Identifier: GPL-3.0-or-later
// The shared delivery policy: doubling to a cap, jitter within its share, the peer's "too soon".
#include "output/Backoff.h"

#include <QtTest>

class tst_Backoff : public QObject {
    Q_OBJECT
private slots:
    void delays_data();
    void delays();
    void jitterStaysWithinItsShare();
    void tooSoonWinsWhenLonger();
    void successStartsAgain();
    void longStreakStaysAtTheCap();
};

void tst_Backoff::delays_data() {
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("cap");
    QTest::addColumn<int>("streak");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("no failure, no wait") << 1000LL << 60000LL << 0 << 0LL;
    QTest::newRow("first failure waits the first delay") << 1000LL << 60000LL << 1 << 1000LL;
    QTest::newRow("third failure doubled twice") << 1000LL << 60000LL << 3 << 4000LL;
    QTest::newRow("doubling stops at the cap") << 1000LL << 60000LL << 7 << 60000LL;
    QTest::newRow("cap below first delay raised to it") << 5000LL << 10LL << 2 << 5000LL;
}

void tst_Backoff::delays() {
    QFETCH(qint64, first);
    QFETCH(qint64, cap);
    QFETCH(int, streak);
    QFETCH(qint64, expected);
    Backoff backoff({first, cap, 0.0});
    qint64 last = 0;
    for (int i = 0; i < streak; ++i)
        last = backoff.Failed();
    QCOMPARE(last, expected);
    QCOMPARE(backoff.Streak(), streak);
}

void tst_Backoff::jitterStaysWithinItsShare() {
    qint64 asked = -1;
    Backoff backoff({1000, 60000, 0.1}, [&](qint64 below) {
        asked = below;
        return below - 1;
    });
    QCOMPARE(backoff.Failed(), 1100LL);
    QCOMPARE(asked, 101LL);
}

void tst_Backoff::tooSoonWinsWhenLonger() {
    Backoff backoff({1000, 60000, 0.0});
    QCOMPARE(backoff.Failed(3600000), 3600000LL);
    QCOMPARE(backoff.Failed(10), 2000LL);
}

void tst_Backoff::successStartsAgain() {
    Backoff backoff({1000, 60000, 0.0});
    backoff.Failed();
    backoff.Failed();
    backoff.Succeeded();
    QCOMPARE(backoff.Streak(), 0);
    QCOMPARE(backoff.Failed(), 1000LL);
}

void tst_Backoff::longStreakStaysAtTheCap() {
    Backoff backoff({1000, 3600000, 0.0});
    qint64 last = 0;
    for (int i = 0; i < 5000; ++i)
        last = backoff.Failed();
    QCOMPARE(last, 3600000LL);
}

QTEST_GUILESS_MAIN(tst_Backoff)
#include "tst_backoff.moc"
