// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/SurveyExport.h"

#include <QDateTime>

#include <cmath>

QByteArray TenMinuteCsv(const QVector<TenMinuteRecord>& records) {
    QByteArray out = "time,mean_mps,sigma_mps,ti,gust_mps,max_mps,min_mps,direction_degrees,"
                     "good_seconds,suspect_seconds,failed_seconds,recovered,complete\r\n";
    out.reserve(out.size() + records.size() * 96);
    const auto number = [](std::optional<double> v, int decimals) {
        return v && std::isfinite(*v) ? QByteArray::number(*v, 'f', decimals) : QByteArray();
    };
    for (const TenMinuteRecord& r : records) {
        out += QDateTime::fromSecsSinceEpoch(r.t, Qt::UTC).toString(Qt::ISODate).toLatin1();
        out += ',' + number(r.mean, 3) + ',' + number(r.sigma, 3) + ',' + number(r.ti, 4) + ',' +
               number(r.gust, 2) + ',' + number(r.max, 2) + ',' + number(r.min, 2) + ',' +
               (r.direction ? QByteArray::number(std::lround(*r.direction) % 360) : QByteArray()) +
               ',' + QByteArray::number(r.good) + ',' + QByteArray::number(r.suspect) + ',' +
               QByteArray::number(r.failed) + ',' + (r.Recovered() ? "1" : "0") + ',' +
               (r.complete ? "1" : "0") + "\r\n";
    }
    return out;
}
