// SPDX-License-Identifier: GPL-3.0-or-later
#include "wind/Quality.h"

namespace wind {

// Each flag maps to its lower-case word; the return after the switch answers "missing" for a value
// outside the enumerators, such as a stray byte cast to QcFlag.
QString QcFlagName(QcFlag flag) {
    switch (flag) {
    case QcFlag::Pass:
        return QStringLiteral("pass");
    case QcFlag::NotEvaluated:
        return QStringLiteral("not evaluated");
    case QcFlag::Suspect:
        return QStringLiteral("suspect");
    case QcFlag::Fail:
        return QStringLiteral("fail");
    case QcFlag::Missing:
        return QStringLiteral("missing");
    }
    return QStringLiteral("missing");
}

// Bit i of `reasons` selects names[i], so QcRange | QcStep (0x05) gives "range", "step"; bits
// above the seventh have no name and are ignored.
QStringList QcReasonNames(quint16 reasons) {
    static const char* const names[] = {"range",          "spike",       "step", "flat speed",
                                        "flat direction", "gust factor", "calm"};
    QStringList out;
    for (int bit = 0; bit < int(sizeof names / sizeof names[0]); ++bit)
        if (reasons & (1u << bit))
            out << QString::fromLatin1(names[bit]);
    return out;
}

namespace {
// Missing shares Fail's rank, and QcWorse keeps `a` on a tie, so QcWorse(Missing, Fail) gives
// Missing.
int Rank(QcFlag f) {
    switch (f) {
    case QcFlag::NotEvaluated:
        return 0;
    case QcFlag::Pass:
        return 1;
    case QcFlag::Suspect:
        return 2;
    case QcFlag::Fail:
    case QcFlag::Missing:
        return 3;
    }
    return 3;
}
} // namespace

QcFlag QcWorse(QcFlag a, QcFlag b) {
    return Rank(a) >= Rank(b) ? a : b;
}

QcFlag QcOverall(const QcVerdict& verdict) {
    // Folding in Pass lifts NotEvaluated (rank 0) to Pass, so a direction left unjudged in a calm
    // never makes the single word "not evaluated".
    const QcFlag worst = QcWorse(QcWorse(verdict.speed, verdict.direction), QcFlag::Pass);
    return worst == QcFlag::Missing ? QcFlag::Fail : worst;
}

} // namespace wind
