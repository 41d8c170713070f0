// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "prefs/Networks.h"
#include "uploads/UploadNetwork.h"

#include <memory>

// The class that sends to network `id`: one case per row of the networks' list, so a network
// added to the list without its class is a build error (-Wswitch).
std::unique_ptr<UploadNetwork> MakeUpload(settings::Network id);
