#pragma once
#include "platform/Vendor.h"
#include "platform/Version.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <memory>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class QWidget;
class wAutoUpdate;

// The update checker: reads the vendor's update page, compares its version with the running
// one, offers a newer one and downloads the archive under the progress window wAutoUpdate.
//
// Ownership: make one per check, on the heap, and start it:
//     auto* checker = new cAutoUpdate();
//     checker->CheckVersion(window);
// A check that ends without a download deletes its checker (deleteLater). Once a download
// starts, the progress window owns the checker (Qt parent) and deletes it when it closes.
//
// The archive is written to "<chosen file>.part" and renamed to the chosen file only when the
// whole body arrived with a success status; a cancelled, failed or refused download removes the
// partial file, so nothing half-written carries the archive's name.
class cAutoUpdate : public QObject {
    Q_OBJECT
public:
    // `updateHost` is the base address of the update page, `runningVersion` the version
    // compared with the page's.
    explicit cAutoUpdate(const QString& updateHost = Vendor::UpdateHost(),
                         const QString& runningVersion = platform::version::ShortVersion(),
                         QObject* parent = nullptr);
    ~cAutoUpdate() override;

    // Events of the download.
    void Event_ReceiveProgress(qint64 received, qint64 total);
    void Event_Error(int code);
    void Event_DownloadComplete(const QString& url, int httpStatus,
                                const QList<QPair<QByteArray, QByteArray>>& headers,
                                const QString& file);
    // Starts the download of UpdateURL into `file` under the progress window. `window` is
    // the main window; it is not needed here.
    void Update(const QString& file, QWidget* window);
    // Runs the whole check; `window` is the parent of its dialogs (may be null). The page
    // is fetched "synchronously": a nested event loop, at most PageTimeoutMs, while the
    // program goes on handling events.
    void CheckVersion(QWidget* window);
    static QString ParseKey(const QString& key, const QString& text);

    // Ends the download at once, removing the partial file; no event follows. Nothing
    // happens when no download runs.
    void CloseConnection();
    bool IsDownloading() const { return pReply != nullptr; }

    QString UpdateVersion;
    QString UpdateURL;
    QString UpdateName;
    QString UpdateDescription;
    QString SaveItem; // the chosen file, empty when none

    // The longest wait for the update page.
    static constexpr int PageTimeoutMs = 5000;
    // The download gives up after this long without receiving a byte.
    int DownloadIdleTimeoutMs = 30000;

private:
    QString FetchPage();
    void FinishCheck();
    void StartDownload();
    void WriteReceived();
    void DownloadFinished();
    bool KeepPart();
    void DiscardPart();
    void ShowTitle(const QString& text);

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
    QPointer<wAutoUpdate> pWindow;
};
