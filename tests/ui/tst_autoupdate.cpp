// SPDX-License-Identifier: GPL-3.0-or-later
// The update check and download against a local web server, with the progress window as a
// real widget; dialogs and the folder hand-off are recorded.
#include "LocalHttpServer.h"
#include "RecordingDesktop.h"
#include "RecordingDialogs.h"
#include "TempFolders.h"
#include "platform/Platform.h"
#include "platform/Vendor.h"
#include "ui/update/wAutoUpdate.h"
#include "update/UpdatePage.h"
#include "update/cAutoUpdate.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QNetworkReply>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// Tests the update checker `cAutoUpdate` and its shared progress window `wAutoUpdate` end to end,
// against a `LocalHttpServer` that serves the update page and the archive. `init` installs
// recording folders, dialogs and desktop into the platform hooks, and `cleanup` takes them down
// again. Each test then starts a check through `NewChecker` and `CheckVersion` and looks at
// several things: the dialogs asked, the requests the server saw, the files left on disk, what the
// window showed, and whether the checker and window released themselves. `kWebSite` is the home
// page that the expected error messages name.
const QString kWebSite = Vendor::HomePage();

// Builds an update page with the version, the download address under `urlmac`, the name and the
// description, each in its own tag. The parts go in without escaping, so a row can put any text
// inside a tag.
QByteArray Page(const QString& version, const QString& url, const QString& name = "Ventaro Fix",
                const QString& description = "Fixes things") {
    return ("<html><body><version>" + version + "</version><urlmac>" + url + "</urlmac><name>" +
            name + "</name><description>" + description + "</description></body></html>")
        .toUtf8();
}

// Wraps raw bytes and an HTTP status into a server reply; every other `Reply` field keeps its
// default.
LocalHttpServer::Reply Body(const QByteArray& body, int status = 200) {
    LocalHttpServer::Reply reply;
    reply.body = body;
    reply.status = status;
    return reply;
}

// A checker as the menu command makes it: the progress window follows its download.
cAutoUpdate* NewChecker(const QString& host, const QString& running) {
    // The checker has no parent and is not deleted here. The tests expect it to release itself
    // once the check or the download ends, and they watch for that through `QPointer` guards.
    auto* checker = new cAutoUpdate(host, running);
    wAutoUpdate::Follow(checker);
    return checker;
}

// What the progress window showed at the moment it closed.
class CloseWatcher : public QObject {
public:
    // The filter is installed on the window itself, so its `Close` event reaches `eventFilter`
    // before the window is destroyed and its children can still be read.
    explicit CloseWatcher(wAutoUpdate* window) { window->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only `Close` is recorded. The values are copied now because the tests then wait for the
        // window pointer to turn null.
        if (event->type() == QEvent::Close) {
            auto* window = static_cast<wAutoUpdate*>(watched);
            closed = true;
            title = window->stTitle->text();
            progress = window->stProgress->text();
            value = window->pbDownload->value();
            maximum = window->pbDownload->maximum();
        }
        // Returning false lets the close go ahead unchanged.
        return false;
    }
    // These defaults mean the window was never seen closing.
    bool closed = false;
    QString title, progress;
    int value = 0, maximum = 0;
};

} // namespace

// Each private slot runs as one test, with `init` before it and `cleanup` after it, so no fixture
// state carries over between tests.
class TestAutoUpdate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void windowLayout();
    void cancelWithoutCheckerOnlyCloses();

    void checkOutcome_data();
    void checkOutcome();
    void offerShowsNameVersionAndDescription();
    void savingCancelledEndsQuietly();
    void silentServerWaitsFiveSecondsWithoutFreezing();
    void checkerDeletedWhileWaiting();

    void downloadCompletes();
    void downloadWithoutTotalSize();
    void missingArchive404();
    void cancelMidDownload();
    void failedDownload_data();
    void failedDownload();
    void secondDownloadReplacesFirst();

private:
    // Starts a check of `version` (page at "/autoupdate.html") offering `archivePath` on the
    // server (or `archiveUrl` when given), answered "Update Now" and saved on the desktop.
    QPointer<cAutoUpdate> StartDownload(const LocalHttpServer::Reply& archive,
                                        const QString& archiveUrl = QString(),
                                        int idleTimeoutMs = 0);
    // The file name is the one suggested for version 9.9, following the pattern
    // `Ventaro<version>_Update.zip` shown in `offerShowsNameVersionAndDescription`.
    QString SavePath() const {
        return pFolders->Path(QStringLiteral("Desktop/Ventaro9.9_Update.zip"));
    }
    // `Existing` returns the shared window without making one, or nullptr when there is none.
    // `Instance`, as `windowLayout` shows, creates and shows a window.
    static wAutoUpdate* Window() { return wAutoUpdate::Existing(); }

    // These are owned here, but the platform hooks get raw pointers to them, so `cleanup` must
    // unhook the pointers before freeing the objects.
    std::unique_ptr<TempFolders> pFolders;
    std::unique_ptr<RecordingDialogs> pDialogs;
    std::unique_ptr<RecordingDesktop> pDesktop;
    std::unique_ptr<LocalHttpServer> pServer;
};

void TestAutoUpdate::init() {
    pFolders = std::make_unique<TempFolders>();
    pDialogs = std::make_unique<RecordingDialogs>();
    pDesktop = std::make_unique<RecordingDesktop>();
    // A fresh server per test starts with no replies and an empty request log.
    pServer = std::make_unique<LocalHttpServer>();
    platform::SetFolders(pFolders.get());
    platform::SetDialogs(pDialogs.get());
    platform::SetDesktop(pDesktop.get());
}

void TestAutoUpdate::cleanup() {
    // A window left open by a test is closed. Its deletion is deferred, so the test waits until
    // the pointer is null.
    if (QPointer<wAutoUpdate> window = Window()) {
        window->close();
        QTRY_VERIFY(window.isNull());
    }
    // The window goes first, so any download has ended before its server disappears. The hooks are
    // then set to nullptr before the recorders are destroyed, so the platform never holds dangling
    // pointers.
    pServer.reset();
    platform::SetFolders(nullptr);
    platform::SetDialogs(nullptr);
    platform::SetDesktop(nullptr);
    pDesktop.reset();
    pDialogs.reset();
    pFolders.reset();
}

QPointer<cAutoUpdate> TestAutoUpdate::StartDownload(const LocalHttpServer::Reply& archive,
                                                    const QString& archiveUrl, int idleTimeoutMs) {
    // With no `archiveUrl`, the archive is served from `/files/update.zip` on this server.
    // Otherwise the page points at the given address, which may be another server or not a web
    // address at all.
    const QString url =
        archiveUrl.isEmpty() ? pServer->Url(QStringLiteral("/files/update.zip")) : archiveUrl;
    // Version 9.9 is newer than the running 1.2.0, so the check always reaches the offer.
    pServer->SetReply("/autoupdate.html", Body(Page(QStringLiteral("9.9"), url)));
    // The archive reply is set even when the page points elsewhere; in that case it is simply
    // never requested.
    pServer->SetReply("/files/update.zip", archive);
    // The answers are queued in order: true is "Update Now" on the offer, and the save dialog
    // returns `SavePath`.
    pDialogs->actionAnswers = {true};
    pDialogs->saveAnswers = {SavePath()};
    auto* checker = NewChecker(pServer->BaseUrl(), QStringLiteral("1.2.0"));
    // Only a positive value overrides the idle limit; 0 keeps the checker's own value.
    if (idleTimeoutMs > 0)
        checker->DownloadIdleTimeoutMs = idleTimeoutMs;
    // The guard is taken before the check, because the checker may delete itself during or after
    // `CheckVersion`.
    QPointer<cAutoUpdate> guard(checker);
    // In these tests `CheckVersion` returns only after the page has been handled, so the download
    // and its window already exist when it comes back.
    checker->CheckVersion(nullptr);
    return guard;
}

void TestAutoUpdate::windowLayout() {
    // The first call makes and shows the window, and the second call must return that same object.
    QPointer<wAutoUpdate> window = wAutoUpdate::Instance();
    QVERIFY(window);
    QCOMPARE(wAutoUpdate::Instance(), window.data()); // one shared instance
    QVERIFY(window->isVisible());
    // The fixed 400×121 size, with minimum equal to maximum, keeps the child geometries below
    // exact.
    QCOMPARE(window->size(), QSize(400, 121));
    QCOMPARE(window->minimumSize(), window->maximumSize()); // not resizable
    QVERIFY(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(window->windowFlags() & Qt::WindowCloseButtonHint);

    auto* title = window->findChild<QLabel*>(QStringLiteral("stTitle"));
    auto* bar = window->findChild<QProgressBar*>(QStringLiteral("pbDownload"));
    auto* progress = window->findChild<QLabel*>(QStringLiteral("stProgress"));
    auto* cancel = window->findChild<QPushButton*>(QStringLiteral("btnCancel"));
    QVERIFY(title && bar && progress && cancel);
    QCOMPARE(title->geometry(), QRect(20, 17, 360, 20));
    QCOMPARE(bar->geometry(), QRect(20, 49, 360, 20));
    QCOMPARE(progress->geometry(), QRect(20, 70, 253, 20));
    QCOMPARE(cancel->geometry(), QRect(300, 81, 80, 20));
    QVERIFY(title->font().bold());
    QCOMPARE(title->text(), QString());
    // Plain text means a name containing markup on the update page is shown literally.
    QCOMPARE(title->textFormat(), Qt::PlainText); // the name comes from outside
    QCOMPARE(progress->font().pixelSize(), 10);   // points of a 72-dpi screen, as in the window
    QCOMPARE(title->font().pixelSize(), window->font().pixelSize()); // the system's size
    QCOMPARE(progress->text(), QString());
    // The bar starts at 0 of 100, before any download sets a byte total.
    QCOMPARE(bar->maximum(), 100);
    QCOMPARE(bar->value(), 0);
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    QVERIFY(cancel->isEnabled());
}

void TestAutoUpdate::cancelWithoutCheckerOnlyCloses() {
    QPointer<wAutoUpdate> window = wAutoUpdate::Instance();
    // Cancel with no checker attached has nothing to stop, so it only closes the window.
    QTest::mouseClick(window->btnCancel, Qt::LeftButton);
    // `Existing` forgets the window at once, even though the widget itself is deleted later.
    QCOMPARE(wAutoUpdate::Existing(), nullptr);
    QTRY_VERIFY(window.isNull());
    // No folder was opened.
    QVERIFY(pDesktop->calls.isEmpty());
    // The next reference makes a fresh window.
    QPointer<wAutoUpdate> next = wAutoUpdate::Instance();
    QVERIFY(next && next->isVisible());
}

// Each row gives the running version, the page bytes, the HTTP status and the expected message
// dialog.
void TestAutoUpdate::checkOutcome_data() {
    QTest::addColumn<QString>("running");
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<int>("status");      // 0: no server listens at the address
    QTest::addColumn<QString>("message"); // empty: the offer is expected instead
    const QString current = UpdatePage::CurrentVersionMessage();
    const QString notFound = UpdatePage::PageNotFoundMessage(kWebSite);
    // Port 1 is never fetched: every offer is answered "Cancel".
    const QString url = QStringLiteral("http://127.0.0.1:1/u.zip");
    QTest::newRow("newer on the page: offer") << "1.2.0" << Page("1.2.1", url) << 200 << "";
    QTest::newRow("equal: current") << "1.2.1" << Page("1.2.1", url) << 200 << current;
    QTest::newRow("older on the page: current") << "1.3.0" << Page("1.2.1", url) << 200 << current;
    // The comparison is part by part, by value. Here 2 < 10, so 1.10.0 is newer; a text comparison
    // would put "1.10" before "1.2".
    QTest::newRow("1.2.0 vs 1.10.0 by value: offer") << "1.2.0" << Page("1.10.0", url) << 200 << "";
    // The last parts are compared as numbers, 9 < 10.
    QTest::newRow("1.2.9 vs 1.2.10 by value: offer") << "1.2.9" << Page("1.2.10", url) << 200 << "";
    // 10 > 9, so the page's version is older and no offer is made.
    QTest::newRow("1.10.0 vs 1.9.0 by value: current")
        << "1.10.0" << Page("1.9.0", url) << 200 << current;
    // The missing third part counts as 0, so 1.2 equals 1.2.0.
    QTest::newRow("1.2 vs 1.2.0, missing part is 0: current")
        << "1.2" << Page("1.2.0", url) << 200 << current;
    QTest::newRow("letter case ignored: current")
        << "1.2.0b" << Page("1.2.0B", url) << 200 << current;
    // "v1.3.0" is not dotted numbers, so the whole strings are compared as text, where 'v' sorts
    // after '1'.
    QTest::newRow("not dotted numbers, text comparison: v1.3.0 offered to 1.2.0")
        << "1.2.0" << Page("v1.3.0", url) << 200 << "";
    // Only a complete `<version>…</version>` pair is read.
    QTest::newRow("closing tag without its opening tag: not found")
        << "1.2.0" << QByteArray("<html><body>1.3.0</version></body></html>") << 200 << notFound;
    // Tag names match regardless of letter case.
    QTest::newRow("tags in capitals: offer")
        << "1.2.0" << QByteArray("<VERSION>1.2.1</VERSION><URLMAC>u</URLMAC>") << 200 << "";
    QTest::newRow("page without a version: not found")
        << "1.2.0" << QByteArray("<html>moved</html>") << 200 << notFound;
    // Any status other than success means "not found", whatever the body holds.
    QTest::newRow("error page, even with a version: not found")
        << "1.2.0" << Page("1.2.1", url) << 404 << notFound;
    QTest::newRow("server error: not found") << "1.2.0" << QByteArray("oops") << 500 << notFound;
    // Only the start of the page is read, so a version near the top is found despite 1 MiB of
    // padding after it.
    QTest::newRow("version within the first 256 KiB of a big page: offer")
        << "1.2.0" << Page("1.2.1", url) + QByteArray(1024 * 1024, ' ') << 200 << "";
    // 300 KiB of spaces puts the version past the 256 KiB that is read.
    QTest::newRow("version beyond what is read: not found")
        << "1.2.0" << QByteArray(300 * 1024, ' ') + Page("1.2.1", url) << 200 << notFound;
    QTest::newRow("big error page, even with a version: not found")
        << "1.2.0" << Page("1.2.1", url) + QByteArray(1024 * 1024, ' ') << 404 << notFound;
    // Status 0 makes the test point the checker at a server that refuses connections.
    QTest::newRow("no server: not found") << "1.2.0" << QByteArray() << 0 << notFound;
}

void TestAutoUpdate::checkOutcome() {
    QFETCH(QString, running);
    QFETCH(QByteArray, page);
    QFETCH(int, status);
    QFETCH(QString, message);
    pServer->SetReply("/autoupdate.html", Body(page, status));
    // Answering "Cancel" ends every offer row without a save dialog or a download.
    pDialogs->actionAnswers = {false}; // "Cancel" on an offer
    // The refusing server is always made, but it is used only by the row with status 0.
    LocalHttpServer refusing;
    refusing.Refuse();

    auto* checker = NewChecker(status ? pServer->BaseUrl() : refusing.BaseUrl(), running);
    QPointer<cAutoUpdate> guard(checker);
    checker->CheckVersion(nullptr);

    if (status) {
        // Exactly one GET of the page is expected: no retry and no archive request.
        QCOMPARE(pServer->Requests().size(), 1);
        QCOMPARE(pServer->Requests()[0].method, QByteArray("GET"));
        QCOMPARE(pServer->Requests()[0].target, QByteArray("/autoupdate.html"));
    }
    if (message.isEmpty()) {
        QCOMPARE(pDialogs->messages, QStringList());
        QCOMPARE(pDialogs->asked.size(), 1);
        QVERIFY(pDialogs->asked[0].startsWith(QStringLiteral("Update Available!\n")));
        QCOMPARE(pDialogs->askedButtons, QStringList{QStringLiteral("Update Now|Cancel")});
    } else {
        QCOMPARE(pDialogs->messages, QStringList{message});
        QCOMPARE(pDialogs->asked, QStringList());
    }
    QCOMPARE(pDialogs->saveRequests, QStringList());
    // No download was started, so no window was made.
    QCOMPARE(Window(), nullptr);
    // A check without a download releases its checker.
    QTRY_VERIFY(guard.isNull());
}

void TestAutoUpdate::offerShowsNameVersionAndDescription() {
    // The name and the description appear in the offer, and the newline in the description is
    // kept.
    pServer->SetReply(
        "/autoupdate.html",
        Body(Page(QStringLiteral("1.2.1"), QStringLiteral("http://x/u.zip"),
                  QStringLiteral("Ventaro 1.2.1"), QStringLiteral("Line one\nLine two"))));
    pDialogs->actionAnswers = {true};
    auto* checker = NewChecker(pServer->BaseUrl(), QStringLiteral("1.2.0"));
    checker->CheckVersion(nullptr);
    QCOMPARE(pDialogs->asked,
             QStringList{QStringLiteral(
                 "Update Available!\nVentaro 1.2.1\nVersion: 1.2.1\n\nLine one\nLine two")});
    // The recorder joins the start folder, the dialog title and the suggested name with '|'. The
    // name is built from the page's version.
    QCOMPARE(pDialogs->saveRequests,
             QStringList{pFolders->Desktop() +
                         QStringLiteral("|Select the Save Location|Ventaro1.2.1_Update.zip")});
    // `UpdateURL` holds the `urlmac` text exactly as the page gave it.
    QCOMPARE(checker->UpdateURL, QStringLiteral("http://x/u.zip"));
}

void TestAutoUpdate::savingCancelledEndsQuietly() {
    // The version also tries to lead the suggested name out of the desktop folder.
    pServer->SetReply("/autoupdate.html",
                      Body(Page(QStringLiteral("2.0/../../evil"), pServer->Url("/u.zip"))));
    pDialogs->actionAnswers = {true};
    pDialogs->saveAnswers = {QString()}; // the save dialog is cancelled
    auto* checker = NewChecker(pServer->BaseUrl(), QStringLiteral("1.2.0"));
    QPointer<cAutoUpdate> guard(checker);
    checker->CheckVersion(nullptr);
    QCOMPARE(
        pDialogs->saveRequests,
        QStringList{pFolders->Desktop() +
                    QStringLiteral("|Select the Save Location|Ventaro2.0_____evil_Update.zip")});
    QCOMPARE(pDialogs->messages, QStringList());
    QCOMPARE(Window(), nullptr);
    QCOMPARE(pServer->Requests().size(), 1); // no download
    QTRY_VERIFY(guard.isNull());
}

void TestAutoUpdate::silentServerWaitsFiveSecondsWithoutFreezing() {
    // With `answer` false, the server takes the request but never replies, so the check runs until
    // its page timeout.
    LocalHttpServer::Reply silent;
    silent.answer = false;
    pServer->SetDefaultReply(silent);
    auto* checker = NewChecker(pServer->BaseUrl(), QStringLiteral("1.2.0"));
    QPointer<cAutoUpdate> guard(checker);
    // The parent window is held by a `unique_ptr` so the ticker can destroy it in the middle of
    // the wait.
    auto window = std::make_unique<QWidget>();

    // Events go on during the wait: timers tick, and a second start of the same check (the
    // menu command, say) is refused while the first waits.
    int ticks = 0;
    int connectionsSeen = 0;
    QTimer ticker;
    // The ticker fires every 50 ms while `CheckVersion` blocks, which proves the event loop keeps
    // running during the wait.
    connect(&ticker, &QTimer::timeout, this, [&] {
        ++ticks;
        connectionsSeen = std::max(connectionsSeen, pServer->OpenConnections());
        // A second start of the same check, made from inside the wait, must not open a second
        // connection; both `connectionsSeen` and `Requests` stay at 1.
        if (ticks == 2)
            checker->CheckVersion(window.get());
        if (ticks == 3)
            window.reset(); // the parent window goes away while the check waits
    });
    ticker.start(50);

    QElapsedTimer elapsed;
    elapsed.start();
    checker->CheckVersion(window.get());
    const qint64 waited = elapsed.elapsed();
    ticker.stop();

    // More than 3 ticks means the loop ran on past the point where the parent window was
    // destroyed.
    QVERIFY2(ticks > 3, qPrintable(QString::number(ticks)));
    QCOMPARE(connectionsSeen, 1);
    QCOMPARE(pServer->Requests().size(), 1);
    // The limit is five seconds: the check does not give up early (timer slack allowed).
    QVERIFY2(waited >= cAutoUpdate::PageTimeoutMs * 95 / 100, qPrintable(QString::number(waited)));
    QCOMPARE(pDialogs->messages, QStringList{UpdatePage::PageNotFoundMessage(kWebSite)});
    QTRY_COMPARE(pServer->OpenConnections(), 0); // the abandoned request is closed
    QTRY_VERIFY(guard.isNull());
}

void TestAutoUpdate::checkerDeletedWhileWaiting() {
    LocalHttpServer::Reply silent;
    silent.answer = false;
    pServer->SetDefaultReply(silent);
    auto* checker = NewChecker(pServer->BaseUrl(), QStringLiteral("1.2.0"));
    QPointer<cAutoUpdate> guard(checker);
    // The checker is deleted from inside its own wait. The raw `checker` is not touched after
    // `CheckVersion` returns.
    QTimer::singleShot(100, this, [&] { delete guard.data(); });
    checker->CheckVersion(nullptr);
    // `CheckVersion` must return even though its object is gone, and the guard shows the deletion
    // took effect.
    QVERIFY(guard.isNull());
    QCOMPARE(pDialogs->messages, QStringList()); // the check ended with its checker
    QTRY_COMPARE(pServer->OpenConnections(), 0);
}

void TestAutoUpdate::downloadCompletes() {
    // A 10 MiB body, generated by the server rather than held in memory here.
    const qint64 size = 10 * 1048576;
    LocalHttpServer::Reply archive;
    archive.bodySize = size;
    archive.contentType = "application/zip";
    // An earlier file at the save path shows that a finished download replaces it.
    QFile old(SavePath());
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("previous file") > 0);
    old.close();

    QPointer<cAutoUpdate> checker = StartDownload(archive);
    QPointer<wAutoUpdate> window = Window();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->Updater(), checker.data()); // the window keeps the checker alive
    QCOMPARE(window->stTitle->text(), QStringLiteral("Ventaro Fix"));
    // The watcher is set up before the download finishes, because the window closes itself on
    // success.
    CloseWatcher watcher(window);

    // A finished download closes the window; the test allows up to 60 s for that.
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 60000);
    QVERIFY(watcher.closed);
    // Here 10 × 1048576 bytes shows as "10 MB", so the text counts whole mebibytes.
    QCOMPARE(watcher.progress, QStringLiteral("10 MB of 10 MB"));
    // The bar counts bytes, so its maximum and its value both equal the size; 10 MiB fits in an
    // int.
    QCOMPARE(watcher.maximum, int(size));
    QCOMPARE(watcher.value, int(size));
    // On success the folder of the saved file, here the desktop, is opened once.
    QCOMPARE(pDesktop->calls, QStringList{QStringLiteral("open:") + pFolders->Desktop()});
    QCOMPARE(pDialogs->messages, QStringList());
    QVERIFY(checker.isNull());

    QCOMPARE(pServer->Requests().size(), 2);
    QCOMPARE(pServer->Requests()[1].target, QByteArray("/files/update.zip"));
    QFile file(SavePath());
    QCOMPARE(file.size(), size); // replaced the earlier file
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The last 26 bytes must match the server's generator, which shows the body arrived complete
    // up to its end.
    QVERIFY(file.seek(size - 26));
    const QByteArray tail = file.read(26);
    for (int i = 0; i < 26; ++i)
        QCOMPARE(tail[i], LocalHttpServer::GeneratedByte(size - 26 + i));
    // The download is written to a `.part` file first, and nothing of it is left once the final
    // file is in place.
    QVERIFY(!QFileInfo::exists(SavePath() + QStringLiteral(".part")));
}

void TestAutoUpdate::downloadWithoutTotalSize() {
    const qint64 size = 3 * 1048576;
    LocalHttpServer::Reply archive;
    archive.bodySize = size;
    // With no Content-Length the total is unknown to the client, so the expected text below is
    // derived from whatever maximum the bar ended with.
    archive.contentLength = false;
    QPointer<cAutoUpdate> checker = StartDownload(archive);
    QPointer<wAutoUpdate> window = Window();
    QVERIFY(window);
    CloseWatcher watcher(window);
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 60000);
    // The bar and the text follow the total the client reports, whatever it is.
    QVERIFY(watcher.closed);
    QVERIFY2(watcher.progress.startsWith(QStringLiteral("3 MB of ")), qPrintable(watcher.progress));
    QCOMPARE(watcher.progress, UpdatePage::ProgressText(size, watcher.maximum));
    QCOMPARE(pDesktop->calls, QStringList{QStringLiteral("open:") + pFolders->Desktop()});
    QCOMPARE(QFileInfo(SavePath()).size(), size);
    QTRY_VERIFY(checker.isNull());
}

void TestAutoUpdate::missingArchive404() {
    // The archive's address answers 404 with an HTML body.
    QPointer<cAutoUpdate> checker = StartDownload(Body("<html>Not Found</html>", 404));
    QPointer<wAutoUpdate> window = Window();
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 20000);
    // A missing archive is reported through a message dialog and the window closes. This differs
    // from the 500 row in `failedDownload`, where the window stays open with an error title.
    QCOMPARE(pDialogs->messages,
             QStringList{QStringLiteral("Error: 404\nurl: ") +
                         pServer->Url(QStringLiteral("/files/update.zip")) +
                         QStringLiteral("\nFile Not Found. Please visit ") + kWebSite});
    // The save folder is opened even after this error.
    QCOMPARE(pDesktop->calls, QStringList{QStringLiteral("open:") + pFolders->Desktop()});
    // The server's page is not kept as if it were the archive.
    QVERIFY(!QFileInfo::exists(SavePath()));
    QVERIFY(!QFileInfo::exists(SavePath() + QStringLiteral(".part")));
    QTRY_VERIFY(checker.isNull());
}

void TestAutoUpdate::cancelMidDownload() {
    LocalHttpServer::Reply archive;
    archive.bodySize = 10 * 1048576;
    // The first megabyte is sent, then the server holds the connection open, so the download
    // neither finishes nor fails.
    archive.stopAfter = 1048576; // a megabyte, then the server stalls
    archive.closeAtStop = false;
    QPointer<cAutoUpdate> checker = StartDownload(archive);
    QPointer<wAutoUpdate> window = Window();
    QVERIFY(window);
    // Bytes are on their way into the partial file (the client reports progress at most
    // every 100 ms, so the file is the sure sign).
    const QString part = SavePath() + QStringLiteral(".part");
    // Bytes in the `.part` file show the transfer has really begun.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(part).size() > 0, 20000);
    // The final file does not exist while the download is running.
    QVERIFY(!QFileInfo::exists(SavePath()));

    QTest::mouseClick(window->btnCancel, Qt::LeftButton);
    // `Existing` forgets the window at once, although the widget is deleted later.
    QCOMPARE(Window(), nullptr); // closed at once
    QTRY_VERIFY(window.isNull());
    QTRY_VERIFY(checker.isNull());
    // A cancel opens no folder, shows no message and leaves neither the final file nor the `.part`
    // file.
    QCOMPARE(pDesktop->calls, QStringList());
    QCOMPARE(pDialogs->messages, QStringList());
    QVERIFY(!QFileInfo::exists(SavePath()));
    QVERIFY(!QFileInfo::exists(SavePath() + QStringLiteral(".part")));
    QTRY_COMPARE(pServer->OpenConnections(), 0); // the transfer was really ended
}

// `kind` picks how the download fails, and `title` is the text the window must show.
void TestAutoUpdate::failedDownload_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::newRow("unreachable address")
        << "refused" << UpdatePage::DownloadErrorTitle(QNetworkReply::ConnectionRefusedError);
    QTest::newRow("connection lost mid-body")
        << "cut" << UpdatePage::DownloadErrorTitle(QNetworkReply::RemoteHostClosedError);
    // The idle limit ends a stalled transfer with `OperationCanceledError`, and that must show as
    // an error title rather than closing the window quietly.
    QTest::newRow("stalled past the idle limit is an error, not a cancel")
        << "stall" << UpdatePage::DownloadErrorTitle(QNetworkReply::OperationCanceledError);
    QTest::newRow("server error status") << "500" << UpdatePage::DownloadErrorTitle(500);
    QTest::newRow("not a web address")
        << "file" << UpdatePage::DownloadErrorTitle(QNetworkReply::ProtocolUnknownError);
    QTest::newRow("empty address")
        << "empty" << UpdatePage::DownloadErrorTitle(QNetworkReply::ProtocolUnknownError);
    // This title is built from the save name, not from a network error code.
    QTest::newRow("folder not writable")
        << "nofolder" << QStringLiteral("Error: Can't write Ventaro9.9_Update.zip");
}

void TestAutoUpdate::failedDownload() {
    QFETCH(QString, kind);
    QFETCH(QString, title);
    // A file of that name already there is left alone by a failed download.
    QFile old(SavePath());
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("previous file") > 0);
    old.close();

    // The refusing server serves only the "refused" row.
    LocalHttpServer refusing;
    refusing.Refuse();
    LocalHttpServer::Reply archive;
    archive.bodySize = 4 * 1048576;
    QString url;
    int idleTimeoutMs = 0;
    if (kind == QLatin1String("refused")) {
        url = refusing.Url(QStringLiteral("/update.zip"));
    } else if (kind == QLatin1String("cut")) {
        // With the default `closeAtStop`, the connection ends after 100000 of the 4 MiB.
        archive.stopAfter = 100000;
    } else if (kind == QLatin1String("stall")) {
        archive.stopAfter = 100000;
        archive.closeAtStop = false;
        // The idle limit is cut to 300 ms so the stall fails quickly.
        idleTimeoutMs = 300;
    } else if (kind == QLatin1String("500")) {
        // The whole archive reply is replaced by a 500 error page.
        archive = Body("<html>broken</html>", 500);
    } else if (kind == QLatin1String("file")) {
        url = QStringLiteral("file:///etc/passwd");
    } else if (kind == QLatin1String("empty")) {
        // A lone space must fail like any address with no web scheme.
        url = QStringLiteral(" ");
    }
    // This row cannot use `StartDownload`, because the save answer points into a folder that was
    // never created.
    if (kind == QLatin1String("nofolder")) {
        // Saved into a folder that does not exist.
        pServer->SetReply("/autoupdate.html",
                          Body(Page(QStringLiteral("9.9"), pServer->Url("/files/update.zip"))));
        pServer->SetReply("/files/update.zip", archive);
        pDialogs->actionAnswers = {true};
        pDialogs->saveAnswers = {pFolders->Path(QStringLiteral("gone/Ventaro9.9_Update.zip"))};
        NewChecker(pServer->BaseUrl(), QStringLiteral("1.2.0"))->CheckVersion(nullptr);
    } else {
        StartDownload(archive, url, idleTimeoutMs);
    }
    QPointer<wAutoUpdate> window = Window();
    QVERIFY(window);
    // The checker is taken from the window, since the "nofolder" row keeps no guard of its own.
    QPointer<cAutoUpdate> checker = window->Updater();
    QVERIFY(checker);

    // The test waits until the window shows the expected error title.
    QTRY_COMPARE_WITH_TIMEOUT(window->stTitle->text(), title, 20000);
    // The failure has ended the download state.
    QVERIFY(!checker->IsDownloading());
    // The window stays with the error until the user closes it.
    QCoreApplication::processEvents();
    QVERIFY(window && window->isVisible());
    QCOMPARE(pDesktop->calls, QStringList());
    QCOMPARE(pDialogs->messages, QStringList());
    // A failure removes its `.part` file and leaves the earlier file untouched.
    QVERIFY(!QFileInfo::exists(SavePath() + QStringLiteral(".part")));
    QFile kept(SavePath());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("previous file"));

    // Only the Cancel button closes the error window, and doing so releases the checker.
    QTest::mouseClick(window->btnCancel, Qt::LeftButton);
    QTRY_VERIFY(window.isNull());
    QTRY_VERIFY(checker.isNull());
    QCOMPARE(pDesktop->calls, QStringList());
}

void TestAutoUpdate::secondDownloadReplacesFirst() {
    // The menu command again while a download runs: the shared window moves to the new
    // download and the first one is stopped and released.
    LocalHttpServer::Reply stalled;
    // The first download stalls after 500000 bytes with the connection still open.
    stalled.bodySize = 10 * 1048576;
    stalled.stopAfter = 500000;
    stalled.closeAtStop = false;
    QPointer<cAutoUpdate> first = StartDownload(stalled);
    QPointer<wAutoUpdate> window = Window();
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(SavePath() + QStringLiteral(".part")).size() > 0, 20000);

    // The second download saves under Documents, so the folder opened at the end tells the two
    // downloads apart.
    const QString secondPath = pFolders->Path(QStringLiteral("Documents/second.zip"));
    LocalHttpServer::Reply small;
    small.bodySize = 1000;
    pServer->SetReply("/files/second.zip", small);
    pServer->SetReply("/autoupdate.html",
                      Body(Page(QStringLiteral("9.9"), pServer->Url("/files/second.zip"),
                                QStringLiteral("Second"))));
    pDialogs->actionAnswers = {true};
    pDialogs->saveAnswers = {secondPath};
    // This returns only after the second download has started in the shared window.
    QPointer<cAutoUpdate> second = NewChecker(pServer->BaseUrl(), QStringLiteral("1.2.0"));
    second->CheckVersion(nullptr);

    // The same window object now shows the second download.
    QCOMPARE(Window(), window.data());
    QCOMPARE(window->Updater(), second.data());
    QTRY_VERIFY(first.isNull());
    // Stopping the first download removes its `.part` file.
    QVERIFY(!QFileInfo::exists(SavePath() + QStringLiteral(".part")));
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 20000);
    QCOMPARE(QFileInfo(secondPath).size(), qint64(1000));
    // Only the second download opens a folder; the stopped first one opens nothing.
    QCOMPARE(pDesktop->calls, QStringList{QStringLiteral("open:") + pFolders->Documents()});
    QTRY_VERIFY(second.isNull());
}

// `QTEST_MAIN` creates the application object and runs every private slot. The moc include
// provides the meta-object for the `Q_OBJECT` class declared in this file.
QTEST_MAIN(TestAutoUpdate)
#include "tst_autoupdate.moc"
