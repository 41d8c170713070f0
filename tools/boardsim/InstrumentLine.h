// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QList>

#include <utility>

// The instrument line as the board writes it: the fields joined by ",", then the checksum
// (the sum of the fields plus 44 for each of them), then CR LF.
class InstrumentLine {
public:
    explicit InstrumentLine(QList<qint64> fields) : pFields(std::move(fields)) {}

    qint64 Checksum() const;
    // `checksumError` is added to the correct checksum (a fault mode); `withLineEnd` false
    // leaves off the CR LF.
    QByteArray Text(qint64 checksumError = 0, bool withLineEnd = true) const;

    static QByteArray LineEnd() { return QByteArrayLiteral("\r\n"); }

private:
    QList<qint64> pFields;
};
