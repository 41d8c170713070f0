// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "history/TenMinuteRecord.h"

#include <QByteArray>
#include <QVector>

// The 10-minute records as CSV (comma-separated, CRLF, a header line; speeds in m/s, times in
// ISO 8601 UTC): what a spreadsheet, a bank's analyst or another wind tool reads.
QByteArray TenMinuteCsv(const QVector<TenMinuteRecord>& records);
