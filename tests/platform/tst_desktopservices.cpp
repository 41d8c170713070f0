// SPDX-License-Identifier: GPL-3.0-or-later
// The real desktop hand-offs: revealing a file through the file manager's D-Bus service on a
// private bus started by the test (with a file manager played in-process), the fallback to
// opening the folder, and the answers when nothing opens a path. Folder openings are caught by a
// handler for file addresses; without one the offscreen platform opens nothing.
#include "TempFolders.h"
#include "platform/DesktopServices.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");

// The file manager on the bus: records what it is asked to show and answers as told.
class FakeFileManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    enum class Answer { Shown, Fails, Holds };
    explicit FakeFileManager(const QDBusConnection& bus) : pBus(bus) {}

    // Sends the answer held back by Holds.
    void Release() { pBus.send(held.createReply()); }

    Answer answer = Answer::Shown;
    QStringList asked; // the addresses of every ShowItems call
    QDBusMessage held;

public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString& startupId) {
        Q_UNUSED(startupId);
        asked << uris;
        if (answer == Answer::Fails) {
            sendErrorReply(QDBusError::Failed, QStringLiteral("cannot show"));
        } else if (answer == Answer::Holds) {
            setDelayedReply(true);
            held = message();
        }
    }

private:
    QDBusConnection pBus;
};

// Stands in for the desktop's default program for file addresses.
class FolderOpener : public QObject {
    Q_OBJECT
public:
    QStringList opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened << url.toLocalFile(); }
};

} // namespace

class TestDesktopServices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void reveal_data();
    void reveal();
    void lateAnswerOpensNoSecondWindow();
    void missingFileIsNotShown();

private:
    QDBusConnection CallerBus(bool connected);

    QTemporaryDir pBusDir;
    QProcess pDaemon;
    QString pAddress;
    std::unique_ptr<TempFolders> pFolders;
    std::unique_ptr<FolderOpener> pOpener;
    std::unique_ptr<FakeFileManager> pFileManager;
    QString pFile;
};

void TestDesktopServices::initTestCase() {
    // A bus of its own: no activatable services, nothing of the machine's session. Without the
    // receive rule (eavesdrop) the daemon never answers a client's Hello.
    QVERIFY(pBusDir.isValid());
    const QString config = pBusDir.filePath(QStringLiteral("bus.conf"));
    QFile conf(config);
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                              "Configuration 1.0//EN\"\n"
                              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                              "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                              "<auth>EXTERNAL</auth><policy context=\"default\">"
                              "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                              "<allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                              "</policy></busconfig>\n")
                   .arg(pBusDir.path())
                   .toUtf8());
    conf.close();
    pDaemon.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--nofork"), QStringLiteral("--config-file=") + config,
                   QStringLiteral("--print-address=1")});
    QVERIFY2(pDaemon.waitForStarted(10000), "dbus-daemon is needed (scripts/install-deps.sh)");
    while (!pDaemon.canReadLine())
        QVERIFY2(pDaemon.waitForReadyRead(10000), "dbus-daemon printed no address");
    pAddress = QString::fromUtf8(pDaemon.readLine()).trimmed();
    QVERIFY(!pAddress.isEmpty());
}

void TestDesktopServices::cleanupTestCase() {
    pDaemon.terminate();
    pDaemon.waitForFinished(10000);
}

void TestDesktopServices::init() {
    pFolders = std::make_unique<TempFolders>();
    pFile = pFolders->Path(QStringLiteral("Documents/WindData.csv"));
    QFile data(pFile);
    QVERIFY(data.open(QIODevice::WriteOnly));
    pOpener = std::make_unique<FolderOpener>();
    QDesktopServices::setUrlHandler(QStringLiteral("file"), pOpener.get(), "open");

    QDBusConnection fileManagerBus =
        QDBusConnection::connectToBus(pAddress, QStringLiteral("file-manager"));
    QVERIFY(fileManagerBus.isConnected());
    pFileManager = std::make_unique<FakeFileManager>(fileManagerBus);
    QVERIFY(
        fileManagerBus.registerObject(kPath, pFileManager.get(), QDBusConnection::ExportAllSlots));
}

void TestDesktopServices::cleanup() {
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
    QDBusConnection::disconnectFromBus(QStringLiteral("caller"));
    pFileManager.reset();
    pOpener.reset();
    pFolders.reset();
}

QDBusConnection TestDesktopServices::CallerBus(bool connected) {
    // A bus address where nothing listens stands for a desktop without a session bus.
    const QString address =
        connected ? pAddress
                  : QStringLiteral("unix:path=") + pBusDir.filePath(QStringLiteral("none"));
    return QDBusConnection::connectToBus(address, QStringLiteral("caller"));
}

void TestDesktopServices::reveal_data() {
    QTest::addColumn<bool>("bus");
    QTest::addColumn<bool>("service"); // a file manager owns its name on the bus
    QTest::addColumn<int>("answer");   // FakeFileManager::Answer
    QTest::addColumn<bool>("folderHandler");
    QTest::addColumn<bool>("asked");        // the file manager was asked
    QTest::addColumn<bool>("folderOpened"); // the folder was opened instead
    QTest::addColumn<bool>("shown");        // what the caller is told
    const int shows = int(FakeFileManager::Answer::Shown);
    const int fails = int(FakeFileManager::Answer::Fails);
    QTest::newRow("file manager shows the file: no folder")
        << true << true << shows << true << true << false << true;
    QTest::newRow("file manager answers an error: folder opened")
        << true << true << fails << true << true << true << true;
    QTest::newRow("no file manager on the bus: folder opened")
        << true << false << shows << true << false << true << true;
    QTest::newRow("no session bus: folder opened")
        << false << true << shows << true << false << true << true;
    QTest::newRow("error and nothing opens folders: not shown")
        << true << true << fails << false << true << false << false;
    QTest::newRow("no session bus and nothing opens folders: not shown")
        << false << true << shows << false << false << false << false;
}

void TestDesktopServices::reveal() {
    QFETCH(bool, bus);
    QFETCH(bool, service);
    QFETCH(int, answer);
    QFETCH(bool, folderHandler);
    QFETCH(bool, asked);
    QFETCH(bool, folderOpened);
    QFETCH(bool, shown);
    pFileManager->answer = FakeFileManager::Answer(answer);
    if (service)
        QVERIFY(QDBusConnection(QStringLiteral("file-manager")).registerService(kService));
    if (!folderHandler)
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    const QDBusConnection caller = CallerBus(bus);
    QCOMPARE(caller.isConnected(), bus);

    platform::DesktopServices desktop(caller);
    std::optional<bool> told;
    int answers = 0;
    desktop.RevealFile(pFile, [&](bool result) {
        told = result;
        ++answers;
    });
    QTRY_VERIFY(told.has_value());
    QCOMPARE(*told, shown);
    QCoreApplication::processEvents();
    QCOMPARE(answers, 1);
    QCOMPARE(pFileManager->asked,
             asked ? QStringList{QUrl::fromLocalFile(pFile).toString()} : QStringList());
    QCOMPARE(pOpener->opened, folderOpened ? QStringList{pFolders->Documents()} : QStringList());
}

void TestDesktopServices::lateAnswerOpensNoSecondWindow() {
    // A file manager that takes its time (starting up, say): the caller goes on at once, and
    // its late success opens nothing else.
    pFileManager->answer = FakeFileManager::Answer::Holds;
    QVERIFY(QDBusConnection(QStringLiteral("file-manager")).registerService(kService));
    platform::DesktopServices desktop(CallerBus(true));
    std::optional<bool> told;
    desktop.RevealFile(pFile, [&](bool result) { told = result; });
    QVERIFY(!told.has_value()); // returned before any answer
    QTRY_COMPARE(pFileManager->asked.size(), 1);
    QVERIFY(!told.has_value());

    pFileManager->Release();
    QTRY_VERIFY(told.has_value());
    QVERIFY(*told);
    QCOMPARE(pOpener->opened, QStringList());
}

void TestDesktopServices::missingFileIsNotShown() {
    QVERIFY(QDBusConnection(QStringLiteral("file-manager")).registerService(kService));
    platform::DesktopServices desktop(CallerBus(true));
    for (const QString& path : {QString(), pFolders->Path(QStringLiteral("Documents/gone.csv"))}) {
        std::optional<bool> told;
        desktop.RevealFile(path, [&](bool result) { told = result; });
        QVERIFY(told.has_value()); // at once
        QVERIFY(!*told);
    }
    QCoreApplication::processEvents();
    QCOMPARE(pFileManager->asked, QStringList());
    QCOMPARE(pOpener->opened, QStringList());
}

QTEST_MAIN(TestDesktopServices)
#include "tst_desktopservices.moc"
