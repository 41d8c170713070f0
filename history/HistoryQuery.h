// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "history/ChartSample.h"
#include "history/HistoryStore.h"
#include "history/WindRoseBins.h"

#include <QString>

// Reads the history for the charts and the rose, through a connection of its own (opened on
// first use, never creating the file, never writing). Ranges up to SecondsUpTo long are read
// from the seconds rows while those are still kept; longer ones from the minute rows. Each
// answer is reduced to about `columns` samples, aligned on multiples of their span so that
// panning keeps them steady.
class HistoryQuery {
public:
    static constexpr qint64 SecondsUpTo = 2 * 24 * 3600;

    explicit HistoryQuery(const QString& path);

    ChartSeries Series(qint64 from, qint64 to, int columns);
    void Rose(qint64 from, qint64 to, WindRoseBins& bins);
    // Reduces seconds rows to samples of `step` seconds (plain code, also used by tests).
    static ChartSeries FromSeconds(const QVector<WindSecond>& rows, qint64 step);
    // One chart sample of `span` seconds from a bucket of minute rows, with its vector-mean
    // direction (none in a calm).
    static ChartSample FromBucket(const HistoryStore::MinuteBucket& bucket, qint64 span);

private:
    bool Ready();
    // A read failed: the connection is closed, and a damaged file is reported.
    void ReadFailed();
    bool UseSeconds(qint64 from, qint64 to);

    QString pPath;
    HistoryStore pStore;
    // The file the connection reads: a damaged file moved aside and replaced by a new one
    // is noticed by its inode, and the connection opened again.
    quint64 pInode = 0;
};
