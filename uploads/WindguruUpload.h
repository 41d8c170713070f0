// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "uploads/UploadNetwork.h"

// Windguru (upload API): the interval's mean, highest and lowest 3-s means in knots and its
// vector-mean direction, with the measurement's unix time; authorised by a fresh salt and
// md5(salt + uid + password). Every minute is ideal; measurements up to 2 hours old are taken,
// so what an outage kept back is sent afterwards, oldest first.
class WindguruUpload : public UploadNetwork {
public:
    WindguruUpload() : UploadNetwork(settings::NetworkOf(settings::Network::Windguru)) {}
    qint64 AcceptsPastSeconds() const override { return 2 * 3600; }
    std::optional<UploadRequest> Build(const UploadWind& wind, qint64 end, int interval,
                                       const UploadSettings& s, bool mask) const override;
    UploadResult Judge(int status, const QByteArray& body) const override;

    // The salt of the next request; tests may fix it.
    mutable QString nextSalt;
};
