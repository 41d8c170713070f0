// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "history/SurveyReport.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QString>
#include <QUrlQuery>

#include <optional>

// GET /api/v1/survey: the wind survey of a range (JSON), or its 10-minute records (format=csv).
// The range is from/to as the history's (default: everything kept, up to now); the options
// default to the preferences and may be given per request: height=, hub= (m above ground),
// shear=, elevation= (m above sea level), density= (kg/m³), curve= ("m/s,kW" pairs joined by
// ";"). Speeds in m/s. A report is kept for a few seconds, so a page refreshing it, or many
// asking at once, cost one reading of the history.
class SurveyApi {
public:
    struct Answer {
        int status = 200;
        QByteArray contentType;
        QByteArray body;
        QString error; // the sentence of a 400 answer
    };
    static constexpr qint64 KeepMs = 10 * 1000;
    // A survey of a long history takes the station's thread for a while (most of a second for
    // a year): new surveys are refused (503, "try again") once they have taken this much of
    // the last BudgetWindowMs, so a client asking for one variant after another cannot starve
    // the readings.
    static constexpr qint64 BudgetWindowMs = 10 * 1000;
    explicit SurveyApi(qint64 budgetMs = 2000) : pBudgetMs(budgetMs) {}

    Answer Survey(const QUrlQuery& query, qint64 now, const QString& historyPath);

    // The report in the API's words (also the page's).
    static QJsonObject Json(const SurveyReport& report,
                            const std::optional<TenMinuteRecord>& running);
    static QJsonObject RecordJson(const TenMinuteRecord& record);

private:
    QString pKey;
    Answer pKept;
    QElapsedTimer pKeptAt;
    qint64 pBudgetMs;
    qint64 pSpentMs = 0;
    int pMade = 0; // surveys made in the current window
    QElapsedTimer pWindow;
};
