// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

// A recorded session to send again: one instrument line per text line, without its line end.
// A line may start with a delay in milliseconds and a TAB ("250<TAB>1200,512,110,1954"): it is
// sent that long after the line before it. Lines without one go at the simulator's rate.
class ReplayScript {
public:
    struct Entry {
        qint64 delayMs; // -1: at the simulator's rate
        QByteArray line;
    };

    // Reads the file; false with `error` set when it cannot be read.
    bool Load(const QString& path, QString* error);
    // Reads the text of a file (for tests and Load).
    void Parse(const QByteArray& text);

    const QList<Entry>& Entries() const { return pEntries; }

private:
    QList<Entry> pEntries;
};
