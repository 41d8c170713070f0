// SPDX-License-Identifier: GPL-3.0-or-later
// The HTTP/1.x request reader on its own: the same bytes give the same requests, or the same
// refusal, however the connection happens to split them.
#include "web/HttpRequestReader.h"

#include <QtTest>

class TestHttpRequestReader : public QObject {
    Q_OBJECT

private slots:
    void samePiecesOrWhole_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArrayList>("targets");
        QTest::addColumn<QByteArrayList>("bodies");
        QTest::addColumn<int>("refused");
        QTest::newRow("get") << QByteArray("GET /a HTTP/1.1\r\nHost: x\r\n\r\n")
                             << QByteArrayList{"/a"} << QByteArrayList{""} << 0;
        QTest::newRow("pipelined gets")
            << QByteArray("GET /a HTTP/1.1\r\n\r\nHEAD /b HTTP/1.0\r\n\r\nGET /c HTTP/1.1\n\n")
            << QByteArrayList{"/a", "/b", "/c"} << QByteArrayList{"", "", ""} << 0;
        QTest::newRow("length body then get")
            << QByteArray(
                   "POST /p HTTP/1.1\r\nContent-Length: 5\r\n\r\nhelloGET /g HTTP/1.1\r\n\r\n")
            << QByteArrayList{"/p", "/g"} << QByteArrayList{"hello", ""} << 0;
        QTest::newRow("chunked body with trailer")
            << QByteArray("POST /p HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "3;x=y\r\nabc\r\n2\r\nde\r\n0\r\nT: 1\r\n\r\nGET /g HTTP/1.1\r\n\r\n")
            << QByteArrayList{"/p", "/g"} << QByteArrayList{"abcde", ""} << 0;
        QTest::newRow("duplicate content-length")
            << QByteArray("POST /p HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\nx")
            << QByteArrayList{} << QByteArrayList{} << 400;
        QTest::newRow("request after a good one is not http")
            << QByteArray("GET /a HTTP/1.1\r\n\r\nhello\r\n\r\n") << QByteArrayList{"/a"}
            << QByteArrayList{""} << 400;
        QTest::newRow("oversize header")
            << QByteArray("GET / HTTP/1.1\r\nX-Big: " +
                          QByteArray(HttpRequestReader::MaxRequestBytes, 'a') + "\r\n\r\n")
            << QByteArrayList{} << QByteArrayList{} << 431;
    }
    // Whole, a byte at a time, and in pieces of every size up to 20 (long rows: 20 larger sizes): a
    // request line whose CR arrives before its LF was once refused as not HTTP.
    void samePiecesOrWhole() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArrayList, targets);
        QFETCH(QByteArrayList, bodies);
        QFETCH(int, refused);
        QList<qsizetype> sizes{bytes.size()};
        // (Long rows in larger pieces: the reader looks for the headers' end afresh each time.)
        const qsizetype scale = bytes.size() > 4096 ? 997 : 1;
        for (qsizetype n = 1; n <= 20; ++n)
            sizes.append(n * scale);
        for (const qsizetype piece : sizes) {
            HttpRequestReader reader;
            QByteArrayList gotTargets;
            QByteArrayList gotBodies;
            int gotRefused = 0;
            for (qsizetype at = 0; at < bytes.size() && !gotRefused;) {
                const qsizetype take =
                    std::min({piece, bytes.size() - at, qsizetype(reader.Room())});
                reader.Append(QByteArrayView(bytes).sliced(at, take));
                at += take;
                for (;;) {
                    WebRequest request;
                    const auto outcome = reader.Next(request);
                    if (outcome == HttpRequestReader::Outcome::Refused)
                        gotRefused = reader.RefusedStatus();
                    if (outcome != HttpRequestReader::Outcome::Whole)
                        break;
                    gotTargets.append(request.url().toEncoded());
                    gotBodies.append(request.body());
                }
            }
            const QByteArray where = "pieces of " + QByteArray::number(piece);
            QVERIFY2(gotTargets == targets, where);
            QVERIFY2(gotBodies == bodies, where);
            QVERIFY2(gotRefused == refused, where);
        }
    }
};

QTEST_GUILESS_MAIN(TestHttpRequestReader)
#include "tst_httprequestreader.moc"
