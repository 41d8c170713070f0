// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QTextStream>

// ventaro-service --verify-jobs: checks the hash chain of the job records in the history file
// and says which record does not check out. Exit codes: 0 intact, 65 a record does not check
// out, 66 the file cannot be read.
namespace VerifyJobs {

int Run(const QString& historyPath, QTextStream& out);

} // namespace VerifyJobs
