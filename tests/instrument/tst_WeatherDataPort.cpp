// SPDX-License-Identifier: GPL-3.0-or-later
// The receiver's serial port: choosing and opening it, commands to the board, releasing it,
// the board being unplugged, and bytes that never end a line.
#include "ReceiverRig.h"

#include <QSignalSpy>
#include <QTest>

class tst_WeatherDataPort : public QObject {
    Q_OBJECT
private slots:
    void opensPortChosenByIndex_data();
    void opensPortChosenByIndex();
    void lineSettings();
    void commandsReachBoard();
    void releasedReceiverFreesPort();
    void unplugClosesPortOnce();
    void waitingBytesStayBounded_data();
    void waitingBytesStayBounded();
    void smallPiecesWithoutLineEndsLeaveNothingInThePortBuffer();
};

void tst_WeatherDataPort::opensPortChosenByIndex_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("opens");
    QTest::newRow("index of the board") << 1 << true;
    QTest::newRow("index of a missing device") << 0 << false;
    QTest::newRow("index past the list") << 2 << false;
    QTest::newRow("no port chosen") << -1 << false;
}

void tst_WeatherDataPort::opensPortChosenByIndex() {
    QFETCH(int, index);
    QFETCH(bool, opens);
    PtyBoard board;
    QVERIFY(board.isOpen());
    FixedSerialPorts ports({QStringLiteral("/dev/ventaro-no-such-device"), board.slavePath()});
    platform::ScopedSerialPorts scoped(&ports);

    WeatherData receiver(index, QStringLiteral(","), 4);
    QCOMPARE(receiver.isOpen(), false); // the constructor never opens
    QCOMPARE(receiver.Open(), opens);
    QCOMPARE(receiver.isOpen(), opens);
    if (opens) {
        board.write("1200,512,110,1954\r\n");
        QTRY_COMPARE(receiver.RawMessage(), QStringLiteral("1200,512,110,1954\r\n"));
    }
}

void tst_WeatherDataPort::lineSettings() {
    ReceiverRig rig;
    QVERIFY(rig.open()); // a pseudo-terminal has no DTR line: not a reason to refuse it
    QCOMPARE(rig.receiver->openMode(), QIODevice::ReadWrite);
    QCOMPARE(rig.receiver->baudRate(), 57600);
    QCOMPARE(rig.receiver->dataBits(), QSerialPort::Data8);
    QCOMPARE(rig.receiver->parity(), QSerialPort::NoParity);
    QCOMPARE(rig.receiver->stopBits(), QSerialPort::OneStop);
    QCOMPARE(rig.receiver->flowControl(), QSerialPort::NoFlowControl);
}

void tst_WeatherDataPort::commandsReachBoard() {
    ReceiverRig rig;
    QVERIFY(!rig.receiver->WriteCommand(QStringLiteral("A"))); // not open yet
    QVERIFY(rig.open());
    QVERIFY(rig.receiver->WriteCommand(QStringLiteral("A")));
    QVERIFY(rig.receiver->WriteCommand(QStringLiteral("F")));
    QVERIFY(rig.board.waitForReceived("AF"));
    QCOMPARE(rig.board.received(), QByteArray("AF")); // no line endings

    rig.receiver->Close();
    QVERIFY(!rig.receiver->WriteCommand(QStringLiteral("A")));
}

void tst_WeatherDataPort::releasedReceiverFreesPort() {
    ReceiverRig rig;
    QVERIFY(rig.open());
    auto second = std::make_unique<WeatherData>(0, QStringLiteral(","), 4);
    QVERIFY(!second->Open()); // the port is in use

    rig.receiver.reset(); // released without closing first
    QVERIFY(second->Open());
    RecordingObserver observer(second.get());
    second->addObserver(&observer);
    rig.board.write("1200,512,110,1954\r\n");
    QTRY_COMPARE(observer.seen.size(), 1);
}

void tst_WeatherDataPort::unplugClosesPortOnce() {
    ReceiverRig rig;
    QVERIFY(rig.open());
    QSignalSpy lost(rig.receiver.get(), &WeatherData::deviceLost);
    QSignalSpy errors(rig.receiver.get(), &QSerialPort::errorOccurred);
    QVERIFY(lost.isValid() && errors.isValid());
    rig.board.write("1200,512,110,1954\r\n");
    QTRY_COMPARE(rig.observer.seen.size(), 1);

    rig.board.closeMaster();
    QTRY_COMPARE(lost.count(), 1);
    QVERIFY(!rig.receiver->isOpen());
    // Qt reports the vanished device on every pass of the event loop while the port is open;
    // the receiver closes it on the first report, so only a few ever arrive.
    const qsizetype reports = errors.count();
    qInfo() << reports << "error reports";
    QVERIFY2(reports < 20, qPrintable(QString::number(reports) + " error reports"));

    // Nothing more arrives once it is closed.
    QTest::qWait(100);
    QCOMPARE(lost.count(), 1);
    QCOMPARE(errors.count(), reports);
    QVERIFY(!rig.receiver->WriteCommand(QStringLiteral("A")));
    QCOMPARE(rig.observer.seen.size(), 1);
}

void tst_WeatherDataPort::waitingBytesStayBounded_data() {
    const QByteArray endless(4 * WeatherData::MaxWaitingBytes, 'x');
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("then");
    QTest::addColumn<QStringList>("delivered"); // field 0 of each accepted line
    QTest::addColumn<int>("bad");
    QTest::newRow("100 KB without a line end, then a line end and a line")
        << QByteArray(100 * 1000, 'x') << QByteArray("\r\n1200,512,110,1954\r\n")
        << QStringList{"1200"} << 0;
    QTest::newRow("4 times the cap without a line end, then a line end and a line")
        << endless << QByteArray("\r\n1200,512,110,1954\r\n") << QStringList{"1200"} << 0;
    // The kept bytes and the line after them form one line; its first field reads as 0.
    QTest::newRow("4 times the cap without a line end, then lines: the first is spoilt")
        << endless << QByteArray("1200,512,110,1954\r\n1300,500,110,2042\r\n")
        << QStringList{"1300"} << 1;
    QTest::newRow("lines ahead of an endless tail are still delivered")
        << QByteArray("1200,512,110,1954\r\n1300,500,110,2042\r\n") + endless << QByteArray()
        << QStringList{"1200", "1300"} << 0;
}

void tst_WeatherDataPort::waitingBytesStayBounded() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, then);
    QFETCH(QStringList, delivered);
    QFETCH(int, bad);

    ReceiverRig rig;
    QVERIFY(rig.open());
    qint64 mostWaiting = 0;
    connect(rig.receiver.get(), &QSerialPort::readyRead, this,
            [&] { mostWaiting = qMax(mostWaiting, rig.receiver->bytesAvailable()); });

    rig.board.write(bytes);
    QVERIFY(rig.board.waitForWritten()); // the receiver has read nearly all of it
    QTRY_VERIFY(rig.receiver->bytesAvailable() <= WeatherData::MaxWaitingBytes);
    QVERIFY2(mostWaiting <= 2 * WeatherData::MaxWaitingBytes,
             qPrintable(QString::number(mostWaiting) + " bytes waiting at most"));

    rig.board.write(then);
    QTRY_COMPARE(rig.observer.seen.size(), delivered.size());
    QStringList first;
    for (const QStringList& fields : std::as_const(rig.observer.seen))
        first << fields.value(0);
    QCOMPARE(first, delivered);
    QTRY_COMPARE(rig.receiver->GetBadMessageCount(), bad);
    QVERIFY(rig.receiver->RawMessage().size() <= WeatherData::MaxWaitingBytes + 64);
}

void tst_WeatherDataPort::smallPiecesWithoutLineEndsLeaveNothingInThePortBuffer() {
    // QSerialPort keeps every read in a 32 KB block of its own: bytes left waiting there in
    // small pieces would cost a block per piece. The receiver takes them as they come.
    ReceiverRig rig;
    QVERIFY(rig.open());
    const QByteArray piece("1200,");
    for (int i = 1; i <= 400; ++i) {
        rig.board.write(piece);
        QVERIFY(
            QTest::qWaitFor([&] { return rig.receiver->bytesAvailable() == i * piece.size(); }));
        QCOMPARE(rig.receiver->QSerialPort::bytesAvailable(), qint64(0));
    }
    QVERIFY(rig.observer.seen.isEmpty());

    // The kept bytes and what ends them form one line of many fields: ignored, uncounted.
    rig.board.write("\r\n1200,512,110,1954\r\n");
    QTRY_COMPARE(rig.observer.seen.size(), 1);
    QCOMPARE(rig.receiver->GetBadMessageCount(), 0);
    QCOMPARE(rig.receiver->bytesAvailable(), qint64(0));
}

QTEST_GUILESS_MAIN(tst_WeatherDataPort)
#include "tst_WeatherDataPort.moc"
