// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QUrl>

// One request as the listener read it off the connection.
class WebRequest {
public:
    enum class Method { Get, Head, Post, Other };
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    Method method() const { return pMethod; }
    // The target as sent ("/api/v1/history?from=-1h"), or an absolute address when sent so.
    const QUrl& url() const { return pUrl; }
    // Names and values as sent, in order.
    const Headers& headers() const { return pHeaders; }
    // The first header named `name` (any letter case), trimmed; empty when there is none.
    QByteArray value(QByteArrayView name) const;
    const QByteArray& body() const { return pBody; }
    bool Http10() const { return pHttp10; }

private:
    friend class HttpRequestReader;
    Method pMethod = Method::Other;
    QUrl pUrl;
    Headers pHeaders;
    QByteArray pBody;
    bool pHttp10 = false;
};

// The HTTP/1.x request reader of one connection, without the connection: bytes go in as they
// arrive, whole requests (line, headers, body by Content-Length or chunks) come out one after
// the other, and a request that breaks the rules or the size limit is refused with the status
// and text to answer. Once refused it reads nothing more.
class HttpRequestReader {
public:
    static constexpr qint64 MaxRequestBytes = 64 * 1024;

    enum class Outcome { Incomplete, Whole, Refused };

    // How many more bytes the reader takes now: up to one byte past the largest request.
    qint64 Room() const { return MaxRequestBytes + 1 - pBuffer.size(); }
    // Adds arrived bytes; the caller keeps to `Room()`.
    void Append(QByteArrayView bytes) { pBuffer.append(bytes); }

    // The next whole request in what has arrived, into `request` when `Whole`.
    Outcome Next(WebRequest& request);

    // What to answer after `Refused`.
    int RefusedStatus() const { return pStatus; }
    const char* RefusedText() const { return pText; }
    // The last request line's version was HTTP/1.0.
    bool Http10() const { return pHttp10; }
    bool Refused() const { return pStatus != 0; }

private:
    bool ReadHead();
    const char* ParseLine(const QByteArray& line);
    const char* ReadFraming();
    bool ReadBody();
    bool Refuse(int status, const char* text);

    QByteArray pBuffer; // arrived, not yet taken as a request
    WebRequest pRequest;
    qint64 pHeadBytes = 0;
    qint64 pDeclared = 0;
    int pStatus = 0;
    const char* pText = "";
    bool pHeadDone = false;
    bool pChunked = false;
    bool pHttp10 = false;
};
