// SPDX-License-Identifier: GPL-3.0-or-later
// A second process for the history tests:
//   history_child hold <file>   records live readings into <file> (prints "recording" once
//                               the first rows are written) until it is stopped;
//   history_child write <file>  writes batches of 60 seconds as fast as it can, printing
//                               "committed N" (seconds rows in the file) after each commit.
#include "history/HistoryRecorder.h"
#include "history/HistoryStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <cstdio>

namespace {

int Hold(const QString& path) {
    HistoryRecorder recorder(path);
    bool said = false;
    QObject::connect(&recorder, &HistoryRecorder::flushed, [&] {
        if (!said) {
            said = true;
            std::printf("recording\n");
            std::fflush(stdout);
        }
    });
    recorder.Start();
    // A minute of past readings so there is history at once, then live ones.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int s = 60; s > 0; --s)
        recorder.Add(now.addSecs(-s), 4.0, 200);
    recorder.FlushNow();
    QTimer live;
    QObject::connect(&live, &QTimer::timeout,
                     [&] { recorder.Add(QDateTime::currentDateTimeUtc(), 4.0, 200); });
    live.start(100);
    return QCoreApplication::exec();
}

int Write(const QString& path) {
    HistoryStore store;
    if (!store.Open(path, true, true).Ok())
        return 2;
    qint64 t = 1'700'000'000;
    long long committed = 0;
    for (;;) {
        HistoryBatch batch;
        for (int i = 0; i < 60; ++i, ++t) {
            WindSecond s;
            s.t = t;
            s.Add(3.0 + (t % 11), int(t % 360));
            batch.seconds.append(s);
        }
        if (!store.Write(batch).Ok())
            return 3;
        committed += 60;
        std::printf("committed %lld\n", committed);
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 1;
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString path = QString::fromLocal8Bit(argv[2]);
    if (mode == QLatin1String("hold"))
        return Hold(path);
    if (mode == QLatin1String("write"))
        return Write(path);
    return 1;
}
