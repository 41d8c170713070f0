// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "uploads/WuUpload.h"

// PWSweather: the Weather Underground parameters at its own address; a bad key answers 401,
// and a refusal may also come as a JSON answer with "success": false and its "error".
class PwsUpload : public WuUpload {
public:
    PwsUpload() : WuUpload(settings::NetworkOf(settings::Network::Pws)) {}
    UploadResult Judge(int status, const QByteArray& body) const override;
};
