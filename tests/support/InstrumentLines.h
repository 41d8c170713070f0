// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>

// A valid instrument line as the board sends it: rotor period, vane reading, firmware,
// checksum (the sum of the three numbers and the three commas' codes), CR LF.
inline QByteArray InstrumentLine(int period, int vane, int firmware = 110) {
    return QByteArray::number(period) + ',' + QByteArray::number(vane) + ',' +
           QByteArray::number(firmware) + ',' + QByteArray::number(period + vane + firmware + 132) +
           "\r\n";
}
