// SPDX-License-Identifier: GPL-3.0-or-later
#include "uploads/PwsUpload.h"

UploadResult PwsUpload::Judge(int status, const QByteArray& body) const {
    // Its answers are JSON, not "success": the status says it.
    return UploadNetwork::Judge(status, body);
}
