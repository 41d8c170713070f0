// SPDX-License-Identifier: GPL-3.0-or-later
// The machine's serial port list: a port keeps its index for the whole run, so the index that
// start-up found for a name opens that same port later, whatever is plugged in or out meanwhile.
#include "platform/SerialPorts.h"

#include <QtTest>

class TstSerialPorts : public QObject {
    Q_OBJECT
    QByteArray pSavedExtra;

private slots:
    void init() { pSavedExtra = qgetenv("VENTARO_EXTRA_PORTS"); }
    void cleanup() { qputenv("VENTARO_EXTRA_PORTS", pSavedExtra); }

    void indexesStayForTheRun_data() {
        // The extra device paths present at each enumeration, and the list the last one gives
        // after the system's own ports.
        QTest::addColumn<QList<QStringList>>("present");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("unchanged ports keep their order")
            << QList<QStringList>{{"/dev/a", "/dev/b", "/dev/c"}, {"/dev/a", "/dev/b", "/dev/c"}}
            << QStringList{"/dev/a", "/dev/b", "/dev/c"};
        QTest::newRow("an unplugged port keeps its place")
            << QList<QStringList>{{"/dev/a", "/dev/b", "/dev/c"}, {"/dev/a", "/dev/c"}}
            << QStringList{"/dev/a", "/dev/b", "/dev/c"};
        QTest::newRow("a port plugged in later comes last")
            << QList<QStringList>{{"/dev/a", "/dev/b"}, {"/dev/c", "/dev/a", "/dev/b"}}
            << QStringList{"/dev/a", "/dev/b", "/dev/c"};
        QTest::newRow("a port that comes back keeps its first place")
            << QList<QStringList>{{"/dev/a", "/dev/b"}, {"/dev/b"}, {"/dev/b", "/dev/a"}}
            << QStringList{"/dev/a", "/dev/b"};
        QTest::newRow("no extra ports") << QList<QStringList>{{}, {}} << QStringList();
    }
    void indexesStayForTheRun() {
        QFETCH(QList<QStringList>, present);
        QFETCH(QStringList, listed);
        platform::SystemSerialPorts ports;
        QStringList previous;
        QStringList names;
        for (const QStringList& extra : present) {
            qputenv("VENTARO_EXTRA_PORTS", extra.join(QLatin1Char(':')).toUtf8());
            names = ports.Names();
            // Every name listed before is still listed at the same index.
            QCOMPARE(names.mid(0, previous.size()), previous);
            previous = names;
        }
        QVERIFY(names.size() >= listed.size());
        QCOMPARE(names.mid(names.size() - listed.size()), listed);
    }

    void presentMeansThereNow() {
        // A port that has gone keeps its place in the list but is no longer present.
        platform::SystemSerialPorts ports;
        qputenv("VENTARO_EXTRA_PORTS", "/dev/ventaro-a:/dev/ventaro-b");
        QVERIFY(ports.Names().contains(QStringLiteral("/dev/ventaro-b")));
        QVERIFY(ports.Present(QStringLiteral("/dev/ventaro-b")));
        QVERIFY(ports.Present(QStringLiteral("/DEV/VENTARO-B")));
        qputenv("VENTARO_EXTRA_PORTS", "/dev/ventaro-a");
        QVERIFY(ports.Names().contains(QStringLiteral("/dev/ventaro-b")));
        QVERIFY(!ports.Present(QStringLiteral("/dev/ventaro-b")));
        QVERIFY(ports.Present(QStringLiteral("/dev/ventaro-a")));
    }
};

QTEST_GUILESS_MAIN(TstSerialPorts)
#include "tst_serialports.moc"
