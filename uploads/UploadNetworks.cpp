// SPDX-License-Identifier: GPL-3.0-or-later
#include "uploads/UploadNetworks.h"

#include "uploads/CwopUpload.h"
#include "uploads/PwsUpload.h"
#include "uploads/WindguruUpload.h"
#include "uploads/WindyUpload.h"
#include "uploads/WowUpload.h"
#include "uploads/WuUpload.h"

std::unique_ptr<UploadNetwork> MakeUpload(settings::Network id) {
    switch (id) {
    case settings::Network::Windy:
        return std::make_unique<WindyUpload>();
    case settings::Network::Windguru:
        return std::make_unique<WindguruUpload>();
    case settings::Network::Wu:
        return std::make_unique<WuUpload>();
    case settings::Network::Pws:
        return std::make_unique<PwsUpload>();
    case settings::Network::Wow:
        return std::make_unique<WowUpload>();
    case settings::Network::Cwop:
        return std::make_unique<CwopUpload>();
    }
    return nullptr;
}
