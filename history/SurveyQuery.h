// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "history/TenMinuteRecord.h"

#include <QString>
#include <QVector>

#include <optional>

// Reads 10-minute records from the history file, through a connection of its own opened for
// each question (never creating the file, never writing). The block still running is given
// live: the minutes of it that have no minute row yet are made from their seconds rows.
class SurveyQuery {
public:
    explicit SurveyQuery(const QString& path) : pPath(path) {}

    // The records of the blocks in [from, to) (taken out to whole blocks), oldest first; a
    // block that ends after `now` is marked incomplete. None, with the reason in `error`, when
    // the file cannot be read; an empty list when there is no file yet.
    std::optional<QVector<TenMinuteRecord>> Records(qint64 from, qint64 to, qint64 now,
                                                    QString* error = nullptr);
    // The first second of the oldest minute row: where "everything kept" begins.
    std::optional<qint64> Oldest();

private:
    QString pPath;
};
