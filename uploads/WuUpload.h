// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "uploads/UploadNetwork.h"

// Weather Underground (PWS upload protocol, updateraw): speeds in mph. The current wind is the
// interval's mean, the current gust the interval's highest 3-s mean with its direction; the
// 2-minute mean and the 10-minute gust are those windows ending at the measurement. Answers
// "success".
class WuUpload : public UploadNetwork {
public:
    WuUpload() : UploadNetwork(settings::NetworkOf(settings::Network::Wu)) {}
    std::optional<UploadRequest> Build(const UploadWind& wind, qint64 end, int interval,
                                       const UploadSettings& s, bool mask) const override;
    UploadResult Judge(int status, const QByteArray& body) const override;

protected:
    explicit WuUpload(const settings::NetworkRow& row) : UploadNetwork(row) {}
};
