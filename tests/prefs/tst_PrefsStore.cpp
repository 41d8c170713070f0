// SPDX-License-Identifier: GPL-3.0-or-later
// The store in memory: keys, order, kinds and their conversions, missing keys, Reveal.
#include "PrefsFixture.h"

#include <QtTest>

#include <limits>
#include <optional>

using namespace PrefsModule;
using namespace PrefsModule::detail;

// Each test function gets a new PrefsFixture from init, and cleanup destroys it. The fixture's
// dialogs and desktop lists record every message and reveal call the store makes.
class TestPrefsStore : public QObject {
    Q_OBJECT
    std::optional<PrefsFixture> pFx;

private slots:
    void init() { pFx.emplace(); }
    void cleanup() { pFx.reset(); }

    // Init discards everything set before it. Only PrefFileVer remains, stored as Int with the
    // given version, and the file path lies under the fixture's config folder.
    void initHoldsOnlyTheVersion() {
        SetPrefsItem(QStringLiteral("Units:"), QStringLiteral("KPH"));
        Init(QStringLiteral("other.txt"), 3);
        QCOMPARE(Keys(), QStringList{"PrefFileVer"});
        const QVariant version = GetPrefsItem(QStringLiteral("PrefFileVer"));
        QCOMPARE(version.typeId(), int(QMetaType::Int));
        QCOMPARE(version.toInt(), 3);
        QCOMPARE(FileName(), QStringLiteral("other.txt"));
        QCOMPARE(FilePath(), pFx->folders.Path(QStringLiteral("config/other.txt")));
    }

    // An empty name falls back to MyPrefs.txt in the same folder.
    void emptyNameUsesMyPrefs() {
        Init(QString(), 1);
        QCOMPARE(FileName(), QStringLiteral("MyPrefs.txt"));
        QCOMPARE(FilePath(), pFx->folders.Path(QStringLiteral("config/MyPrefs.txt")));
    }

    // Setting an existing key changes its value and kind but not its place: B: stays between A:
    // and C: and becomes Bool.
    void laterValueReplacesInPlace() {
        SetPrefsItem(QStringLiteral("A:"), QStringLiteral("1"));
        SetPrefsItem(QStringLiteral("B:"), QStringLiteral("2"));
        SetPrefsItem(QStringLiteral("C:"), QStringLiteral("3"));
        SetPrefsItem(QStringLiteral("B:"), true);
        QCOMPARE(Keys(), (QStringList{"PrefFileVer", "A:", "B:", "C:"}));
        const QVariant b = GetPrefsItem(QStringLiteral("B:"));
        QCOMPARE(b.typeId(), int(QMetaType::Bool));
        QCOMPARE(b.toBool(), true);
    }

    // Lookup is exact: case counts and the colon is part of the key.
    void keysAreExactText() {
        SetPrefsItem(QStringLiteral("Units:"), QStringLiteral("KPH"));
        QVERIFY(HasPrefsItem(QStringLiteral("Units:")));
        QVERIFY(!HasPrefsItem(QStringLiteral("units:")));
        QVERIFY(!HasPrefsItem(QStringLiteral("Units")));
        QCOMPARE(pFx->dialogs.messages, QStringList()); // HasPrefsItem never shows anything
    }

    // Every getter call on a missing key shows the message again. GetPrefsItem returns an empty
    // QString variant, and the typed getters return 0, false or empty text, so five misses give
    // five messages.
    void missingKeyShowsMessageEveryTime() {
        const QVariant first = GetPrefsItem(QStringLiteral("WindowTop:"));
        QCOMPARE(first.typeId(), int(QMetaType::QString));
        QCOMPARE(first.toString(), QString());
        QCOMPARE(GetInt32(QStringLiteral("WindowTop:")), 0);
        QCOMPARE(pFx->dialogs.messages,
                 (QStringList{"Prefs Item not found!", "Prefs Item not found!"}));
        QCOMPARE(GetBoolean(QStringLiteral("WindowLeft:")), false);
        QCOMPARE(GetDouble(QStringLiteral("WindowLeft:")), 0.0);
        QCOMPARE(GetText(QStringLiteral("WindowLeft:")), QString());
        QCOMPARE(pFx->dialogs.messages.size(), 5);
        QVERIFY(!HasPrefsItem(QStringLiteral("WindowTop:"))); // a miss stores nothing
    }

    // Non-text keys become text: 7 becomes "7", and true becomes "True", the same text a Boolean
    // value is saved as.
    void keyGivenAsNumberOrBoolean() {
        SetPrefsItem(7, QStringLiteral("seven"));
        QCOMPARE(GetText(QStringLiteral("7")), QStringLiteral("seven"));
        QCOMPARE(GetPrefsItem(QVariant(7)).toString(), QStringLiteral("seven"));
        SetPrefsItem(true, 1);
        QVERIFY(HasPrefsItem(QStringLiteral("True")));
    }

    // Each row gives a stored value and what GetText, GetDouble, GetInt32 and GetBoolean return
    // for it. Numbers come from the leading number of text, and GetInt32 drops the fraction toward
    // zero. Text is true only when it spells true in any case, while Int32 -1 and the minimum are
    // true and 0 is false.
    void conversions_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number");
        QTest::addColumn<qint32>("whole");
        QTest::addColumn<bool>("truth");
        const auto text = [](const char* t) { return QVariant(QString::fromUtf8(t)); };
        QTest::newRow("number text") << text("3") << "3" << 3.0 << 3 << false;
        QTest::newRow("fraction dropped") << text("25.5") << "25.5" << 25.5 << 25 << false;
        QTest::newRow("negative fraction toward zero")
            << text("-2.7") << "-2.7" << -2.7 << -2 << false;
        QTest::newRow("leading number of text")
            << text("12.5abc") << "12.5abc" << 12.5 << 12 << false;
        QTest::newRow("leading blanks") << text("  42") << "  42" << 42.0 << 42 << false;
        QTest::newRow("not a number") << text("abc") << "abc" << 0.0 << 0 << false;
        QTest::newRow("empty text") << text("") << "" << 0.0 << 0 << false;
        QTest::newRow("exponent") << text("1e3") << "1e3" << 1000.0 << 1000 << false;
        // 99,999,999,999 exceeds 2,147,483,647, so GetInt32 returns that maximum instead of
        // wrapping.
        QTest::newRow("beyond Int32 saturates")
            << text("99999999999") << "99999999999" << 99999999999.0
            << std::numeric_limits<qint32>::max() << false;
        QTest::newRow("text True") << text("True") << "True" << 0.0 << 0 << true;
        QTest::newRow("text False") << text("False") << "False" << 0.0 << 0 << false;
        QTest::newRow("text true in other case") << text("tRUE") << "tRUE" << 0.0 << 0 << true;
        QTest::newRow("text yes is false") << text("yes") << "yes" << 0.0 << 0 << false;
        // Text "1" is not true, even though a Boolean true reads as 1.
        QTest::newRow("text 1 is false") << text("1") << "1" << 1.0 << 1 << false;
        QTest::newRow("Int32 -1") << QVariant(qint32(-1)) << "-1" << -1.0 << -1 << true;
        QTest::newRow("Int32 0") << QVariant(qint32(0)) << "0" << 0.0 << 0 << false;
        QTest::newRow("Int32 minimum")
            << QVariant(std::numeric_limits<qint32>::min()) << "-2147483648" << -2147483648.0
            << std::numeric_limits<qint32>::min() << true;
        QTest::newRow("Boolean true") << QVariant(true) << "True" << 1.0 << 1 << true;
        QTest::newRow("Boolean false") << QVariant(false) << "False" << 0.0 << 0 << false;
        QTest::newRow("double kept as its text") << QVariant(2.5) << "2.5" << 2.5 << 2 << false;
    }
    void conversions() {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QFETCH(double, number);
        QFETCH(qint32, whole);
        QFETCH(bool, truth);
        // Through the store, as every reader does.
        SetPrefsItem(QStringLiteral("Key:"), value);
        QCOMPARE(GetText(QStringLiteral("Key:")), text);
        QCOMPARE(GetDouble(QStringLiteral("Key:")), number);
        QCOMPARE(GetInt32(QStringLiteral("Key:")), whole);
        QCOMPARE(GetBoolean(QStringLiteral("Key:")), truth);
        // The key exists, so no conversion, however odd, shows a message.
        QCOMPARE(pFx->dialogs.messages, QStringList());
    }

    // Text, Int32 and Boolean keep their metatype. A qint64 and an empty variant are stored as
    // text.
    void storedKindsStay_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("kind");
        QTest::newRow("text") << QVariant(QStringLiteral("MPH")) << int(QMetaType::QString);
        QTest::newRow("Int32") << QVariant(qint32(120)) << int(QMetaType::Int);
        QTest::newRow("Boolean") << QVariant(false) << int(QMetaType::Bool);
        QTest::newRow("64-bit number becomes text")
            << QVariant(qint64(5)) << int(QMetaType::QString);
        QTest::newRow("empty variant becomes empty text") << QVariant() << int(QMetaType::QString);
    }
    void storedKindsStay() {
        QFETCH(QVariant, value);
        QFETCH(int, kind);
        SetPrefsItem(QStringLiteral("Key:"), value);
        QCOMPARE(GetPrefsItem(QStringLiteral("Key:")).typeId(), kind);
    }

    void reveal_data() {
        QTest::addColumn<QString>("relative"); // empty: an empty path
        QTest::addColumn<bool>("create");
        QTest::addColumn<bool>("revealed");
        QTest::addColumn<bool>("shows"); // the file manager or the folder's program shows it
        QTest::newRow("empty path does nothing") << "" << false << false << true;
        QTest::newRow("missing file does nothing")
            << "Documents/WindData.csv" << false << false << true;
        QTest::newRow("existing file is revealed")
            << "Documents/WindData.csv" << true << true << true;
        // When nothing can show the file, the reveal call is still made, and a message names the
        // Documents folder that holds the file.
        QTest::newRow("nothing shows it: says so with the folder")
            << "Documents/WindData.csv" << true << true << false;
    }
    void reveal() {
        QFETCH(QString, relative);
        QFETCH(bool, create);
        QFETCH(bool, revealed);
        QFETCH(bool, shows);
        // An empty relative path stays an empty QString rather than becoming the base folder.
        const QString path = relative.isEmpty() ? QString() : pFx->folders.Path(relative);
        if (create) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Sets whether the desktop reports the reveal as shown. desktop.calls lists each call as
        // "reveal:" followed by the path.
        pFx->desktop.reveals = shows;
        Reveal(path);
        QCOMPARE(pFx->desktop.calls,
                 revealed ? QStringList{QStringLiteral("reveal:") + path} : QStringList());
        QCOMPARE(pFx->dialogs.messages,
                 shows ? QStringList()
                       : QStringList{"Could not open " + pFx->folders.Documents() +
                                     ": no program is set up to open it."});
    }
};

QTEST_GUILESS_MAIN(TestPrefsStore)
#include "tst_PrefsStore.moc"
