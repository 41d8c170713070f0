// SPDX-License-Identifier: GPL-3.0-or-later
#include "alerts/NtfyChannel.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

NtfyChannel::NtfyChannel(const Settings& settings, QObject* parent)
    : AlertChannel(parent), pSettings(settings) {
    pNetwork.setAutoDeleteReplies(true);
}

void NtfyChannel::Send(const AlertMessage& message) {
    QString server = pSettings.server.trimmed();
    while (server.endsWith(QLatin1Char('/')))
        server.chop(1);
    const QUrl url(server + QLatin1Char('/') +
                   QString::fromLatin1(QUrl::toPercentEncoding(pSettings.topic)));
    QNetworkRequest request(url);
    request.setTransferTimeout(pSettings.timeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("text/plain; charset=utf-8"));
    request.setRawHeader("X-Title", alerts::HeaderWord(message.title));
    const bool raised = message.state == QLatin1String("raised");
    request.setRawHeader("X-Priority", raised ? "4" : "3");
    QByteArray tags;
    if (message.state == QLatin1String("test"))
        tags = "test_tube";
    else if (!raised)
        tags = "white_check_mark";
    else
        tags = message.health ? "warning" : "wind_face";
    request.setRawHeader("X-Tags", tags);
    const QUrl click(pSettings.click.trimmed());
    if (click.isValid() &&
        (click.scheme() == QLatin1String("http") || click.scheme() == QLatin1String("https")))
        request.setRawHeader("X-Click", click.toEncoded());
    if (!pSettings.token.isEmpty())
        request.setRawHeader("Authorization",
                             "Bearer " + alerts::OneLine(pSettings.token, 400).toUtf8());
    QNetworkReply* reply = pNetwork.post(request, message.text.toUtf8());
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 200 && status < 300) {
            emit finished(true, QStringLiteral("sent"));
        } else if (status == 401 || status == 403) {
            emit finished(false, QStringLiteral("refused: the topic needs a token, or the token "
                                                "is wrong (HTTP %1)")
                                     .arg(status));
        } else if (status == 429) {
            emit finished(false, QStringLiteral("refused: too many messages (HTTP 429)"));
        } else if (status > 0) {
            emit finished(false, QStringLiteral("failed: the server answered HTTP %1").arg(status));
        } else if (reply->error() == QNetworkReply::OperationCanceledError) {
            emit finished(false,
                          QStringLiteral("no answer within %1 s").arg(pSettings.timeoutMs / 1000));
        } else {
            emit finished(false, QStringLiteral("failed: ") + reply->errorString());
        }
    });
}
