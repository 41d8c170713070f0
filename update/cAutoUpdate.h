// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/Vendor.h"
#include "platform/Version.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <memory>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;

// The update checker: reads the vendor's update page, compares its version with the running
// one, offers a newer one and downloads the archive. It shows no window of its own: the
// download's start, title, progress and end are signals that a progress window (wAutoUpdate)
// turns into its labels; the messages go through platform::dialogs(). QtCore and QtNetwork
// only.
//
// Ownership: make one per check, on the heap, let a progress window follow it, and start it:
//     auto* checker = new cAutoUpdate();
//     wAutoUpdate::Follow(checker);
//     checker->CheckVersion(window);
// A check that ends without a download deletes its checker (deleteLater). Once a download
// starts, whoever takes it on downloadStarted becomes its Qt parent (the progress window) and
// deletes it when it closes; the checker's parent is also the parent of its later messages.
//
// The archive is written to "<chosen file>.part" and renamed to the chosen file only when the
// whole body arrived with a success status; a cancelled, failed or refused download removes the
// partial file, so nothing half-written carries the archive's name.
// Its name is described (CONTRIBUTING.md lists it); do not rename.
class cAutoUpdate : public QObject {
    Q_OBJECT
public:
    // --- Described names: spelled as documented (CONTRIBUTING.md lists them); do not rename.
    // Events of the download.
    void Event_ReceiveProgress(qint64 received, qint64 total);
    void Event_Error(int code);
    void Event_DownloadComplete(const QString& url, int httpStatus,
                                const QList<QPair<QByteArray, QByteArray>>& headers,
                                const QString& file);
    // Starts the download of UpdateURL into `file`: downloadStarted (the progress window takes
    // the checker), then titleChanged with UpdateName. `window` is the main window; it is not
    // needed here.
    void Update(const QString& file, QObject* window);
    // Runs the whole check; `window` (any QObject; the main window) is the parent of its
    // dialogs (may be null). The page is fetched "synchronously": a nested event loop, at most
    // PageTimeoutMs, while the program goes on handling events.
    void CheckVersion(QObject* window);
    static QString ParseKey(const QString& key, const QString& text);

    QString UpdateVersion;
    QString UpdateURL;
    QString UpdateName;
    QString UpdateDescription;
    QString SaveItem; // The chosen file, empty when none

    // --- The program's own.
    // `updateHost` is the base address of the update page, `runningVersion` the version
    // compared with the page's.
    explicit cAutoUpdate(const QString& updateHost = Vendor::UpdateHost(),
                         const QString& runningVersion = platform::version::ShortVersion(),
                         QObject* parent = nullptr);
    ~cAutoUpdate() override;

    // Ends the download at once, removing the partial file; no event follows. Nothing
    // happens when no download runs.
    void CloseConnection();
    bool IsDownloading() const { return pReply != nullptr; }

    // The longest wait for the update page.
    static constexpr int PageTimeoutMs = 5000;
    // The download gives up after this long without receiving a byte.
    int DownloadIdleTimeoutMs = 30000;

signals:
    // A download begins: the receiver shows its progress and takes the checker (setParent).
    void downloadStarted();
    // The line above the bar: the update's name.
    void titleChanged(const QString& text);
    // Bytes received and the total the client reports (-1 when unknown), with their text
    // ("1.18 MB of 10 MB").
    void progressChanged(qint64 received, qint64 total, const QString& text);
    // The download failed; `title` takes the line above the bar, and the window stays open.
    void failed(const QString& title);
    // The download ended (after any message): the progress window closes. The folder that
    // holds the file is opened right after.
    void finished();

private:
    QString FetchPage();
    void FinishCheck();
    void StartDownload();
    void WriteReceived();
    void DownloadFinished();
    bool KeepPart();
    void DiscardPart();

    QString pHost;
    QString pRunningVersion;
    bool pChecking = false;
    bool pDownloadStarted = false;
    // Set by CloseConnection: an abort we asked for, as opposed to a time-out (Qt reports
    // both as OperationCanceledError).
    bool pCancelled = false;
    bool pFileFailed = false;
    QNetworkAccessManager* pManager = nullptr; // the download client, a child
    QNetworkReply* pReply = nullptr;           // the download under way
    std::unique_ptr<QFile> pPart;              // "<SaveItem>.part" while downloading
};
