// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "uploads/UploadNetwork.h"

// Windy (stations API v2): the interval's mean and highest 3-s gust in m/s, the vector-mean
// direction in whole degrees, the measurement time as `ts`; the station password as a Bearer
// token. At most one update per 5 minutes ("Measurement sent too soon").
class WindyUpload : public UploadNetwork {
public:
    QString Name() const override { return QStringLiteral("Windy"); }
    QString Key() const override { return QStringLiteral("windy"); }
    QString DefaultUrl() const override {
        return QStringLiteral("https://stations.windy.com/api/v2/observation/update");
    }
    int DefaultInterval() const override { return 300; }
    int MinimumInterval() const override { return 300; }
    std::optional<UploadRequest> Build(const UploadWind& wind, qint64 end, int interval,
                                       const UploadSettings& s, bool mask) const override;
    UploadResult Judge(int status, const QByteArray& body) const override;
};
