// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "uploads/UploadNetwork.h"

// Windy (stations API v2): the interval's mean and highest 3-s gust in m/s, the vector-mean
// direction in whole degrees, the measurement time as `ts`; the station password as a Bearer
// token. At most one update per 5 minutes ("Measurement sent too soon").
class WindyUpload : public UploadNetwork {
public:
    WindyUpload() : UploadNetwork(settings::NetworkOf(settings::Network::Windy)) {}
    std::optional<UploadRequest> Build(const UploadWind& wind, qint64 end, int interval,
                                       const UploadSettings& s, bool mask) const override;
    UploadResult Judge(int status, const QByteArray& body) const override;
};
