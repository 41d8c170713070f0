// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "uploads/UploadNetwork.h"

// CWOP through APRS-IS: a login with passcode -1, then one weather packet with the station's
// position: direction and speed the 1-minute vector mean and mean, gust the highest 3-s mean of
// the last 5 minutes, all in whole mph; a calm is "_000/000" as APRS weather has it, what is
// missing as dots. Not faster than one packet per
// 5 minutes, never on the 5-minute marks.
class CwopUpload : public UploadNetwork {
public:
    CwopUpload() : UploadNetwork(settings::NetworkOf(settings::Network::Cwop)) {}
    std::optional<UploadRequest> Build(const UploadWind& wind, qint64 end, int interval,
                                       const UploadSettings& s, bool mask) const override;

    // "ddmm.hhN" / "dddmm.hhW"
    static QString Latitude(double degrees);
    static QString Longitude(double degrees);
    // The fallback port when the first one does not answer.
    static constexpr quint16 FallbackPort = 23;
};
