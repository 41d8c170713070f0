// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QUrl>

namespace platform {

// Whether `url` is an http or https address with a host: the only kind the program fetches,
// so an address from a settings file or a web page can never read a local file.
inline bool IsWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace platform
