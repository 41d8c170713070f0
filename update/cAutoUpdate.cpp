// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/cAutoUpdate.h"

#include "platform/Platform.h"
#include "platform/WebAddress.h"
#include "update/UpdatePage.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>

namespace {

constexpr qint64 kWriteChunk = 64 * 1024;
// Bytes the download client may hold before we take them; we take them at every readyRead.
constexpr qint64 kReplyBuffer = 1024 * 1024;

} // namespace

cAutoUpdate::cAutoUpdate(const QString& updateHost, const QString& runningVersion, QObject* parent)
    : QObject(parent), pHost(updateHost), pRunningVersion(runningVersion) {}

cAutoUpdate::~cAutoUpdate() {
    if (pReply) {
        pReply->disconnect(this);
        pReply->abort();
        pReply = nullptr;
    }
    DiscardPart();
}

QString cAutoUpdate::ParseKey(const QString& key, const QString& text) {
    return UpdatePage::ParseKey(key, text);
}

void cAutoUpdate::CheckVersion(QObject* window) {
    // One check per checker: a second call while the page is awaited (the nested loop runs
    // menu commands too) or after a download started does nothing.
    if (pChecking || pDownloadStarted)
        return;
    pChecking = true;
    // Dialogs and the page wait run nested event loops, in which the checker or the window
    // may be deleted: the checker is re-checked after each, and the window is held weakly.
    QPointer<cAutoUpdate> self(this);
    QPointer<QObject> parentWindow(window);

    const QString page = FetchPage();
    if (!self)
        return;

    UpdateVersion = ParseKey(QStringLiteral("version"), page);
    if (UpdateVersion.isEmpty()) {
        platform::dialogs().Message(UpdatePage::PageNotFoundMessage(Vendor::HomePage()),
                                    parentWindow.data());
        if (self)
            FinishCheck();
        return;
    }
    if (!UpdatePage::IsNewer(pRunningVersion, UpdateVersion)) {
        platform::dialogs().Message(UpdatePage::CurrentVersionMessage(), parentWindow.data());
        if (self)
            FinishCheck();
        return;
    }

    UpdateURL = ParseKey(QStringLiteral("urlmac"), page);
    UpdateName = ParseKey(QStringLiteral("name"), page);
    UpdateDescription = ParseKey(QStringLiteral("description"), page);

    const bool accepted = platform::dialogs().AskAction(
        QStringLiteral("Update Available!"),
        UpdatePage::OfferExplanation(UpdateName, UpdateVersion, UpdateDescription),
        QStringLiteral("Update Now"), QStringLiteral("Cancel"), parentWindow.data());
    if (!self)
        return;
    if (accepted) {
        const QString chosen = platform::dialogs().SaveFile(
            platform::folders().Desktop(), QStringLiteral("Select the Save Location"),
            UpdatePage::SuggestedFileName(UpdateVersion), parentWindow.data());
        if (!self)
            return;
        SaveItem = chosen;
        if (!SaveItem.isEmpty())
            Update(SaveItem, parentWindow.data());
    }
    FinishCheck();
}

QString cAutoUpdate::FetchPage() {
    // Only locals from here on: the checker may be gone when the loop returns.
    QNetworkAccessManager pageClient;
    QNetworkReply* reply = pageClient.get(QNetworkRequest(QUrl(UpdatePage::PageAddress(pHost))));
    QByteArray body;
    bool capped = false;

    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(reply, &QIODevice::readyRead, &loop, [&] {
        body +=
            reply->read(std::min(reply->bytesAvailable(), UpdatePage::MaxPageBytes - body.size()));
        if (body.size() >= UpdatePage::MaxPageBytes) {
            // Enough: the values sit at the top of any sensible page.
            capped = true;
            loop.quit();
        }
    });
    limit.start(PageTimeoutMs);
    loop.exec();

    const bool complete = reply->isFinished() && reply->error() == QNetworkReply::NoError;
    if (complete)
        body += reply->read(std::max<qint64>(0, UpdatePage::MaxPageBytes - body.size()));
    // A page cut at the cap has not finished, so its error is not known yet: its status, which
    // came before the body, must say success.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool cappedPage = capped && status >= 200 && status <= 299;
    reply->disconnect();
    reply->abort();
    delete reply;
    // A time-out, a failure or an error status all leave the page empty.
    return complete || cappedPage ? QString::fromUtf8(body) : QString();
}

void cAutoUpdate::FinishCheck() {
    pChecking = false;
    if (!pDownloadStarted)
        deleteLater();
}

void cAutoUpdate::Update(const QString& file, QObject* /*window*/) {
    pDownloadStarted = true;
    SaveItem = file;
    emit downloadStarted(); // the progress window opens and takes this checker
    emit titleChanged(UpdateName);
    StartDownload();
    // File type and creator codes do not exist on this platform's file systems.
}

void cAutoUpdate::StartDownload() {
    const QUrl address(UpdateURL);
    if (!platform::IsWebAddress(address)) {
        // The address comes from the page: only a web address is fetched, never a local
        // file or another scheme.
        Event_Error(QNetworkReply::ProtocolUnknownError);
        return;
    }
    pPart = std::make_unique<QFile>(SaveItem + QStringLiteral(".part"));
    // Unbuffered: a failed write (disk full) shows in the result of write() itself.
    if (!pPart->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        pPart.reset();
        emit failed(UpdatePage::FileErrorTitle(SaveItem));
        return;
    }
    if (!pManager)
        pManager = new QNetworkAccessManager(this);
    QNetworkRequest request(address);
    request.setTransferTimeout(DownloadIdleTimeoutMs);
    pCancelled = false;
    pFileFailed = false;
    pReply = pManager->get(request);
    pReply->setReadBufferSize(kReplyBuffer);
    connect(pReply, &QIODevice::readyRead, this, &cAutoUpdate::WriteReceived);
    connect(pReply, &QNetworkReply::downloadProgress, this, &cAutoUpdate::Event_ReceiveProgress);
    connect(pReply, &QNetworkReply::finished, this, &cAutoUpdate::DownloadFinished);
}

void cAutoUpdate::WriteReceived() {
    if (!pReply || !pPart || pFileFailed)
        return;
    // Streamed to the file as it comes: the body is never held whole in memory.
    while (pReply->bytesAvailable() > 0) {
        const QByteArray chunk = pReply->read(kWriteChunk);
        if (chunk.isEmpty())
            break;
        if (pPart->write(chunk) != chunk.size()) {
            pFileFailed = true;
            pReply->abort(); // finishes the reply at once; DownloadFinished reports it
            return;
        }
    }
}

void cAutoUpdate::DownloadFinished() {
    QNetworkReply* reply = pReply;
    if (!reply)
        return;
    if (!pCancelled && !pFileFailed && reply->error() == QNetworkReply::NoError)
        WriteReceived(); // anything left after the last readyRead
    pReply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();

    if (pCancelled) {
        DiscardPart();
        return;
    }
    if (pFileFailed) {
        DiscardPart();
        emit failed(UpdatePage::FileErrorTitle(SaveItem));
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString url = reply->url().toString();
    const auto headers = reply->rawHeaderPairs();
    if (status == 404) {
        // The server's "not found" page is not the archive.
        DiscardPart();
        Event_DownloadComplete(url, status, headers, SaveItem);
        return;
    }
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        // Any other failure, including an error status whose body would otherwise pass for
        // the archive: reported in the window, which stays open. An HTTP error is shown by
        // its status, a transfer failure by the client's error code.
        DiscardPart();
        Event_Error(status >= 300 ? status : int(reply->error()));
        return;
    }
    if (!KeepPart()) {
        emit failed(UpdatePage::FileErrorTitle(SaveItem));
        return;
    }
    Event_DownloadComplete(url, status, headers, SaveItem);
}

bool cAutoUpdate::KeepPart() {
    if (!pPart)
        return false;
    const QString partPath = pPart->fileName();
    pPart->close();
    const bool written = pPart->error() == QFileDevice::NoError;
    pPart.reset();
    // rename() replaces a file the user chose to overwrite in one step.
    if (written && std::rename(QFile::encodeName(partPath).constData(),
                               QFile::encodeName(SaveItem).constData()) == 0)
        return true;
    QFile::remove(partPath);
    return false;
}

void cAutoUpdate::DiscardPart() {
    if (!pPart)
        return;
    const QString partPath = pPart->fileName();
    pPart->close();
    pPart.reset();
    QFile::remove(partPath);
}

void cAutoUpdate::CloseConnection() {
    if (!pReply)
        return;
    pCancelled = true;
    pReply->abort(); // emits finished at once: DownloadFinished removes the partial file
}

void cAutoUpdate::Event_ReceiveProgress(qint64 received, qint64 total) {
    emit progressChanged(received, total, UpdatePage::ProgressText(received, total));
}

void cAutoUpdate::Event_Error(int code) {
    emit failed(UpdatePage::DownloadErrorTitle(code));
}

void cAutoUpdate::Event_DownloadComplete(const QString& url, int httpStatus,
                                         const QList<QPair<QByteArray, QByteArray>>& /*headers*/,
                                         const QString& file) {
    QPointer<cAutoUpdate> self(this);
    const QString folder = QFileInfo(file).absolutePath();
    if (httpStatus == 404) {
        // Parented to whoever holds the download (the progress window), as the window's own.
        platform::dialogs().Message(
            UpdatePage::FileNotFoundMessage(httpStatus, url, Vendor::HomePage()), parent());
        if (!self)
            return; // the window (and with it this checker) went while the message was up
    }
    emit finished(); // the progress window closes, and deletes this checker later
    platform::OpenPathOrSay(folder);
}
