// SPDX-License-Identifier: GPL-3.0-or-later
#include "alerts/AlertChannel.h"

namespace alerts {

QString OneLine(const QString& text, int limit) {
    QString line = text.left(limit);
    for (QChar& c : line)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    return line.trimmed();
}

QByteArray HeaderWord(const QString& text) {
    const QString line = OneLine(text);
    bool ascii = true;
    for (const QChar c : line)
        ascii = ascii && c.unicode() < 127;
    if (ascii)
        return line.toLatin1();
    return "=?UTF-8?B?" + line.toUtf8().toBase64() + "?=";
}

} // namespace alerts
