// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "uploads/WuUpload.h"

// PWSweather: the Weather Underground parameters at its own address; a bad key answers 401.
class PwsUpload : public WuUpload {
public:
    QString Name() const override { return QStringLiteral("PWSweather"); }
    QString Key() const override { return QStringLiteral("pws"); }
    QString DefaultUrl() const override {
        return QStringLiteral("https://pwsupdate.pwsweather.com/api/v1/submitwx");
    }
    UploadResult Judge(int status, const QByteArray& body) const override;
};
