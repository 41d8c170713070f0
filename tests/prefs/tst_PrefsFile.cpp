// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences file on disk: what a load makes of a file, what a save writes, saves that
// cannot be made, and files that are not preferences at all.
#include "PrefsFixture.h"
#include "UnwritableFolder.h"

#include <QRandomGenerator>
#include <QtTest>

#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace PrefsModule;
using namespace PrefsModule::detail;

namespace {

// Files in the preferences folder, to see that a failed save leaves no temporary file behind.
QStringList FolderEntries(const QString& folder) {
    // Lists every entry, hidden and system ones included but not . and .., so a leftover file of
    // any name shows up when the result is compared with the single expected name.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// Caps the size of any file this process writes, as a full disk would: writes past the cap
// fail with EFBIG (SIGXFSZ ignored). Restored when it goes out of scope.
class FileSizeLimit {
public:
    // The current limits are read first so the destructor can restore both the soft and hard
    // values, and only the soft limit is lowered. SIGXFSZ is ignored before the cap takes effect
    // because its default action ends the process; with it ignored, a write past the cap just
    // fails. ok is true only if setrlimit succeeded, and callers check it before relying on the
    // cap.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &pSaved);
        pPreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = pSaved;
        limit.rlim_cur = bytes;
        ok = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Puts back the saved limit and the handler that was in place before, so later tests in the
    // same process write without a cap.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &pSaved);
        std::signal(SIGXFSZ, pPreviousHandler);
    }
    bool ok = false;

private:
    // The limits found at construction, reinstalled unchanged by the destructor.
    rlimit pSaved{};
    // Whatever std::signal returned when SIGXFSZ was set to be ignored.
    void (*pPreviousHandler)(int) = nullptr;
};

// Builds the exact bytes a save is expected to write: each line followed by one LF, the last line
// included, with no CR. For example, Lines({"a\t1", "b"}) gives "a\t1\nb\n".
QByteArray Lines(std::initializer_list<const char*> lines) {
    QByteArray bytes;
    for (const char* line : lines)
        bytes += QByteArray(line) + '\n';
    return bytes;
}

} // namespace

// QtTest calls init before and cleanup after each test function, so each one works on a newly
// constructed PrefsFixture and nothing carries over in the store or on disk.
class TestPrefsFile : public QObject {
    Q_OBJECT
    std::optional<PrefsFixture> pFx;

    QString Folder() const { return pFx->folders.Preferences(); }

private slots:
    void init() {
        pFx.emplace();
        // Gives the load tests a default that a file line can replace or leave alone; it shows as
        // Units:=MPH in every expected snapshot.
        SetPrefsItem(QStringLiteral("Units:"), QStringLiteral("MPH")); // a default to override
    }
    void cleanup() { pFx.reset(); }

    // ---- What a load makes of a file ----

    void load_data() {
        // Each row pairs raw file bytes with the whole expected store as key=value in store order:
        // a key already present keeps its place, and new keys follow in file order.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("store");
        QTest::newRow("file value replaces the default")
            << QByteArray("Units:\tKPH\n") << QStringList{"PrefFileVer=1", "Units:=KPH"};
        QTest::newRow("empty file keeps the defaults")
            << QByteArray() << QStringList{"PrefFileVer=1", "Units:=MPH"};
        QTest::newRow("line without a tab is a key with an empty value")
            << QByteArray("Foo\n") << QStringList{"PrefFileVer=1", "Units:=MPH", "Foo="};
        QTest::newRow("text from a second tab on is ignored")
            << QByteArray("k\ta\tb\n") << QStringList{"PrefFileVer=1", "Units:=MPH", "k=a"};
        QTest::newRow("file version replaces the one given to Init")
            << QByteArray("PrefFileVer\t7\n") << QStringList{"PrefFileVer=7", "Units:=MPH"};
        // An empty line is not skipped. It stores the empty key with an empty value, shown as "=".
        QTest::newRow("empty line is the empty key")
            << QByteArray("a\t1\n\nb\t2\n")
            << QStringList{"PrefFileVer=1", "Units:=MPH", "a=1", "=", "b=2"};
        QTest::newRow("later line of a key wins")
            << QByteArray("k\t1\nk\t2\n") << QStringList{"PrefFileVer=1", "Units:=MPH", "k=2"};
        QTest::newRow("colon belongs to the key")
            << QByteArray("Units\tKPH\n")
            << QStringList{"PrefFileVer=1", "Units:=MPH", "Units=KPH"};
        // Keys are not trimmed, so " Units: " with its blanks is a key separate from "Units:", and
        // the default stays MPH.
        QTest::newRow("blanks belong to the key")
            << QByteArray(" Units: \tKPH\n")
            << QStringList{"PrefFileVer=1", "Units:=MPH", " Units: =KPH"};
        // The file holds C:\\dir\tx\n as backslash escapes. Decoding turns the doubled backslash
        // into one backslash, \t into a tab and \n into a line feed.
        QTest::newRow("encoded value is decoded")
            << QByteArray("k\tC:\\\\dir\\tx\\n\n")
            << QStringList{"PrefFileVer=1", "Units:=MPH", "k=C:\\dir\tx\n"};
        QTest::newRow("CR LF line ends")
            << QByteArray("a\t1\r\nb\t2\r\n")
            << QStringList{"PrefFileVer=1", "Units:=MPH", "a=1", "b=2"};
        QTest::newRow("CR line ends") << QByteArray("a\t1\rb\t2\r")
                                      << QStringList{"PrefFileVer=1", "Units:=MPH", "a=1", "b=2"};
        // The first CR ends line a and the second CR ends an empty line, which stores the empty
        // key. LF then ends b, and CR LF ends c as a single line end.
        QTest::newRow("mixed line ends, CR CR is an empty line")
            << QByteArray("a\t1\r\rb\t2\nc\t3\r\n")
            << QStringList{"PrefFileVer=1", "Units:=MPH", "a=1", "=", "b=2", "c=3"};
        QTest::newRow("no line end after the last line")
            << QByteArray("a\t1\nb\t2") << QStringList{"PrefFileVer=1", "Units:=MPH", "a=1", "b=2"};
        // The leading byte-order mark is dropped before splitting, so the first key is exactly
        // Units: and replaces the default.
        QTest::newRow("byte-order mark is not part of the first key")
            << QByteArray("\xEF\xBB\xBFUnits:\tKPH\n")
            << QStringList{"PrefFileVer=1", "Units:=KPH"};
        QTest::newRow("UTF-8 text")
            << QByteArray("Name:\tB\xC3\xB6\x65 \xE9\xA2\xA8\n")
            << QStringList{"PrefFileVer=1", "Units:=MPH", QString::fromUtf8("Name:=Böe 風")};
        // Each invalid byte becomes one U+FFFD, and the load still shows no message.
        QTest::newRow("invalid UTF-8 reads as replacement characters")
            << QByteArray("k\t\xFF\xFE\n")
            << QStringList{"PrefFileVer=1", "Units:=MPH", QString::fromUtf8("k=\uFFFD\uFFFD")};
    }
    // Compares the entire store, not just the keys in the file, and checks that no row of this
    // table produces a dialog.
    void load() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, store);
        QVERIFY(pFx->WriteFile(file));
        LoadPrefs();
        QCOMPARE(PrefsFixture::Snapshot(), store);
        QCOMPARE(pFx->dialogs.messages, QStringList());
    }

    // Each row loads a file and saves straight away. The saved bytes show the written form: LF
    // line ends, keys in store order, and a tab after every key even when its value is empty.
    void writtenBack_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("saved");
        QTest::newRow("key without a value is written with a tab")
            << QByteArray("Foo\n") << Lines({"PrefFileVer\t1", "Units:\tMPH", "Foo\t"});
        QTest::newRow("version 7 from the file stays 7")
            << QByteArray("PrefFileVer\t7\n") << Lines({"PrefFileVer\t7", "Units:\tMPH"});
        QTest::newRow("CR LF file is written with LF")
            << QByteArray("a\tx\r\nb\ty\r\n")
            << Lines({"PrefFileVer\t1", "Units:\tMPH", "a\tx", "b\ty"});
        QTest::newRow("text after a second tab is dropped")
            << QByteArray("k\ta\tb\n") << Lines({"PrefFileVer\t1", "Units:\tMPH", "k\ta"});
        QTest::newRow("keys nobody reads are kept")
            << QByteArray("Zzz:\t9\nUnits:\tKnots\n")
            << Lines({"PrefFileVer\t1", "Units:\tKnots", "Zzz:\t9"});
        // The file holds a, an escaped backslash, b, an escaped tab and c. These are decoded on
        // load and re-encoded on save to the same bytes.
        QTest::newRow("escapes are written as read")
            << QByteArray("k\ta\\\\b\\tc\n")
            << Lines({"PrefFileVer\t1", "Units:\tMPH", "k\ta\\\\b\\tc"});
    }
    void writtenBack() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, saved);
        QVERIFY(pFx->WriteFile(file));
        LoadPrefs();
        QVERIFY(SavePrefs());
        QCOMPARE(pFx->ReadFile(), saved);
    }

    // Nothing to read: no message, no change, and no hang on a FIFO or a device.
    void nothingToRead_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("no file") << "none";
        QTest::newRow("no preferences folder") << "no folder";
        QTest::newRow("a folder with the file's name") << "folder";
        QTest::newRow("symlink to /dev/zero") << "zero";
        QTest::newRow("FIFO with no writer") << "fifo";
        QTest::newRow("unreadable file") << "unreadable";
    }
    // Each kind puts something at the preferences path that is not a readable file. The store is
    // snapshotted after setup and must be unchanged after LoadPrefs.
    void nothingToRead() {
        QFETCH(QString, kind);
        // The encoded 8-bit form of the path, needed by the POSIX calls mkfifo and chmod.
        const QByteArray path = QFile::encodeName(pFx->PrefsPath());
        if (kind == "no folder") {
            QVERIFY(QDir(Folder()).removeRecursively());
        } else if (kind == "folder") {
            QVERIFY(QDir().mkdir(pFx->PrefsPath()));
        } else if (kind == "zero") {
            if (!QFileInfo::exists(QStringLiteral("/dev/zero")))
                QSKIP("no /dev/zero here");
            // Reading /dev/zero never reaches end of file, so this row passes only if LoadPrefs
            // stops without reading the link to the end.
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), pFx->PrefsPath()));
        } else if (kind == "fifo") {
            // Opening a FIFO for reading blocks until a writer appears, so the load must not open
            // it in a way that waits.
            QCOMPARE(mkfifo(path.constData(), 0600), 0);
        } else if (kind == "unreadable") {
            // Root ignores permission bits, so mode 0 would not make the file unreadable and the
            // row would test nothing.
            if (geteuid() == 0)
                QSKIP("root reads files whatever their permissions");
            QVERIFY(pFx->WriteFile("Units:\tKPH\n"));
            // With every permission removed, the KPH line written above must not reach the store.
            QCOMPARE(chmod(path.constData(), 0), 0);
        }
        const QStringList before = PrefsFixture::Snapshot();
        LoadPrefs();
        QCOMPARE(PrefsFixture::Snapshot(), before);
        QCOMPARE(pFx->dialogs.messages, QStringList());
    }

    // ---- What a save writes ----

    void saveWritesEveryKindAsText() {
        // Booleans are written as True/False and Int32 as signed decimal. Text is written as UTF-8
        // with tab and backslash escaped, and new keys follow the default in the order they were
        // set.
        SetPrefsItem(QStringLiteral("PostInternet:"), true);
        SetPrefsItem(QStringLiteral("DirInvert"), false);
        SetPrefsItem(QStringLiteral("WindowLeft:"), qint32(-1));
        // The value ends in a tab and a backslash. Written as \t and \\, they leave the line with
        // exactly one field separator.
        SetPrefsItem(QStringLiteral("Name:"), QString::fromUtf8("Böe\t\\"));
        QVERIFY(SavePrefs());
        // UTF-8 without a byte-order mark, a line end after every line.
        QCOMPARE(pFx->ReadFile(),
                 Lines({"PrefFileVer\t1", "Units:\tMPH", "PostInternet:\tTrue", "DirInvert\tFalse",
                        "WindowLeft:\t-1", "Name:\tB\xC3\xB6\x65\\t\\\\"}));

        // Reads the saved file back, and the typed getters recover the original values, tab and
        // backslash included.
        PrefsFixture::Reload();
        QCOMPARE(GetBoolean(QStringLiteral("PostInternet:")), true);
        QCOMPARE(GetBoolean(QStringLiteral("DirInvert")), false);
        QCOMPARE(GetInt32(QStringLiteral("WindowLeft:")), -1);
        QCOMPARE(GetText(QStringLiteral("Name:")), QString::fromUtf8("Böe\t\\"));
    }

    void roundTrip_data() {
        QTest::addColumn<QString>("value");
        // a, backslash, tab, b: the backslash and the tab must be escaped separately, or reload
        // would read the backslash and the t after it as one escape.
        QTest::newRow("backslash before a tab") << "a\\\tb";
        QTest::newRow("trailing backslash and LF") << "C:\\logs\\\n";
        QTest::newRow("self-test multi-line") << "This is a\nmulti-line test.";
        QTest::newRow("self-test tab") << "This test\thas a tab in it.";
        QTest::newRow("self-test backslashes")
            << "This is \\not\\ a \\tab\\ test.  \\Really\\ not!";
        QTest::newRow("CR LF and lone CR") << "a\r\nb\rc";
        // Backslash-letter pairs, not control characters. Each backslash must be doubled on save
        // so reload does not turn them into a tab, LF or CR.
        QTest::newRow("escape-looking text") << "\\t\\n\\r\\\\";
        QTest::newRow("empty") << "";
        // Blanks at both ends must survive, since values are not trimmed.
        QTest::newRow("blanks around") << "  x  ";
        QTest::newRow("unicode") << QString::fromUtf8("Straße 風速 😀 ±5°");
    }
    void roundTrip() {
        QFETCH(QString, value);
        // Neighbours on both sides show that a value never spills into another line.
        SetPrefsItem(QStringLiteral("Before:"), QStringLiteral("1"));
        SetPrefsItem(QStringLiteral("Value:"), value);
        SetPrefsItem(QStringLiteral("After:"), QStringLiteral("2"));
        QVERIFY(SavePrefs());
        PrefsFixture::Reload();
        // The whole snapshot is compared, so a value whose line end escaped encoding would show up
        // as an extra key or a cut value.
        QCOMPARE(PrefsFixture::Snapshot(), (QStringList{"PrefFileVer=1", "Units:=MPH", "Before:=1",
                                                        "Value:=" + value, "After:=2"}));
    }

    // With the folder removed, SavePrefs must create it before writing the version line and the
    // default.
    void saveCreatesMissingFolder() {
        QVERIFY(QDir(Folder()).removeRecursively());
        QVERIFY(SavePrefs());
        QCOMPARE(pFx->ReadFile(), Lines({"PrefFileVer\t1", "Units:\tMPH"}));
    }

    // The link is dangling at first. After the save it must still be a link, and its target must
    // hold the saved text, so the save wrote through the link and did not replace it with a file.
    void saveThroughSymlinkKeepsTheLink() {
        const QString target = pFx->folders.Path(QStringLiteral("Documents/real-prefs.txt"));
        QVERIFY(QFile::link(target, pFx->PrefsPath()));
        QVERIFY(SavePrefs());
        QVERIFY(QFileInfo(pFx->PrefsPath()).isSymLink());
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), Lines({"PrefFileVer\t1", "Units:\tMPH"}));
    }

    // ---- Saves that cannot be made: the old file and the values in memory stay ----

    void failedSaveKeepsOldFile_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("disk full (file size limit)") << "size limit";
        QTest::newRow("read-only folder") << "read-only";
    }
    // First saves a known file, then changes memory and tries a save under the fault. It checks
    // file, folder, memory and messages, and finally saves again with the fault gone.
    void failedSaveKeepsOldFile() {
        QFETCH(QString, fault);
        SetPrefsItem(QStringLiteral("Units:"), QStringLiteral("KPH"));
        QVERIFY(SavePrefs());
        const QByteArray old = pFx->ReadFile();

        SetPrefsItem(QStringLiteral("Units:"), QStringLiteral("M/S"));
        // A 200,000-character value makes the new file larger than the 64 KiB cap below, so the
        // size-limit row fails while writing.
        SetPrefsItem(QStringLiteral("Big:"), QString(200000, QLatin1Char('x')));
        const QStringList memory = PrefsFixture::Snapshot();
        {
            // The optional holders keep the fault in place until the closing brace, where their
            // destructors run before the checks that follow.
            std::optional<FileSizeLimit> limit;
            std::optional<UnwritableFolder> unwritable;
            if (fault == "size limit") {
                limit.emplace(64 * 1024);
                QVERIFY(limit->ok);
            } else {
                unwritable.emplace(Folder());
                if (!unwritable->ok)
                    QSKIP("this process writes into read-only folders and cannot mark one "
                          "immutable");
            }
            QVERIFY(!SavePrefs());
        }
        // The old file is byte for byte intact, and the folder holds only testprefs.txt, so no
        // temporary file is left.
        QCOMPARE(pFx->ReadFile(), old);
        QCOMPARE(FolderEntries(Folder()), QStringList{"testprefs.txt"});
        // The failed save leaves the store as it was, the 200,000-character value included, and
        // shows no dialog.
        QCOMPARE(PrefsFixture::Snapshot(), memory);
        QCOMPARE(pFx->dialogs.messages, QStringList());

        // With the fault gone, the same values save.
        QVERIFY(SavePrefs());
        PrefsFixture::Reload();
        QCOMPARE(PrefsFixture::Snapshot(), memory);
    }

    // On Linux every write to /dev/full fails with ENOSPC. The save must fail quietly through the
    // link and leave both the link and the device in place.
    void saveToDevFullThroughSymlinkFails() {
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), pFx->PrefsPath()));
        const QStringList memory = PrefsFixture::Snapshot();
        QVERIFY(!SavePrefs());
        // The link and the device are untouched, nothing is left in the folder or in /dev.
        const QFileInfo link(pFx->PrefsPath());
        QVERIFY(link.isSymLink());
        QCOMPARE(link.symLinkTarget(), QStringLiteral("/dev/full"));
        // isFile is false for a device node, so this fails if anything replaced /dev/full with a
        // regular file.
        QVERIFY(!QFileInfo(QStringLiteral("/dev/full")).isFile());
        QCOMPARE(FolderEntries(Folder()), QStringList{"testprefs.txt"});
        QCOMPARE(PrefsFixture::Snapshot(), memory);
        QCOMPARE(pFx->dialogs.messages, QStringList());
    }

    void saveFailsWithoutReplaceableFile_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("parent of the file is a regular file") << "folder is file";
        QTest::newRow("a folder has the file's name") << "file is folder";
        QTest::newRow("a FIFO has the file's name") << "fifo";
    }
    // In each fault nothing at the path can be replaced by a regular file. SavePrefs must return
    // false, keep the store and show nothing.
    void saveFailsWithoutReplaceableFile() {
        QFETCH(QString, fault);
        if (fault == "folder is file") {
            // Neither root nor anyone else can create the folder or a file inside it.
            QVERIFY(QDir(Folder()).removeRecursively());
            QFile blocker(Folder());
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            QCOMPARE(blocker.write("not a folder"), 12);
        }
        if (fault == "file is folder")
            QVERIFY(QDir().mkdir(pFx->PrefsPath()));
        if (fault == "fifo")
            QCOMPARE(mkfifo(QFile::encodeName(pFx->PrefsPath()).constData(), 0600), 0);

        SetPrefsItem(QStringLiteral("Units:"), QStringLiteral("KPH"));
        const QStringList memory = PrefsFixture::Snapshot();
        QVERIFY(!SavePrefs());
        QCOMPARE(PrefsFixture::Snapshot(), memory);
        QCOMPARE(pFx->dialogs.messages, QStringList());
    }

    // ---- Files that are not preferences ----

    void randomBytes_data() {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<QByteArray>("alphabet"); // empty: every byte value
        QTest::newRow("256 KiB of any bytes") << 1u << QByteArray();
        // The restricted alphabet makes tabs, line ends and backslash escapes frequent, so
        // splitting and decoding are exercised far more often than with uniform bytes.
        QTest::newRow("256 KiB of tabs, line ends, backslashes and escape letters")
            << 2u << QByteArray("\t\n\r\\tnrx\xC3\xA9\xFF");
    }
    // Any file content must load without a message, and whatever store it yields must save and
    // reload to the same snapshot.
    void randomBytes() {
        QFETCH(quint32, seed);
        QFETCH(QByteArray, alphabet);
        // A fixed seed makes the 256 KiB of content the same on every run, so a failure can be
        // reproduced.
        QRandomGenerator random(seed);
        QByteArray bytes(256 * 1024, '\0');
        for (char& byte : bytes) {
            const quint32 r = random.generate();
            byte =
                alphabet.isEmpty() ? char(r & 0xFF) : alphabet.at(qsizetype(r % alphabet.size()));
        }
        QVERIFY(pFx->WriteFile(bytes));
        LoadPrefs();
        // Whatever was read survives a save and the next start unchanged.
        const QStringList loaded = PrefsFixture::Snapshot();
        // More than the two entries present before the load (PrefFileVer and Units:), so the
        // random file added at least one key.
        QVERIFY(loaded.size() > 2);
        QVERIFY(SavePrefs());
        PrefsFixture::Reload();
        QCOMPARE(PrefsFixture::Snapshot(), loaded);
        QCOMPARE(pFx->dialogs.messages, QStringList());
    }

    void hugeFileReadsOnlyItsStart() {
        // 10 MB: numbered 20-byte lines well past the limit, then one repeated line. The whole
        // lines within the first MaxFileBytes (1 MiB: 52,428 lines) are read; the line cut by the
        // limit and everything after it are ignored.
        constexpr int lineBytes = 20;
        const auto key = [](int i) {
            return QStringLiteral("k%1").arg(i, 7, 10, QLatin1Char('0'));
        };
        // 52,428 + 1,000 = 53,428 lines of 20 bytes, which is 1,068,560 bytes and passes the
        // 1,048,576-byte limit.
        const int numbered = int(MaxFileBytes / lineBytes) + 1000;
        QByteArray bytes;
        for (int i = 0; i < numbered; ++i)
            bytes += (key(i) + QStringLiteral("\t0123456789\n")).toLatin1();
        const QByteArray tail("Tail:\t0123456789012\n");
        QCOMPARE(tail.size(), lineBytes);
        // (10,000,000 − 1,068,560) / 20 = 446,572 tail lines with no remainder, so the total is
        // exactly 10,000,000.
        bytes += tail.repeated((10'000'000 - bytes.size()) / lineBytes);
        QCOMPARE(bytes.size(), qsizetype(10'000'000));
        QVERIFY(pFx->WriteFile(bytes));

        LoadPrefs();
        const int whole = int(MaxFileBytes / lineBytes);
        // PrefFileVer and Units: plus the 52,428 numbered keys.
        QCOMPARE(Keys().size(), 2 + whole);
        QCOMPARE(GetText(key(0)), QStringLiteral("0123456789"));
        QCOMPARE(GetText(key(whole - 1)), QStringLiteral("0123456789"));
        // HasPrefsItem shows no message, so these probes keep the message list empty for the check
        // below.
        QVERIFY(!HasPrefsItem(key(whole)));
        QVERIFY(!HasPrefsItem(QStringLiteral("Tail:")));
        QCOMPARE(GetText(QStringLiteral("Units:")), QStringLiteral("MPH"));
        QCOMPARE(pFx->dialogs.messages, QStringList());
    }

    void lineLongerThanTheLimitIsIgnored() {
        // No line end falls within the first MaxFileBytes, so no whole line is read and Units:
        // keeps MPH.
        QVERIFY(pFx->WriteFile("Units:\t" + QByteArray(10'000'000, 'K') + '\n'));
        LoadPrefs();
        QCOMPARE(PrefsFixture::Snapshot(), (QStringList{"PrefFileVer=1", "Units:=MPH"}));
    }

    void oneMegabyteLine() {
        // A million bytes of escapes: read whole, decoded, and saved back unchanged.
        const QByteArray encoded = QByteArray("a\\tb\\\\").repeated(1'000'000 / 7);
        QVERIFY(pFx->WriteFile("Units:\tKPH\nBig:\t" + encoded + "\nAfter:\t1\n"));
        LoadPrefs();
        const QString big = GetText(QStringLiteral("Big:"));
        // 142,857 × 4 = 571,428 decoded characters.
        QCOMPARE(big.size(), qsizetype(1'000'000 / 7) * 4);
        QVERIFY(big.startsWith(QStringLiteral("a\tb\\a\tb\\")));
        QCOMPARE(GetText(QStringLiteral("After:")), QStringLiteral("1"));
        QCOMPARE(GetText(QStringLiteral("Units:")), QStringLiteral("KPH"));

        QVERIFY(SavePrefs());
        PrefsFixture::Reload();
        QCOMPARE(GetText(QStringLiteral("Big:")), big);
        QCOMPARE(GetText(QStringLiteral("After:")), QStringLiteral("1"));
    }
};

// Generates a main with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestPrefsFile)
#include "tst_PrefsFile.moc"
