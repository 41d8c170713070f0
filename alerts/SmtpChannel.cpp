// SPDX-License-Identifier: GPL-3.0-or-later
#include "alerts/SmtpChannel.h"

#include <QDateTime>
#include <QLocale>
#include <QMetaObject>
#include <QPointer>
#include <QRunnable>
#include <QUuid>

#include <curl/curl.h>

#include <mutex>

namespace {

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Upload {
    QByteArray bytes;
    qsizetype offset = 0;
};

size_t ReadPayload(char* buffer, size_t size, size_t count, void* data) {
    auto* upload = static_cast<Upload*>(data);
    const qsizetype room = qsizetype(size * count);
    const qsizetype left = upload->bytes.size() - upload->offset;
    const qsizetype n = qMin(room, left);
    if (n <= 0)
        return 0;
    memcpy(buffer, upload->bytes.constData() + upload->offset, size_t(n));
    upload->offset += n;
    return size_t(n);
}

int Progress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<std::atomic<bool>*>(data)->load() ? 1 : 0;
}

QString Words(CURLcode code, long response, qint64 timeoutSeconds) {
    switch (code) {
    case CURLE_OK:
        return QStringLiteral("sent");
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("refused: the server did not accept the user or password");
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("failed: the server's name is not known");
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("failed: the server could not be reached");
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("no answer within %1 s").arg(timeoutSeconds);
    case CURLE_USE_SSL_FAILED:
        return QStringLiteral("refused: the server does not offer STARTTLS");
    case CURLE_PEER_FAILED_VERIFICATION:
        return QStringLiteral("refused: the server's certificate could not be verified");
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("failed: the TLS handshake did not succeed");
    case CURLE_ABORTED_BY_CALLBACK:
        return QStringLiteral("cancelled");
    default:
        break;
    }
    QString words = QStringLiteral("failed: ") + QString::fromUtf8(curl_easy_strerror(code));
    if (response > 0)
        words += QStringLiteral(" (the server said %1)").arg(response);
    return words;
}

} // namespace

SmtpChannel::SmtpChannel(const Settings& settings, QObject* parent)
    : AlertChannel(parent), pSettings(settings),
      pCancel(std::make_shared<std::atomic<bool>>(false)) {
    GlobalInit();
    pPool.setMaxThreadCount(1); // one message at a time, in order
}

SmtpChannel::~SmtpChannel() {
    pCancel->store(true);
    pPool.waitForDone();
}

QByteArray SmtpChannel::Compose(const Settings& s, const AlertMessage& message) {
    const QLocale c = QLocale::c();
    const QDateTime now = message.time.isValid() ? message.time : QDateTime::currentDateTimeUtc();
    QByteArray out;
    out +=
        "Date: " + c.toString(now.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toLatin1() +
        " +0000\r\n";
    out += "From: " + alerts::OneLine(s.from).toUtf8() + "\r\n";
    QStringList to;
    for (const QString& address : s.to)
        to << alerts::OneLine(address);
    out += "To: " + to.join(QStringLiteral(", ")).toUtf8() + "\r\n";
    out += "Subject: " + alerts::HeaderWord(QStringLiteral("Ventaro: ") + message.title) + "\r\n";
    out += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() +
           "@ventaro>\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: text/plain; charset=UTF-8\r\n";
    out += "Content-Transfer-Encoding: 8bit\r\n";
    out += "\r\n";
    QString body = message.text;
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    out += body.toUtf8().replace("\n", "\r\n") + "\r\n";
    return out;
}

void SmtpChannel::Send(const AlertMessage& message) {
    const Settings s = pSettings;
    const QByteArray payload = Compose(s, message);
    const std::shared_ptr<std::atomic<bool>> cancel = pCancel;
    QPointer<SmtpChannel> self(this);
    pPool.start([s, payload, cancel, self] {
        CURL* curl = curl_easy_init();
        if (!curl) {
            QMetaObject::invokeMethod(
                self,
                [self] {
                    if (self)
                        emit self->finished(false, QStringLiteral("failed: no mail library"));
                },
                Qt::QueuedConnection);
            return;
        }
        const bool tls = s.security == QLatin1String("tls");
        const QByteArray url =
            QStringLiteral("%1://%2:%3")
                .arg(tls ? QStringLiteral("smtps") : QStringLiteral("smtp"), s.server)
                .arg(s.port)
                .toUtf8();
        const QByteArray user = s.user.toUtf8();
        const QByteArray password = s.password.toUtf8();
        const QByteArray from = "<" + s.from.toUtf8() + ">";
        QList<QByteArray> rcpt;
        curl_slist* recipients = nullptr;
        for (const QString& address : s.to) {
            rcpt << "<" + address.toUtf8() + ">";
            recipients = curl_slist_append(recipients, rcpt.last().constData());
        }
        const QByteArray caFile = s.caFile.toLocal8Bit();
        Upload upload{payload, 0};
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
        curl_easy_setopt(curl, CURLOPT_USE_SSL,
                         s.security == QLatin1String("none") ? long(CURLUSESSL_NONE)
                                                             : long(CURLUSESSL_ALL));
        if (!user.isEmpty()) {
            curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
            curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        }
        if (!caFile.isEmpty())
            curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
        curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
        curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadPayload);
        curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE, long(payload.size()));
        const int connectLimit = qMin(s.timeoutSeconds, s.connectTimeoutSeconds);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(connectLimit));
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(s.timeoutSeconds));
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, cancel.get());
        const CURLcode code = curl_easy_perform(curl);
        long response = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response);
        // A time-out before the transfer began is the connect limit's (reaching the server
        // and its greeting), not the whole message's: the words name the limit that ended it.
        curl_off_t pretransfer = 0;
        curl_easy_getinfo(curl, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
        const int limit = pretransfer == 0 ? connectLimit : s.timeoutSeconds;
        curl_slist_free_all(recipients);
        curl_easy_cleanup(curl);
        const bool ok = code == CURLE_OK;
        const QString words = Words(code, response, limit);
        QMetaObject::invokeMethod(
            self,
            [self, ok, words] {
                if (self)
                    emit self->finished(ok, words);
            },
            Qt::QueuedConnection);
    });
}
