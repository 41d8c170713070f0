// SPDX-License-Identifier: GPL-3.0-or-later
#include "InstrumentLine.h"

qint64 InstrumentLine::Checksum() const {
    qint64 sum = 0;
    for (qint64 field : pFields)
        sum += field + ',';
    return sum;
}

QByteArray InstrumentLine::Text(qint64 checksumError, bool withLineEnd) const {
    QByteArray text;
    for (qint64 field : pFields)
        text += QByteArray::number(field) + ',';
    text += QByteArray::number(Checksum() + checksumError);
    if (withLineEnd)
        text += LineEnd();
    return text;
}
