// SPDX-License-Identifier: GPL-3.0-or-later
// The escaping of values in the preferences file and the store's self-test.
#include "RecordingDialogs.h"

#include "platform/Platform.h"
#include "prefs/PrefsModule.h"

#include <QtTest>

namespace {
const QString kSelfTestBackslashes =
    QStringLiteral("This is \\not\\ a \\tab\\ test.  \\Really\\ not!");
}

class TestPrefsEncoding : public QObject {
    Q_OBJECT

private slots:
    void encode_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("plain text unchanged") << "This is a test."
                                              << "This is a test.";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("backslash doubled") << "a\\b"
                                           << "a\\\\b";
        QTest::newRow("tab") << "This test\thas a tab in it."
                             << "This test\\thas a tab in it.";
        QTest::newRow("carriage return") << "a\rb"
                                         << "a\\rb";
        QTest::newRow("line feed") << "a\nb"
                                   << "a\\nb";
        QTest::newRow("CR LF") << "a\r\nb"
                               << "a\\r\\nb";
        QTest::newRow("backslash before tab") << "a\\\tb"
                                              << "a\\\\\\tb";
        QTest::newRow("trailing backslash and LF") << "end\\\n"
                                                   << "end\\\\\\n";
        QTest::newRow("self-test backslashes all doubled")
            << kSelfTestBackslashes
            << "This is \\\\not\\\\ a \\\\tab\\\\ test.  \\\\Really\\\\ not!";
    }
    void encode() {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QCOMPARE(PrefsModule::EncodeString(text), encoded);
    }

    void decode_data() {
        QTest::addColumn<QString>("encoded");
        QTest::addColumn<QString>("text");
        QTest::newRow("doubled backslash then t is a backslash and a t") << "\\\\t"
                                                                         << "\\t";
        QTest::newRow("escaped tab, CR, LF") << "\\t\\r\\n"
                                             << "\t\r\n";
        QTest::newRow("lone backslash before x stays") << "a\\xb"
                                                       << "a\\xb";
        QTest::newRow("backslash at the very end stays") << "abc\\"
                                                         << "abc\\";
        QTest::newRow("only a backslash") << "\\"
                                          << "\\";
        QTest::newRow("upper-case letters are not escapes") << "\\T\\R\\N"
                                                            << "\\T\\R\\N";
        QTest::newRow("unknown pair, then an escape") << "\\q\\n"
                                                      << "\\q\n";
        QTest::newRow("backslash before an escape pair") << "\\\\\\n"
                                                         << "\\\n";
        QTest::newRow("three backslashes at the end") << "\\\\\\"
                                                      << "\\\\";
        QTest::newRow("raw control characters copied") << "a\tb"
                                                       << "a\tb";
    }
    void decode() {
        QFETCH(QString, encoded);
        QFETCH(QString, text);
        QCOMPARE(PrefsModule::DecodeString(encoded), text);
    }

    void roundTrip_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("self-test plain") << "This is a test.";
        QTest::newRow("self-test multi-line") << "This is a\nmulti-line test.";
        QTest::newRow("self-test tab") << "This test\thas a tab in it.";
        QTest::newRow("self-test backslashes") << kSelfTestBackslashes;
        QTest::newRow("backslash before tab") << "C:\\dir\\\tx";
        QTest::newRow("trailing backslash and LF") << "path\\\n";
        QTest::newRow("escape-looking text") << "\\t\\r\\n\\\\";
        QTest::newRow("lone CR") << "\r";
        QTest::newRow("only backslashes") << "\\\\\\\\\\";
        QTest::newRow("unicode") << QString::fromUtf8("Böe Straße 風速 😀 ±5°");
        QTest::newRow("NUL and controls") << QString::fromUtf8("a\0b\x01", 4);
    }
    void roundTrip() {
        QFETCH(QString, text);
        const QString encoded = PrefsModule::EncodeString(text);
        QVERIFY(!encoded.contains(QLatin1Char('\t')));
        QVERIFY(!encoded.contains(QLatin1Char('\r')));
        QVERIFY(!encoded.contains(QLatin1Char('\n')));
        QCOMPARE(PrefsModule::DecodeString(encoded), text);
    }

    void selfTestShowsNothing() {
        RecordingDialogs dialogs;
        platform::ScopedDialogs scoped(&dialogs);
        PrefsModule::RunUnitTests();
        QCOMPARE(dialogs.messages, QStringList());
    }

    void assertEqual_data() {
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("equal texts say nothing") << "abc"
                                                 << "abc" << QStringList();
        QTest::newRow("different texts")
            << "abc"
            << "abd" << QStringList{"Unit test failure.\n\nExpected: abc\nActually got: abd"};
        QTest::newRow("letter case counts")
            << "Tab"
            << "tab" << QStringList{"Unit test failure.\n\nExpected: Tab\nActually got: tab"};
        QTest::newRow("empty actual")
            << "x"
            << "" << QStringList{"Unit test failure.\n\nExpected: x\nActually got: "};
    }
    void assertEqual() {
        QFETCH(QString, expected);
        QFETCH(QString, actual);
        QFETCH(QStringList, messages);
        RecordingDialogs dialogs;
        platform::ScopedDialogs scoped(&dialogs);
        PrefsModule::AssertEqual(expected, actual);
        QCOMPARE(dialogs.messages, messages);
    }
};

QTEST_GUILESS_MAIN(TestPrefsEncoding)
#include "tst_PrefsEncoding.moc"
