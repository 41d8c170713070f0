// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

// The plain parts of the update check and download: reading the update page, comparing
// versions, and the texts the checker and its progress window show. No network, no widgets.
namespace UpdatePage {

// At most this much of the update page is read; the values sit in a small page, and a
// server that sends more cannot make the program hold an unbounded body.
constexpr qint64 MaxPageBytes = 256 * 1024;

// The address of the update page on `host` ("http://host" or "http://host/").
QString PageAddress(const QString& host);

// The text between the first "<key>" and the first "</key>" of `text`, tags found ignoring
// letter case; an empty text when either tag is missing or the closing tag comes first.
QString ParseKey(const QString& key, const QString& text);

// Compares two version texts. When both are numbers joined by dots, part by part by value
// ("1.10" is after "1.9", "1.2.10" after "1.2.9"), a missing part counting as 0 ("1.2" equals
// "1.2.0"). Otherwise as texts, character by character ignoring letter case, a text that is a
// prefix of the other being the smaller ("v1.3.0" is after "1.2.0", "1.2.0b" after "1.2.0").
// Blanks around the texts are ignored. Negative, zero or positive; any texts compare, however
// long.
int CompareVersions(const QString& a, const QString& b);
// Whether `offered` sorts after `running`.
bool IsNewer(const QString& running, const QString& offered);

// "Ventaro" + version + "_Update.zip", with every character of the version that could lead
// out of the chosen folder or confuse a file system (separators, "..", control characters,
// anything but letters, digits, ".", "-", "_" and "+") replaced by "_", and the version cut
// to a length that keeps the name valid.
QString SuggestedFileName(const QString& version);

// n bytes in megabytes with two decimals at most, no trailing zeros: 1234567 -> "1.18",
// 10485760 -> "10", 524288 -> "0.5", 0 -> "0".
QString MegaBytes(qint64 bytes);
// M(received) + " MB of " + M(total) + " MB".
QString ProgressText(qint64 received, qint64 total);

// The texts of the update messages; `webSite` is the vendor's web site address.
QString PageNotFoundMessage(const QString& webSite);
QString CurrentVersionMessage();
QString OfferExplanation(const QString& name, const QString& version, const QString& description);
QString DownloadErrorTitle(int code);
QString FileNotFoundMessage(int status, const QString& url, const QString& webSite);
QString FileErrorTitle(const QString& path);

} // namespace UpdatePage
