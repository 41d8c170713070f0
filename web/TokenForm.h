// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>

namespace web {

// What a browser opening the page without the station's token gets: a small page that says a
// token is needed and takes it, then opens "/?token=...". It holds no wind and no settings.
inline QByteArray TokenFormPage() {
    return QByteArrayLiteral(
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<title>Ventaro: access token needed</title>"
        "<style>body{font-family:sans-serif;margin:2em;max-width:30em}"
        "input,button{font-size:1.1em;padding:.3em}</style></head><body>"
        "<h1>Access token needed</h1>"
        "<p>This page needs the station's access token (the preferences' "
        "&quot;WebToken:&quot;). Enter it to open the page.</p>"
        "<form method=\"get\" action=\"/\">"
        "<label for=\"token\">Access token</label><br>"
        "<input id=\"token\" name=\"token\" type=\"password\" autocomplete=\"current-password\" "
        "required autofocus> <button type=\"submit\">Open</button>"
        "</form></body></html>\n");
}

} // namespace web
