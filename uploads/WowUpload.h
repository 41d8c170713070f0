// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "uploads/UploadNetwork.h"

// Met Office WOW (automatic upload): speeds in mph; the wind is the 10-minute mean and its
// vector-mean direction, the gust the highest 3-s mean since the last upload (the interval) with
// its direction. 403: bad key; 429: sooner than 5 minutes (15 recommended).
class WowUpload : public UploadNetwork {
public:
    WowUpload() : UploadNetwork(settings::NetworkOf(settings::Network::Wow)) {}
    std::optional<UploadRequest> Build(const UploadWind& wind, qint64 end, int interval,
                                       const UploadSettings& s, bool mask) const override;
};
