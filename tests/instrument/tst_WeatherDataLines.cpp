// SPDX-License-Identifier: GPL-3.0-or-later
// Framing, validation and delivery of instrument lines, through the real receiver reading a
// pseudo-terminal board.
#include "ReceiverRig.h"

#include <QSignalSpy>
#include <QTest>

namespace {

QStringList Fields(const char* a, const char* b, const char* c, const char* d) {
    return {QString::fromLatin1(a), QString::fromLatin1(b), QString::fromLatin1(c),
            QString::fromLatin1(d)};
}

// The texts a signal spy saw as first arguments: what the receiver says to the user.
QStringList Texts(const QSignalSpy& spy) {
    QStringList texts;
    for (const QList<QVariant>& arguments : spy)
        texts << arguments.value(0).toString();
    return texts;
}

QStringList FirstFields(const QList<QStringList>& seen) {
    QStringList first;
    for (const QStringList& fields : seen)
        first << fields.value(0);
    return first;
}

} // namespace

class tst_WeatherDataLines : public QObject {
    Q_OBJECT
private slots:
    void nothingBeforeData();
    void partialLineWaitsForItsEnd();
    void twoLinesInOneBatchInOrder();
    void completeLinesGoAheadOfAnUnfinishedOne();
    void linesWrittenInPiecesArriveAsTheyEnd_data();
    void linesWrittenInPiecesArriveAsTheyEnd();
    void validation_data();
    void validation();
    void firmwareTakenFromFirstGoodLineOnly();
    void fieldOutsideLineReportsWrongBoard_data();
    void fieldOutsideLineReportsWrongBoard();
    void observerRegistration();
    void observerRemovedDuringNotificationIsSkipped();
    void observerReleasingReceiverStopsDelivery();
    void observerClosingReceiverStopsDelivery();
    void eventLoopInsideUpdateKeepsLineOrder();
};

void tst_WeatherDataLines::nothingBeforeData() {
    ReceiverRig rig;
    QVERIFY(rig.open());
    QSignalSpy quit(rig.receiver.get(), &WeatherData::wrongBoard);
    QCOMPARE(rig.receiver->RawMessage(), QString());
    QCOMPARE(rig.receiver->GetFirmwareVersion(), QString());
    QCOMPARE(rig.receiver->GetBadMessageCount(), 0);

    QCOMPARE(rig.receiver->getMessage(0), QStringLiteral("-2"));
    QCOMPARE(Texts(quit),
             QStringList{"No messages available, this must not be a VentaroMulti Board."});
    QCOMPARE(quit.count(), 1);
}

void tst_WeatherDataLines::partialLineWaitsForItsEnd() {
    ReceiverRig rig;
    QVERIFY(rig.open());
    rig.board.write("1200,512,110,19");
    QTRY_COMPARE(rig.receiver->bytesAvailable(), qint64(15));
    QVERIFY(rig.observer.seen.isEmpty());
    QCOMPARE(rig.receiver->RawMessage(), QString());

    rig.board.write("54\r\n");
    QTRY_COMPARE(rig.observer.seen.size(), 1);
    QCOMPARE(rig.observer.seen.at(0), Fields("1200", "512", "110", "1954"));
    QCOMPARE(rig.receiver->RawMessage(), QStringLiteral("1200,512,110,1954\r\n"));
    QCOMPARE(rig.receiver->GetBadMessageCount(), 0);
}

void tst_WeatherDataLines::twoLinesInOneBatchInOrder() {
    ReceiverRig rig;
    QVERIFY(rig.open());
    QStringList fieldZeroDuringUpdate;
    rig.observer.onUpdate = [&] { fieldZeroDuringUpdate << rig.receiver->getMessage(0); };
    rig.board.write("1200,512,110,1954\r\n1300,500,110,2042\r\n");
    QTRY_COMPARE(rig.observer.seen.size(), 2);
    QCOMPARE(fieldZeroDuringUpdate, (QStringList{"1200", "1300"}));
    QCOMPARE(rig.observer.seen.at(1), Fields("1300", "500", "110", "2042"));
    QCOMPARE(rig.receiver->RawMessage(),
             QStringLiteral("1200,512,110,1954\r\n1300,500,110,2042\r\n"));
}

void tst_WeatherDataLines::completeLinesGoAheadOfAnUnfinishedOne() {
    ReceiverRig rig;
    QVERIFY(rig.open());
    rig.board.write("1200,512,110,1954\r\n1300,5");
    QTRY_COMPARE(rig.observer.seen.size(), 1);
    QCOMPARE(rig.observer.seen.at(0), Fields("1200", "512", "110", "1954"));
    QCOMPARE(rig.receiver->RawMessage(), QStringLiteral("1200,512,110,1954\r\n"));
    QTRY_COMPARE(rig.receiver->bytesAvailable(), qint64(6)); // the unfinished line waits

    rig.board.write("00,110,2042\r\n");
    QTRY_COMPARE(rig.observer.seen.size(), 2);
    QCOMPARE(FirstFields(rig.observer.seen), (QStringList{"1200", "1300"}));
    QCOMPARE(rig.receiver->RawMessage(), QStringLiteral("1300,500,110,2042\r\n"));
    QCOMPARE(rig.receiver->bytesAvailable(), qint64(0));
}

void tst_WeatherDataLines::linesWrittenInPiecesArriveAsTheyEnd_data() {
    // Each write ends `cut` bytes into a line (from its start; negative: from its end, so -1
    // falls between CR and LF), or, with `cut` 0, the writes are `piece` bytes long wherever
    // that falls.
    QTest::addColumn<int>("cut");
    QTest::addColumn<int>("piece");
    QTest::newRow("every write ends 1 byte into the next line") << 1 << 0;
    QTest::newRow("every write ends 5 bytes into the next line") << 5 << 0;
    QTest::newRow("every write ends inside the checksum") << -4 << 0;
    QTest::newRow("every write ends between CR and LF") << -1 << 0;
    QTest::newRow("writes of 7 bytes") << 0 << 7;
    QTest::newRow("writes of 50 bytes") << 0 << 50;
}

void tst_WeatherDataLines::linesWrittenInPiecesArriveAsTheyEnd() {
    QFETCH(int, cut);
    QFETCH(int, piece);

    // Good lines, with bad checksums and wrong field counts among them; what each one adds
    // to the accepted lines (its field 0) or to the bad count.
    QList<QByteArray> lines;
    QStringList acceptedFirst; // per line, empty when not accepted
    QList<bool> counted;       // per line, whether it is a bad checksum
    for (int i = 0; i < 40; ++i) {
        const int speed = 1000 + 37 * i;
        const bool badChecksum = i % 9 == 4;
        const bool wrongCount = i % 13 == 6;
        const int checksum = speed + 512 + 110 + 132 + (badChecksum ? 1 : 0);
        lines << (wrongCount
                      ? QByteArray::number(speed) + ",512,110"
                      : QByteArray::number(speed) + ",512,110," + QByteArray::number(checksum)) +
                     "\r\n";
        acceptedFirst << (badChecksum || wrongCount ? QString() : QString::number(speed));
        counted << (badChecksum && !wrongCount);
    }

    QList<QByteArray> writes;
    if (piece > 0) {
        const QByteArray all = lines.join();
        for (qsizetype at = 0; at < all.size(); at += piece)
            writes << all.mid(at, piece);
    } else {
        QByteArray carry;
        for (const QByteArray& line : std::as_const(lines)) {
            const qsizetype at = cut > 0 ? cut : line.size() + cut;
            writes << carry + line.left(at);
            carry = line.mid(at);
        }
        writes << carry;
    }

    ReceiverRig rig;
    QVERIFY(rig.open());
    QByteArray written;
    for (const QByteArray& bytes : std::as_const(writes)) {
        rig.board.write(bytes);
        written += bytes;
        // Every line complete so far is handed over now, not when a write happens to end with
        // a line end.
        qsizetype accepted = 0;
        qsizetype bad = 0;
        QStringList firstFields;
        qsizetype lineEnd = 0;
        for (qsizetype k = 0; k < lines.size(); ++k) {
            lineEnd += lines.at(k).size();
            if (lineEnd > written.size())
                break;
            if (!acceptedFirst.at(k).isEmpty()) {
                ++accepted;
                firstFields << acceptedFirst.at(k);
            }
            bad += counted.at(k) ? 1 : 0;
        }
        const bool arrived = QTest::qWaitFor([&] {
            return rig.observer.seen.size() == accepted &&
                   rig.receiver->GetBadMessageCount() == bad;
        });
        QVERIFY2(arrived, qPrintable(QStringLiteral("after %1 bytes: %2 lines, %3 bad; expected "
                                                    "%4 and %5")
                                         .arg(written.size())
                                         .arg(rig.observer.seen.size())
                                         .arg(rig.receiver->GetBadMessageCount())
                                         .arg(accepted)
                                         .arg(bad)));
        QCOMPARE(FirstFields(rig.observer.seen), firstFields);
    }
    QCOMPARE(rig.observer.seen.size(), 40 - 4 - 3);
    QCOMPARE(rig.receiver->GetBadMessageCount(), 4);
    QCOMPARE(rig.receiver->GetFirmwareVersion(), QStringLiteral("110"));
    QCOMPARE(rig.receiver->bytesAvailable(), qint64(0));
    QCOMPARE(rig.dialogs.messages, QStringList());
}

void tst_WeatherDataLines::validation_data() {
    QTest::addColumn<QByteArray>("line"); // sent with CR LF appended
    QTest::addColumn<QList<QStringList>>("accepted");
    QTest::addColumn<int>("bad");
    QTest::addColumn<QStringList>("pieces"); // the field list the line leaves behind

    const auto row = [](const char* name, const QByteArray& line, bool accepted, int bad) {
        const QStringList pieces = QString::fromLatin1(line).split(QLatin1Char(','));
        QTest::newRow(name) << line
                            << (accepted ? QList<QStringList>{pieces} : QList<QStringList>{}) << bad
                            << pieces;
    };
    row("valid line accepted", "1200,512,110,1954", true, 0);
    row("bad checksum counted", "1200,512,110,1955", false, 1);
    row("three fields ignored uncounted", "1200,512,110", false, 0);
    row("five fields ignored uncounted", "1200,512,110,1954,7", false, 0);
    row("empty line ignored uncounted", "", false, 0);
    row("space-separated banner ignored", "Ventaro Multi firmware 105", false, 0);
    row("semicolons are not delimiters", "1200;512;110;1954", false, 0);
    row("letters read as 0 and the sum still matches", "abc,512,110,754", true, 0);
    row("letters where a number belongs counted bad", "abc,512,110,1954", false, 1);
    row("digits before letters are read", "12a0,512,110,766", true, 0);
    row("empty fields with checksum 132 accepted", ",,,132", true, 0);
    row("commas only counted bad", ",,,", false, 1);
    row("empty checksum counted bad", "1200,512,110,", false, 1);
    row("leading blank skipped, field kept untrimmed", " 1200,512,110,1954", true, 0);
    row("negative numbers add exactly", "-100,512,110,654", true, 0);
    row("fraction dropped after each piece", "1200.9,512.9,110,1954.99", true, 0);
    row("exponent read as a number", "1.2e3,512,110,1954", true, 0);
    row("field beyond Int32 counted bad", "99999999999,512,110,2147483647", false, 1);
    row("checksum beyond Int32 counted bad", "1200,512,110,99999999999", false, 1);
    row("sum beyond Int32 counted bad", "2147483600,512,110,2147483647", false, 1);
    row("NUL ends a field's number",
        QByteArray("12\0"
                   "00,512,110,766",
                   17),
        true, 0);
    row("NUL bytes alone ignored", QByteArray("\0\0\0", 3), false, 0);
    row("lone CR stays inside its line", "1200,512\r,110,1954", true, 0);
    row("lone LF stays inside its line and reads as 0", "\n1200,512,110,1954", false, 1);
    // The number before the LF is read; the field keeps its LF for the observer.
    row("lone LF inside a field stays in it", "1200,512\n,110,1954", true, 0);
    row("bytes above ASCII read as 0", "\xff\xfe,512,110,754", true, 0);
}

void tst_WeatherDataLines::validation() {
    QFETCH(QByteArray, line);
    QFETCH(QList<QStringList>, accepted);
    QFETCH(int, bad);
    QFETCH(QStringList, pieces);

    ReceiverRig rig;
    QVERIFY(rig.open());
    const QByteArray batch = line + "\r\n";
    rig.board.write(batch);
    QTRY_COMPARE(rig.receiver->RawMessage(), QString::fromLatin1(batch));
    QCOMPARE(rig.observer.seen, accepted);
    QCOMPARE(rig.receiver->GetBadMessageCount(), bad);
    QCOMPARE(rig.receiver->Messages(), pieces);
    QCOMPARE(rig.dialogs.messages, QStringList());
}

void tst_WeatherDataLines::firmwareTakenFromFirstGoodLineOnly() {
    ReceiverRig rig;
    QVERIFY(rig.open());
    rig.board.write("1200,512,109,1955\r\n"); // bad checksum: its firmware field is not taken
    QTRY_COMPARE(rig.receiver->GetBadMessageCount(), 1);
    QCOMPARE(rig.receiver->GetFirmwareVersion(), QString());

    rig.board.write("1200,512,110,1954\r\n");
    QTRY_COMPARE(rig.observer.seen.size(), 1);
    QCOMPARE(rig.receiver->GetFirmwareVersion(), QStringLiteral("110"));

    rig.board.write("1200,512,111,1955\r\n");
    QTRY_COMPARE(rig.observer.seen.size(), 2);
    QCOMPARE(rig.receiver->GetFirmwareVersion(), QStringLiteral("110"));
}

void tst_WeatherDataLines::fieldOutsideLineReportsWrongBoard_data() {
    QTest::addColumn<int>("index");
    QTest::newRow("index 4 of a four-field line") << 4;
    QTest::newRow("negative index") << -1;
}

void tst_WeatherDataLines::fieldOutsideLineReportsWrongBoard() {
    QFETCH(int, index);
    ReceiverRig rig;
    QVERIFY(rig.open());
    QSignalSpy quit(rig.receiver.get(), &WeatherData::wrongBoard);
    QString answer;
    rig.observer.onUpdate = [&] { answer = rig.receiver->getMessage(index); };
    rig.board.write("1200,512,110,1954\r\n");
    QTRY_COMPARE(rig.observer.seen.size(), 1);

    QCOMPARE(answer, QStringLiteral("-1"));
    QCOMPARE(Texts(quit),
             QStringList{QStringLiteral("Data not available at this index, this must not be a "
                                        "VentaroMulti Board.\nIndex = ") +
                         QString::number(index)});
    QCOMPARE(quit.count(), 1);
}

void tst_WeatherDataLines::observerRegistration() {
    ReceiverRig rig;
    QVERIFY(rig.open());
    RecordingObserver other(rig.receiver.get());
    rig.receiver->addObserver(&other);
    rig.receiver->addObserver(&other); // the same observer twice is told twice
    rig.board.write("1200,512,110,1954\r\n");
    QTRY_COMPARE(rig.observer.seen.size(), 1);
    QCOMPARE(other.seen.size(), 2);

    rig.receiver->removeObserver(&other);  // removes one entry of two
    rig.receiver->removeObserver(nullptr); // not registered: nothing happens
    rig.board.write("1300,500,110,2042\r\n");
    QTRY_COMPARE(rig.observer.seen.size(), 2);
    QCOMPARE(other.seen.size(), 3);
}

void tst_WeatherDataLines::observerRemovedDuringNotificationIsSkipped() {
    ReceiverRig rig;
    QVERIFY(rig.open());
    auto later = std::make_unique<RecordingObserver>(rig.receiver.get());
    rig.receiver->addObserver(later.get());
    // The first observer unregisters and destroys the second before its turn comes.
    rig.observer.onUpdate = [&] {
        if (later) {
            rig.receiver->removeObserver(later.get());
            later.reset();
        }
    };
    rig.board.write("1200,512,110,1954\r\n1300,500,110,2042\r\n");
    QTRY_COMPARE(rig.observer.seen.size(), 2);
    QVERIFY(!later);
}

void tst_WeatherDataLines::observerReleasingReceiverStopsDelivery() {
    ReceiverRig rig;
    QVERIFY(rig.open());
    // As when the main window builds a new receiver from inside an update.
    rig.observer.onUpdate = [&] { rig.receiver.reset(); };
    rig.board.write("1200,512,110,1954\r\n1300,500,110,2042\r\n");
    QTRY_VERIFY(!rig.receiver);
    QCOMPARE(FirstFields(rig.observer.seen), QStringList{"1200"});

    // The released receiver freed its port.
    WeatherData next(rig.board.slavePath(), QStringLiteral(","), 4);
    QVERIFY(next.Open());
}

void tst_WeatherDataLines::observerClosingReceiverStopsDelivery() {
    ReceiverRig rig;
    QVERIFY(rig.open());
    rig.observer.onUpdate = [&] { rig.receiver->Close(); };
    rig.board.write("1200,512,110,1954\r\n1300,500,110,2042\r\n");
    QTRY_VERIFY(!rig.receiver->isOpen());
    QCOMPARE(FirstFields(rig.observer.seen), QStringList{"1200"});
    QCOMPARE(rig.receiver->GetFirmwareVersion(), QStringLiteral("110"));
}

void tst_WeatherDataLines::eventLoopInsideUpdateKeepsLineOrder() {
    ReceiverRig rig;
    QVERIFY(rig.open());
    // During the first update (a modal box, say) the board sends a third line; it must not be
    // delivered before the second line of the batch being delivered.
    bool first = true;
    rig.observer.onUpdate = [&] {
        if (!first)
            return;
        first = false;
        rig.board.write("1400,500,110,2142\r\n");
        QVERIFY(QTest::qWaitFor([&] { return rig.receiver->bytesAvailable() == 19; }));
    };
    rig.board.write("1200,512,110,1954\r\n1300,500,110,2042\r\n");
    QTRY_COMPARE(rig.observer.seen.size(), 3);
    QCOMPARE(FirstFields(rig.observer.seen), (QStringList{"1200", "1300", "1400"}));
}

QTEST_GUILESS_MAIN(tst_WeatherDataLines)
#include "tst_WeatherDataLines.moc"
