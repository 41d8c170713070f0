// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "output/WorkAnnouncement.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The go/no-go part of the JSON API: the profiles' states and the job being recorded
// (/api/v1/profiles), the wind trends (/api/v1/trend), the job records with the hash chain's
// verdict (/api/v1/jobs) and a record's CSV or PDF (/api/v1/jobs/<id>.csv, .pdf).
namespace web {

// Speeds in `unit` as the preferences write it ("Knots").
QJsonObject ProfilesJson(const WorkAnnouncement& work, const QString& unit);
QJsonObject TrendJson(const WorkAnnouncement& work, const QString& unit);
QJsonObject JobsJson(const QString& historyPath);
// The record `id` of the history file as CSV or PDF; false with an HTTP status and words when
// there is none.
bool JobExport(const QString& historyPath, qint64 id, bool pdf, QByteArray* body, int* status,
               QString* error);

} // namespace web
