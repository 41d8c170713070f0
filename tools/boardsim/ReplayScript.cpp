// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReplayScript.h"

#include <QFile>

#include <utility>

bool ReplayScript::Load(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    Parse(file.readAll());
    return true;
}

void ReplayScript::Parse(const QByteArray& text) {
    pEntries.clear();
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast(); // the file's final line end
    for (QByteArray line : std::as_const(lines)) {
        if (line.endsWith('\r'))
            line.chop(1);
        Entry entry{-1, line};
        const qsizetype tab = line.indexOf('\t');
        if (tab > 0) {
            bool ok = false;
            const qint64 delay = line.left(tab).toLongLong(&ok);
            if (ok && delay >= 0) {
                entry.delayMs = delay;
                entry.line = line.mid(tab + 1);
            }
        }
        pEntries.append(entry);
    }
}
