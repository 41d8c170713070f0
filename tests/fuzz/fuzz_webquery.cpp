// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary query strings to the web API's range parser and checks what it may never
// allow: a range backwards or too long, a step below one second, more points than the bound.
#include "web/WebQuery.h"

#include <QUrlQuery>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    const qint64 now = 1797145163;
    const web::RangeRequest range = web::ParseRange(QUrlQuery(text), now, 24 * 3600);
    if (range.Ok()) {
        if (range.from >= range.to || range.to - range.from > web::MaxSpanSeconds)
            __builtin_trap();
        if (range.step < 1 || (range.to - range.from) / range.step > web::MaxPoints)
            __builtin_trap();
    } else if (range.error.size() > 200) {
        __builtin_trap();
    }
    // A lone time: parsed or refused, never out of the bounded range.
    if (const auto t = web::ParseTime(text, now))
        if (*t < -100000000000LL - now || *t > 100000000000LL)
            __builtin_trap();
    return 0;
}
