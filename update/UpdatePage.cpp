// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/UpdatePage.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QStringView>

#include <algorithm>

#include <cmath>

namespace UpdatePage {
namespace {

const QString kLineEnding = QStringLiteral("\n");
// Keeps "Ventaro" + version + "_Update.zip" (and a ".part" beside it) well under the
// 255-byte name limit of common file systems.
constexpr qsizetype kMaxVersionInName = 64;

bool SafeNameChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' ||
           u == '-' || u == '_' || u == '+';
}

// -1, 0 or 1 for two runs of decimal digits by their value, however long they are.
int CompareDigits(QStringView a, QStringView b) {
    while (a.startsWith(QLatin1Char('0')))
        a = a.mid(1);
    while (b.startsWith(QLatin1Char('0')))
        b = b.mid(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// Whether `version` is numbers of ASCII digits joined by single dots ("1", "1.2.10").
bool DottedNumbers(const QString& version) {
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+(\\.[0-9]+)*")));
    return pattern.match(version).hasMatch();
}

} // namespace

QString PageAddress(const QString& host) {
    QString base = host;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/autoupdate.html");
}

QString ParseKey(const QString& key, const QString& text) {
    const QString open = QLatin1Char('<') + key + QLatin1Char('>');
    const QString close = QStringLiteral("</") + key + QLatin1Char('>');
    // 1-based positions, 0 when absent, as the page format counts them.
    const qsizetype p = text.indexOf(open, 0, Qt::CaseInsensitive) + 1;
    const qsizetype q = text.indexOf(close, 0, Qt::CaseInsensitive) + 1;
    // Without its opening tag a page holds no value: a slice of the page before the closing
    // tag would be taken for a version, a name or an address.
    if (p == 0)
        return {};
    const qsizetype start = p + open.size(); // 1-based
    const qsizetype length = q - p - open.size();
    if (length <= 0 || start > text.size())
        return {};
    return text.mid(start - 1, length);
}

int CompareVersions(const QString& a, const QString& b) {
    const QString trimmedA = a.trimmed();
    const QString trimmedB = b.trimmed();
    if (!DottedNumbers(trimmedA) || !DottedNumbers(trimmedB)) {
        const int order = trimmedA.compare(trimmedB, Qt::CaseInsensitive);
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    const QStringList left = trimmedA.split(QLatin1Char('.'));
    const QStringList right = trimmedB.split(QLatin1Char('.'));
    const qsizetype parts = std::max(left.size(), right.size());
    for (qsizetype i = 0; i < parts; ++i) {
        // A part that one version lacks counts as 0: "1.2" is "1.2.0".
        const int order =
            CompareDigits(i < left.size() ? QStringView(left.at(i)) : QStringView(),
                          i < right.size() ? QStringView(right.at(i)) : QStringView());
        if (order != 0)
            return order;
    }
    return 0;
}

bool IsNewer(const QString& running, const QString& offered) {
    return CompareVersions(running, offered) < 0;
}

QString SuggestedFileName(const QString& version) {
    QString safe;
    const QString cut = version.left(kMaxVersionInName);
    for (QChar c : cut)
        safe += SafeNameChar(c) ? c : QLatin1Char('_');
    while (safe.contains(QLatin1String("..")))
        safe.replace(QLatin1String(".."), QLatin1String("_"));
    return QStringLiteral("Ventaro") + safe + QStringLiteral("_Update.zip");
}

QString MegaBytes(qint64 bytes) {
    // Hundredths of a megabyte, rounded half away from zero. bytes * 100 / 2^20 is exact in
    // a double for any size a download reaches.
    const double hundredths = std::round(static_cast<double>(bytes) * 100.0 / 1048576.0);
    const qint64 h = static_cast<qint64>(hundredths);
    if (h == 0)
        return QStringLiteral("0");
    const qint64 magnitude = h < 0 ? -h : h;
    QString text = h < 0 ? QStringLiteral("-") : QString();
    text += QString::number(magnitude / 100);
    const qint64 fraction = magnitude % 100;
    if (fraction != 0) {
        text += QLatin1Char('.');
        text += fraction % 10 == 0 ? QString::number(fraction / 10)
                                   : QStringLiteral("%1").arg(fraction, 2, 10, QLatin1Char('0'));
    }
    return text;
}

QString ProgressText(qint64 received, qint64 total) {
    return MegaBytes(received) + QStringLiteral(" MB of ") + MegaBytes(total) +
           QStringLiteral(" MB");
}

QString PageNotFoundMessage(const QString& webSite) {
    return QStringLiteral("Can't find 'AutoUpdate.html'. Please visit ") + webSite +
           QStringLiteral(" to manually check for updates");
}

QString CurrentVersionMessage() {
    return QStringLiteral("You are running the most current version");
}

QString OfferExplanation(const QString& name, const QString& version, const QString& description) {
    return name + kLineEnding + QStringLiteral("Version: ") + version + kLineEnding + kLineEnding +
           description;
}

QString DownloadErrorTitle(int code) {
    return QStringLiteral("Error ") + QString::number(code) +
           QStringLiteral(": There was an error");
}

QString FileNotFoundMessage(int status, const QString& url, const QString& webSite) {
    return QStringLiteral("Error: ") + QString::number(status) + kLineEnding +
           QStringLiteral("url: ") + url + kLineEnding +
           QStringLiteral("File Not Found. Please visit ") + webSite;
}

QString FileErrorTitle(const QString& path) {
    return QStringLiteral("Error: Can't write ") + QFileInfo(path).fileName();
}

} // namespace UpdatePage
