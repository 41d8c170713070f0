// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/VerifyJobs.h"

#include "gonogo/JobChain.h"
#include "service/ExitCodes.h"

#include <QFileInfo>

namespace VerifyJobs {

int Run(const QString& historyPath, QTextStream& out) {
    out << "History: " << historyPath << "\n";
    if (!QFileInfo::exists(historyPath)) {
        out << "No history file: no job records.\n";
        return ExitCodes::NoInput;
    }
    QList<HistoryStore::JobRow> rows;
    QString error;
    if (!gonogo::ReadJobs(historyPath, &rows, &error)) {
        out << "Cannot read the job records: " << error << "\n";
        return ExitCodes::NoInput;
    }
    const gonogo::ChainReport report = gonogo::VerifyJobs(rows);
    for (const QString& line : report.Lines())
        out << line << "\n";
    if (!report.lastHash.isEmpty())
        out << "Newest sealed record's SHA-256: " << report.lastHash << "\n";
    return report.Ok() ? ExitCodes::Ok : ExitCodes::DataErr;
}

} // namespace VerifyJobs
