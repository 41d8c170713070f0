// SPDX-License-Identifier: GPL-3.0-or-later
// The update checker alone, without any widget: what it emits through a download, in order,
// against a local web server; dialogs and the folder hand-off are recorded.
#include "LocalHttpServer.h"
#include "RecordingDesktop.h"
#include "RecordingDialogs.h"
#include "TempFolders.h"
#include "platform/Platform.h"
#include "platform/Vendor.h"
#include "update/UpdatePage.h"
#include "update/cAutoUpdate.h"

#include <QNetworkReply>
#include <QPointer>
#include <QtTest>

class TestUpdateChecker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void download_data();
    void download();
};

void TestUpdateChecker::download_data() {
    QTest::addColumn<int>("status");          // of the archive; 0: nothing listens there
    QTest::addColumn<bool>("opens");          // a program is set up to open the folder
    QTest::addColumn<QStringList>("emitted"); // signals after downloadStarted, in order
    QTest::addColumn<bool>("notFound");       // the 404 message comes first
    const QString title = QStringLiteral("title:Ventaro Fix");
    QTest::newRow("complete: title, finished, folder opened")
        << 200 << true << QStringList{title, "finished"} << false;
    QTest::newRow("complete, no program for the folder: says so")
        << 200 << false << QStringList{title, "finished"} << false;
    QTest::newRow("archive missing: message, then finished")
        << 404 << true << QStringList{title, "finished"} << true;
    QTest::newRow("unreachable: failed with the error title, no end")
        << 0 << true
        << QStringList{title, "failed:" + UpdatePage::DownloadErrorTitle(
                                              QNetworkReply::ConnectionRefusedError)}
        << false;
}

void TestUpdateChecker::download() {
    QFETCH(int, status);
    QFETCH(bool, opens);
    QFETCH(QStringList, emitted);
    QFETCH(bool, notFound);
    TempFolders folders;
    RecordingDialogs dialogs;
    RecordingDesktop desktop;
    desktop.opens = opens;
    platform::ScopedFolders scopedFolders(&folders);
    platform::ScopedDialogs scopedDialogs(&dialogs);
    platform::ScopedDesktop scopedDesktop(&desktop);
    LocalHttpServer server;
    LocalHttpServer refusing;
    refusing.Refuse();

    const QString archive =
        status ? server.Url(QStringLiteral("/u.zip")) : refusing.Url(QStringLiteral("/u.zip"));
    LocalHttpServer::Reply page;
    page.body =
        ("<version>9.9</version><urlmac>" + archive + "</urlmac><name>Ventaro Fix</name>").toUtf8();
    server.SetReply("/autoupdate.html", page);
    LocalHttpServer::Reply body;
    body.status = status;
    body.bodySize = status == 200 ? 1048576 : 0;
    server.SetReply("/u.zip", body);
    dialogs.actionAnswers = {true};
    const QString saved = folders.Path(QStringLiteral("Desktop/Ventaro9.9_Update.zip"));
    dialogs.saveAnswers = {saved};

    // No progress window: `holder` takes the checker when its download starts, as a window
    // would, and ends it with the test.
    QObject holder;
    QPointer<cAutoUpdate> checker = new cAutoUpdate(server.BaseUrl(), QStringLiteral("1.2.0"));
    QStringList seen;
    QString progress;
    qsizetype messagesAtEnd = -1;
    qsizetype handOffsAtEnd = -1;
    connect(checker, &cAutoUpdate::downloadStarted, &holder, [&] {
        seen << QStringLiteral("started");
        checker->setParent(&holder);
    });
    connect(checker, &cAutoUpdate::titleChanged, &holder,
            [&](const QString& text) { seen << "title:" + text; });
    connect(checker, &cAutoUpdate::progressChanged, &holder,
            [&](qint64, qint64, const QString& text) { progress = text; });
    connect(checker, &cAutoUpdate::failed, &holder,
            [&](const QString& text) { seen << "failed:" + text; });
    connect(checker, &cAutoUpdate::finished, &holder, [&] {
        seen << QStringLiteral("finished");
        messagesAtEnd = dialogs.messages.size();
        handOffsAtEnd = desktop.calls.size();
    });
    checker->CheckVersion(nullptr);
    QVERIFY(checker); // the download holds it
    QTRY_VERIFY_WITH_TIMEOUT(!checker->IsDownloading(), 20000);

    QCOMPARE(seen, QStringList{QStringLiteral("started")} + emitted);
    if (status == 200)
        QCOMPARE(progress, QStringLiteral("1 MB of 1 MB"));
    const bool ended = emitted.endsWith(QStringLiteral("finished"));
    if (ended) {
        // Every message of the end comes before it, and the folder opens after it.
        QCOMPARE(messagesAtEnd, notFound ? 1 : 0);
        QCOMPARE(handOffsAtEnd, 0);
    }
    const QString folder = folders.Desktop();
    QCOMPARE(desktop.calls, ended ? QStringList{"open:" + folder} : QStringList());
    QStringList messages;
    if (notFound)
        messages << UpdatePage::FileNotFoundMessage(404, archive, Vendor::HomePage());
    if (ended && !opens)
        messages << "Could not open " + folder + ": no program is set up to open it.";
    QCOMPARE(dialogs.messages, messages);
    QCOMPARE(QFileInfo::exists(saved), status == 200);
}

QTEST_GUILESS_MAIN(TestUpdateChecker)
#include "tst_updatechecker.moc"
