// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/HttpRequestReader.h"

#include <algorithm>
#include <utility>

namespace {

enum class LineShape { Bad, Partial, Http10, Http11 };

// The shape of a request line, "METHOD SP target SP HTTP/1.x", or of its start when `complete`
// is false (no line end yet). Nothing more is parsed here: the rest is the parser's.
LineShape ShapeOf(QByteArrayView line, bool complete) {
    // A line's CR, or the CR of a line whose LF has not arrived yet.
    if (line.endsWith('\r'))
        line.chop(1);
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n && line[i] >= 'A' && line[i] <= 'Z')
        ++i;
    if (i == n)
        return complete ? LineShape::Bad : LineShape::Partial;
    if (i == 0 || line[i] != ' ')
        return LineShape::Bad;
    const qsizetype target = ++i;
    while (i < n && line[i] > ' ' && line[i] < 0x7f)
        ++i;
    if (i == n)
        return complete ? LineShape::Bad : LineShape::Partial;
    if (i == target || line[i] != ' ')
        return LineShape::Bad;
    const QByteArrayView version = line.sliced(i + 1);
    const QByteArrayView expected = "HTTP/1.";
    if (!complete) {
        const qsizetype m = std::min(version.size(), expected.size());
        if (version.first(m) != expected.first(m) || version.size() > expected.size() + 1)
            return LineShape::Bad;
        if (version.size() == expected.size() + 1 && (version.back() < '0' || version.back() > '9'))
            return LineShape::Bad;
        return LineShape::Partial;
    }
    if (version.size() != expected.size() + 1 || !version.startsWith(expected) ||
        version.back() < '0' || version.back() > '9')
        return LineShape::Bad;
    return version.back() == '0' ? LineShape::Http10 : LineShape::Http11;
}

struct Chunks {
    QByteArray body;
    qsizetype used = 0; // 0: not complete yet
    bool bad = false;
};
// A chunked body at the start of `bytes`: "SIZE[;ext]\r\n DATA \r\n" ... "0\r\n" trailers
// "\r\n".
Chunks Dechunk(const QByteArray& bytes) {
    Chunks out;
    qsizetype at = 0;
    for (;;) {
        const qsizetype lineEnd = bytes.indexOf('\n', at);
        if (lineEnd < 0)
            return out;
        QByteArray size = bytes.mid(at, lineEnd - at).trimmed();
        if (const qsizetype ext = size.indexOf(';'); ext >= 0)
            size.truncate(ext);
        bool ok = false;
        const qint64 n = size.size() <= 8 ? size.trimmed().toLongLong(&ok, 16) : -1;
        if (!ok || n < 0) {
            out.bad = true;
            return out;
        }
        at = lineEnd + 1;
        if (n == 0) {
            // Trailers, up to an empty line.
            for (;;) {
                const qsizetype end = bytes.indexOf('\n', at);
                if (end < 0)
                    return out;
                const bool empty = end == at || (end == at + 1 && bytes[at] == '\r');
                at = end + 1;
                if (empty) {
                    out.used = at;
                    return out;
                }
            }
        }
        if (bytes.size() < at + n + 1)
            return out;
        out.body += bytes.mid(at, n);
        at += n;
        if (bytes[at] == '\r')
            ++at;
        if (at >= bytes.size())
            return out;
        if (bytes[at] != '\n') {
            out.bad = true;
            return out;
        }
        ++at;
    }
}

} // namespace

QByteArray WebRequest::value(QByteArrayView name) const {
    for (const auto& [key, value] : pHeaders)
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

HttpRequestReader::Outcome HttpRequestReader::Next(WebRequest& request) {
    if (pStatus != 0)
        return Outcome::Refused;
    if (!pHeadDone && !ReadHead())
        return pStatus != 0 ? Outcome::Refused : Outcome::Incomplete;
    if (!ReadBody())
        return pStatus != 0 ? Outcome::Refused : Outcome::Incomplete;
    request = std::move(pRequest);
    pRequest = WebRequest();
    pHeadDone = false;
    pChunked = false;
    pDeclared = 0;
    return Outcome::Whole;
}

// The request line and headers; false while they are incomplete or were refused.
bool HttpRequestReader::ReadHead() {
    // Empty lines before a request line are allowed.
    qsizetype skip = 0;
    while (skip < pBuffer.size() && (pBuffer[skip] == '\r' || pBuffer[skip] == '\n'))
        ++skip;
    pBuffer.remove(0, skip);
    const qsizetype lineEnd = pBuffer.indexOf('\n');
    const QByteArrayView first =
        lineEnd < 0 ? QByteArrayView(pBuffer) : QByteArrayView(pBuffer).first(lineEnd);
    const LineShape shape = ShapeOf(first, lineEnd >= 0);
    if (shape == LineShape::Bad)
        return Refuse(400, "The request is not HTTP.");
    qsizetype end = pBuffer.indexOf("\r\n\r\n");
    qsizetype endSize = 4;
    const qsizetype bare = pBuffer.indexOf("\n\n");
    if (bare >= 0 && (end < 0 || bare < end)) {
        end = bare;
        endSize = 2;
    }
    if (end < 0) {
        if (pBuffer.size() > MaxRequestBytes)
            return Refuse(431, "The request's headers are too large.");
        return false;
    }
    const qint64 headSize = end + endSize;
    if (headSize > MaxRequestBytes)
        return Refuse(431, "The request's headers are too large.");
    pHttp10 = shape == LineShape::Http10;
    pRequest.pHttp10 = pHttp10;
    const QList<QByteArray> lines = pBuffer.first(end).split('\n');
    if (const char* why = ParseLine(lines.first().trimmed()))
        return Refuse(400, why);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype colon = line.indexOf(':');
        // A name is a token: no spaces, no folded continuation lines.
        if (colon <= 0 || line.first(colon).contains(' ') || line.first(colon).contains('\t'))
            return Refuse(400, "A header line is not a name, a colon and a value.");
        pRequest.pHeaders.append({line.first(colon), line.sliced(colon + 1).trimmed()});
    }
    if (const char* why = ReadFraming())
        return Refuse(400, why);
    pBuffer.remove(0, headSize);
    pHeadBytes = headSize;
    pHeadDone = true;
    if (pDeclared > MaxRequestBytes - headSize)
        return Refuse(413, "The request is too large.");
    return true;
}

// The method and target of a request line already known to be "METHOD target HTTP/1.x".
const char* HttpRequestReader::ParseLine(const QByteArray& line) {
    const QList<QByteArray> parts = line.split(' ');
    const QByteArray& method = parts[0];
    pRequest.pMethod = method == "GET"    ? WebRequest::Method::Get
                       : method == "HEAD" ? WebRequest::Method::Head
                       : method == "POST" ? WebRequest::Method::Post
                                          : WebRequest::Method::Other;
    pRequest.pUrl = QUrl::fromEncoded(parts[1], QUrl::TolerantMode);
    if (!pRequest.pUrl.isValid())
        return "The request's target is not a valid address.";
    return nullptr;
}

// How the body's end is known: a length, chunks, or no body at all.
const char* HttpRequestReader::ReadFraming() {
    int lengths = 0;
    for (const auto& [name, value] : std::as_const(pRequest.pHeaders)) {
        if (name.compare("content-length", Qt::CaseInsensitive) == 0) {
            // Two lengths make the body's end ambiguous (request smuggling behind a proxy
            // that reads the other one).
            if (++lengths > 1)
                return "The request has more than one Content-Length.";
            bool number = !value.isEmpty();
            for (const char c : value)
                number = number && c >= '0' && c <= '9';
            pDeclared = number && value.size() <= 18 ? value.toLongLong() : -1;
            if (pDeclared < 0)
                return "The request's Content-Length is not a number.";
        } else if (name.compare("transfer-encoding", Qt::CaseInsensitive) == 0) {
            if (value.compare("chunked", Qt::CaseInsensitive) != 0)
                return "Only the chunked transfer encoding is understood.";
            pChunked = true;
        }
    }
    if (pChunked && lengths > 0)
        return "The request has both Content-Length and Transfer-Encoding.";
    return nullptr;
}

// The body; false while it is incomplete or was refused.
bool HttpRequestReader::ReadBody() {
    if (!pChunked) {
        if (pBuffer.size() < pDeclared)
            return false;
        pRequest.pBody = pBuffer.first(pDeclared);
        pBuffer.remove(0, pDeclared);
        return true;
    }
    const Chunks chunks = Dechunk(pBuffer);
    if (chunks.bad)
        return Refuse(400, "The request's chunks cannot be read.");
    if (chunks.used == 0) {
        if (pHeadBytes + pBuffer.size() > MaxRequestBytes)
            return Refuse(413, "The request is too large.");
        return false;
    }
    if (pHeadBytes + chunks.used > MaxRequestBytes)
        return Refuse(413, "The request is too large.");
    pRequest.pBody = chunks.body;
    pBuffer.remove(0, chunks.used);
    return true;
}

// Nothing more is read after a refusal.
bool HttpRequestReader::Refuse(int status, const char* text) {
    pStatus = status;
    pText = text;
    pBuffer.clear();
    return false;
}
