// SPDX-License-Identifier: GPL-3.0-or-later
#include "logging/WebPoster.h"

#include "platform/WebAddress.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

WebPoster::WebPoster(QObject* parent, int timeoutMs)
    : QObject(parent), pTimeoutMs(timeoutMs > 0 ? timeoutMs : 15000) {}

WebPoster::~WebPoster() {
    // The manager deletes the replies still under way; cut them off first so that none of
    // them reports back into a poster that is being destroyed.
    if (!pManager)
        return;
    const auto replies = pManager->findChildren<QNetworkReply*>();
    for (QNetworkReply* reply : replies) {
        reply->disconnect(this);
        reply->abort();
    }
}

void WebPoster::Get(const QString& url) {
    const QUrl address(url);
    if (!platform::IsWebAddress(address)) {
        // Only web addresses are posted to (a "file:" address would read a local file).
        // The failure is reported from the event loop, like that of any request, so Get()
        // never calls back into its caller.
        QMetaObject::invokeMethod(
            this,
            [this] {
                emit errorOccurred(QNetworkReply::ProtocolUnknownError);
                emit requestFinished(QNetworkReply::ProtocolUnknownError);
            },
            Qt::QueuedConnection);
        return;
    }

    // Made at the first post: a station that never posts never loads the network stack.
    if (!pManager)
        pManager = new QNetworkAccessManager(this);
    QNetworkReply* reply = pManager->get(QNetworkRequest(address));
    ++pPending;

    // A total limit, not only an idle limit: a server that trickles bytes or never answers
    // must not hold a connection for ever.
    auto* limit = new QTimer(reply);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, reply, &QNetworkReply::abort);
    limit->start(pTimeoutMs);

    // The reply is of no interest; dropping its bytes as they come keeps memory flat even
    // when a page answers with a large body.
    connect(reply, &QIODevice::readyRead, reply, [reply] { reply->skip(reply->bytesAvailable()); });
    connect(reply, &QNetworkReply::errorOccurred, this,
            [this](QNetworkReply::NetworkError code) { emit errorOccurred(int(code)); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        --pPending;
        emit requestFinished(int(reply->error()));
        reply->deleteLater();
    });
}
