// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the update page, comparing versions, and the texts of the update feature.
#include "update/UpdatePage.h"

#include <QtTest>

class TestUpdatePage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parseKey_data();
    void parseKey();
    void compareVersions_data();
    void compareVersions();
    void suggestedFileName_data();
    void suggestedFileName();
    void megaBytes_data();
    void megaBytes();
    void texts();
};

void TestUpdatePage::parseKey_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value");
    QTest::newRow("both tags") << "version"
                               << "<html><version>1.2.1</version></html>"
                               << "1.2.1";
    QTest::newRow("tags in capitals") << "version"
                                      << "<VERSION>1.3</VERSION>"
                                      << "1.3";
    QTest::newRow("mixed case key and tags") << "name"
                                             << "<Name>Big fix</nAmE>"
                                             << "Big fix";
    QTest::newRow("first of several") << "version"
                                      << "<version>1</version><version>2</version>"
                                      << "1";
    QTest::newRow("verbatim: spaces and entities kept") << "name"
                                                        << "<name> A &amp; B </name>"
                                                        << " A &amp; B ";
    QTest::newRow("multi-line description") << "description"
                                            << "<description>Line one\nLine two\r\n</description>"
                                            << "Line one\nLine two\r\n";
    QTest::newRow("empty value") << "urlmac"
                                 << "<urlmac></urlmac>"
                                 << "";
    // Opening tag missing: no value, not a slice of the page before the closing tag.
    QTest::newRow("open missing, close present: empty") << "version"
                                                        << "abcdefghijklmnop</version>"
                                                        << "";
    QTest::newRow("open missing, close too early: empty") << "version"
                                                          << "1.2.1</version>"
                                                          << "";
    QTest::newRow("close missing: empty") << "version"
                                          << "<version>1.2.1"
                                          << "";
    QTest::newRow("both missing: empty") << "version"
                                         << "<html>no tags</html>"
                                         << "";
    QTest::newRow("close before open: empty") << "version"
                                              << "</version>x<version>1"
                                              << "";
    QTest::newRow("empty page") << "version"
                                << ""
                                << "";
    QTest::newRow("other key's tag does not count") << "version"
                                                    << "<versions>9</versions>"
                                                    << "";
}

void TestUpdatePage::parseKey() {
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(QString, value);
    QCOMPARE(UpdatePage::ParseKey(key, text), value);
}

void TestUpdatePage::compareVersions_data() {
    QTest::addColumn<QString>("running");
    QTest::addColumn<QString>("offered");
    QTest::addColumn<bool>("newer");
    const auto row = [](const char* name, const char* running, const char* offered, bool newer) {
        QTest::newRow(name) << QString::fromUtf8(running) << QString::fromUtf8(offered) << newer;
    };
    row("1.2.0 vs 1.2.1: newer", "1.2.0", "1.2.1", true);
    row("equal: not newer", "1.2.1", "1.2.1", false);
    row("older on the page: not newer", "1.2.1", "1.2.0", false);
    row("1.2.0 vs 1.10.0: newer by value", "1.2.0", "1.10.0", true);
    row("1.10.0 vs 1.2.0: not newer", "1.10.0", "1.2.0", false);
    row("1.9 vs 1.10: newer by value", "1.9", "1.10", true);
    row("1.10 vs 1.9: not newer", "1.10", "1.9", false);
    row("1.2.9 vs 1.2.10: newer", "1.2.9", "1.2.10", true);
    row("1.2.10 vs 1.2.9: not newer", "1.2.10", "1.2.9", false);
    row("9.9.9 vs 10.0.0: newer", "9.9.9", "10.0.0", true);
    row("leading zeros read by value: equal", "1.02.0", "1.2.0", false);
    row("missing part counts as 0: equal", "1.2", "1.2.0", false);
    row("missing parts count as 0: equal the other way", "1.2.0.0", "1.2", false);
    row("extra part above 0: newer", "1.2", "1.2.0.1", true);
    row("extra part above 0 running: not newer", "1.2.0.1", "1.2", false);
    row("letter case ignored: equal", "1.2.0b", "1.2.0B", false);
    row("letter case ignored: newer", "1.2.0a", "1.2.0B", true);
    row("letter after the number: newer", "1.2.0", "1.2.0b", true);
    // Not numbers joined by dots: compared as texts, character by character.
    row("a leading v: text comparison offers it", "1.2.0", "v1.3.0", true);
    row("letters in a part: compared as text", "1.2.9z", "1.2.10a", false);
    row("blanks around the version ignored", "1.2.0", " 1.2.0\n", false);
    row("part without digits: text, newer", "1.2.0", "1.2.beta", true);
    row("part without digits: text, newer than 1.2.1 too", "1.2.1", "1.2.beta", true);
    row("empty part: text, newer", "1..0", "1.0.0", true);
    row("empty offer: not newer", "1.2.0", "", false);
    row("text that is no version: text comparison", "1.2.0", "garbage", true);
    row("text that sorts before: not newer", "1.2.0", "0beta", false);
    row("huge number: newer, no overflow", "1.2.0", "1.99999999999999999999999.0", true);
    row("huge numbers compared by value", "1.99999999999999999999998", "1.99999999999999999999999",
        true);
    row("unicode digits are text, not numbers", "1.2.0", "1.\u0662.0", true);
}

void TestUpdatePage::compareVersions() {
    QFETCH(QString, running);
    QFETCH(QString, offered);
    QFETCH(bool, newer);
    QCOMPARE(UpdatePage::IsNewer(running, offered), newer);
}

void TestUpdatePage::suggestedFileName_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain version") << "1.2.1"
                                   << "Ventaro1.2.1_Update.zip";
    QTest::newRow("letters, dash and plus kept") << "2.0-beta+3"
                                                 << "Ventaro2.0-beta+3_Update.zip";
    QTest::newRow("slash and dot-dot") << "1.2/../../evil"
                                       << "Ventaro1.2_____evil_Update.zip";
    QTest::newRow("backslash") << "1\\2"
                               << "Ventaro1_2_Update.zip";
    QTest::newRow("dot-dot alone") << ".."
                                   << "Ventaro__Update.zip";
    QTest::newRow("three dots") << "1...2"
                                << "Ventaro1_.2_Update.zip";
    QTest::newRow("control characters and newline") << "1\n2\t3\x01"
                                                    << "Ventaro1_2_3__Update.zip";
    QTest::newRow("spaces, colon, NUL")
        << QStringLiteral("a b:c") + QChar(0) << "Ventaroa_b_c__Update.zip";
    QTest::newRow("very long version cut")
        << QString(500, QLatin1Char('9'))
        << "Ventaro" + QString(64, QLatin1Char('9')) + "_Update.zip";
}

void TestUpdatePage::suggestedFileName() {
    QFETCH(QString, version);
    QFETCH(QString, name);
    const QString suggested = UpdatePage::SuggestedFileName(version);
    QCOMPARE(suggested, name);
    QVERIFY(!suggested.contains(QLatin1Char('/')));
    QVERIFY(!suggested.contains(QLatin1String("..")));
}

void TestUpdatePage::megaBytes_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << qint64(0) << "0";
    QTest::newRow("1234567 -> 1.18") << qint64(1234567) << "1.18";
    QTest::newRow("ten MiB -> 10") << qint64(10 * 1048576) << "10";
    QTest::newRow("half a MiB -> 0.5") << qint64(524288) << "0.5";
    QTest::newRow("one hundredth rounds up from a half") << qint64(5243) << "0.01";
    QTest::newRow("below a half hundredth -> 0") << qint64(5242) << "0";
    QTest::newRow("1.05 MiB") << qint64(1101005) << "1.05";
    QTest::newRow("rounding up to a whole") << qint64(1048576 * 2 - 100) << "2";
    QTest::newRow("unknown total -1 -> 0") << qint64(-1) << "0";
    QTest::newRow("beyond 32 bits") << qint64(5) * 1024 * 1048576 << "5120";
}

void TestUpdatePage::megaBytes() {
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(UpdatePage::MegaBytes(bytes), text);
}

void TestUpdatePage::texts() {
    QCOMPARE(UpdatePage::ProgressText(1234567, 10 * 1048576), QStringLiteral("1.18 MB of 10 MB"));
    QCOMPARE(UpdatePage::PageAddress(QStringLiteral("http://h")),
             QStringLiteral("http://h/autoupdate.html"));
    QCOMPARE(UpdatePage::PageAddress(QStringLiteral("http://h/")),
             QStringLiteral("http://h/autoupdate.html"));
    QCOMPARE(
        UpdatePage::PageNotFoundMessage(QStringLiteral("http://w/")),
        QStringLiteral(
            "Can't find 'AutoUpdate.html'. Please visit http://w/ to manually check for updates"));
    QCOMPARE(UpdatePage::CurrentVersionMessage(),
             QStringLiteral("You are running the most current version"));
    QCOMPARE(UpdatePage::OfferExplanation(QStringLiteral("N"), QStringLiteral("1.3"),
                                          QStringLiteral("a\nb")),
             QStringLiteral("N\nVersion: 1.3\n\na\nb"));
    QCOMPARE(UpdatePage::DownloadErrorTitle(1), QStringLiteral("Error 1: There was an error"));
    QCOMPARE(
        UpdatePage::FileNotFoundMessage(404, QStringLiteral("http://h/u.zip"),
                                        QStringLiteral("http://w/")),
        QStringLiteral("Error: 404\nurl: http://h/u.zip\nFile Not Found. Please visit http://w/"));
}

QTEST_GUILESS_MAIN(TestUpdatePage)
#include "tst_updatepage.moc"
