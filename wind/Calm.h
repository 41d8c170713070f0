// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace wind {

// Below this mean speed the wind is calm: the live figures, the uploads and the wind rose give
// no direction for it (a vane barely turned by the air says nothing about where it comes from).
inline constexpr double CalmBelowMps = 0.5;

} // namespace wind
