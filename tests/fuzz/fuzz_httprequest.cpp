// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the web server's HTTP/1.x request reader, once in as large pieces as
// it takes and once split into pieces of pseudo-random sizes, and checks that both readings give
// the same requests and the same refusal, and what the reader may never do: hand out a body or
// hold a buffer past the request limit, or refuse with a status other than 400, 413 or 431.
#include "web/HttpRequestReader.h"

#include <algorithm>
#include <cstdint>

namespace {

struct Reading {
    QList<WebRequest> requests;
    int refused = 0;
};

bool Same(const WebRequest& a, const WebRequest& b) {
    return a.method() == b.method() && a.url() == b.url() && a.headers() == b.headers() &&
           a.body() == b.body() && a.Http10() == b.Http10();
}

// Reads `bytes` taking at most `piece(...)` bytes at a time, as a connection pulls them.
template <typename Piece> Reading Read(QByteArrayView bytes, Piece piece) {
    Reading out;
    HttpRequestReader reader;
    qsizetype at = 0;
    for (;;) {
        const qint64 room = reader.Room();
        if (room < 0 || room > HttpRequestReader::MaxRequestBytes + 1)
            __builtin_trap();
        const qsizetype take = std::min<qsizetype>({qsizetype(room), bytes.size() - at, piece()});
        reader.Append(bytes.sliced(at, take));
        at += take;
        for (;;) {
            WebRequest request;
            const HttpRequestReader::Outcome outcome = reader.Next(request);
            if (outcome == HttpRequestReader::Outcome::Refused) {
                out.refused = reader.RefusedStatus();
                if (out.refused != 400 && out.refused != 413 && out.refused != 431)
                    __builtin_trap();
                return out;
            }
            if (outcome == HttpRequestReader::Outcome::Incomplete)
                break;
            if (request.body().size() > HttpRequestReader::MaxRequestBytes ||
                !request.url().isValid())
                __builtin_trap();
            out.requests.append(request);
        }
        if (at == bytes.size())
            return out;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const Reading whole = Read(bytes, [] { return qsizetype(1) << 40; });
    // Piece sizes from a small generator seeded by the input's length and first byte.
    quint32 state = quint32(size) * 2654435761u + (size ? data[0] : 0u) + 1u;
    const Reading pieces = Read(bytes, [&state] {
        state = state * 1664525u + 1013904223u;
        return qsizetype((state >> 24) % 97 + 1);
    });
    if (whole.refused != pieces.refused || whole.requests.size() != pieces.requests.size())
        __builtin_trap();
    for (qsizetype i = 0; i < whole.requests.size(); ++i)
        if (!Same(whole.requests[i], pieces.requests[i]))
            __builtin_trap();
    return 0;
}
