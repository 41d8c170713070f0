// SPDX-License-Identifier: GPL-3.0-or-later
// The note the service leaves for a window on this computer while it holds the board: written
// with or without the web page, naming its unit, readable by every user, never holding the
// token, and gone when the service stops. The service runs in this process on a
// pseudo-terminal board, with its runtime folder in a temporary folder.
#include "FixedSerialPorts.h"
#include "PtyBoard.h"
#include "TempFolders.h"

#include "platform/Platform.h"
#include "service/JournalSink.h"
#include "service/Service.h"
#include "service/ServicePrefs.h"
#include "web/ServicePage.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <sys/stat.h>

namespace {

constexpr char Token[] = "tok-93be07";

// Sets an environment variable for the scope, as it was before afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : pName(name), pHad(qEnvironmentVariableIsSet(name)), pOld(qgetenv(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv() {
        if (pHad)
            qputenv(pName, pOld);
        else
            qunsetenv(pName);
    }

private:
    const char* pName;
    bool pHad;
    QByteArray pOld;
};

} // namespace

class TestServiceNote : public QObject {
    Q_OBJECT

private slots:
    void noteWhileHoldingTheBoard_data() {
        QTest::addColumn<bool>("web");
        QTest::addColumn<QByteArray>("unitVariable");
        QTest::addColumn<QByteArray>("unit");
        QTest::newRow("user unit, page served") << true << QByteArray() << QByteArray("user");
        QTest::newRow("user unit, web off") << false << QByteArray() << QByteArray("user");
        QTest::newRow("system unit, page served")
            << true << QByteArray("system") << QByteArray("system");
        QTest::newRow("system unit, web off")
            << false << QByteArray("system") << QByteArray("system");
    }
    void noteWhileHoldingTheBoard() {
        QFETCH(bool, web);
        QFETCH(QByteArray, unitVariable);
        QFETCH(QByteArray, unit);
        TempFolders folders;
        platform::ScopedFolders scopedFolders(&folders);
        PtyBoard board;
        QVERIFY(board.isOpen());
        FixedSerialPorts ports{{board.slavePath()}};
        platform::ScopedSerialPorts scopedPorts(&ports);
        const QString runtime = folders.Path(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(runtime));
        const ScopedEnv runtimeVariable("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        const ScopedEnv unitScope("VENTARO_UNIT", unitVariable);

        const QString prefsPath = folders.Path(QStringLiteral("config/ventaroprefs.txt"));
        {
            QFile prefs(prefsPath);
            QVERIFY(prefs.open(QIODevice::WriteOnly));
            prefs.write("SerialPortStr:\t" + QFile::encodeName(board.slavePath()) +
                        "\nWebEnabled:\t" + (web ? "True" : "False") +
                        "\nWebPort:\t0\nWebBind:\t127.0.0.1\nWebToken:\t" + Token +
                        "\nWindDataFilePath:\t" +
                        QFile::encodeName(folders.Path(QStringLiteral("WindData.csv"))) + "\n");
        }
        ServicePrefs servicePrefs;
        QString error;
        QVERIFY2(servicePrefs.Load(prefsPath, &error), qPrintable(error));
        QFile null(QStringLiteral("/dev/null"));
        QVERIFY(null.open(QIODevice::WriteOnly));
        JournalSink journal(null.handle());

        Service service(journal, servicePrefs);
        service.Start();
        const QString path = ServicePage::NotePath(board.slavePath());
        QVERIFY(path.startsWith(runtime + QLatin1Char('/')));
        QFile note(path);
        QVERIFY(note.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = note.readAll().split('\n');
        note.close();
        QCOMPARE(lines.value(0).toLongLong(), QCoreApplication::applicationPid());
        QCOMPARE(lines.value(1).startsWith("http://"), web);
        QCOMPARE(lines.value(2), unit);
        QCOMPARE(lines.value(3), QFile::encodeName(board.slavePath()));
        for (const QByteArray& line : lines)
            QVERIFY(!line.contains(Token));
        // Readable by the desktop user, written only by the service.
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
        QCOMPARE(status.st_mode & 0777, mode_t(0644));

        // The window finds it, with or without a page, in its own runtime folder or the
        // system-wide unit's.
        const ServicePage::Note found = ServicePage::FindNote(
            board.slavePath(), {folders.Path(QStringLiteral("none")), runtime});
        QVERIFY(found.Found());
        QCOMPARE(found.address.isEmpty(), !web);
        QCOMPARE(found.unit,
                 unit == "system" ? ServicePage::Unit::System : ServicePage::Unit::User);

        service.Stop();
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_GUILESS_MAIN(TestServiceNote)
#include "tst_service_note.moc"
