// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "station/WindStation.h"
#include "uploads/UploadsOutput.h"

#include <QTest>

// Sends one upload to `network` from the station's uploads output and waits for its answer.
// The scheduler is made manual-only first, so the one upload is all a test then counts. False
// when the station has no uploads output, or the upload never started or never ended.
[[nodiscard]] inline bool SendOnceByHand(WindStation& station, const QString& network) {
    UploadsOutput* uploads = station.Output<UploadsOutput>();
    if (!uploads)
        return false;
    UploadScheduler& scheduler = uploads->Scheduler();
    scheduler.automatic = false;
    const int i = scheduler.IndexOf(network);
    // It starts as soon as the history holds the lines: the station hands each second over
    // once its neighbour can tell a spike (a few seconds after the board falls silent).
    if (!QTest::qWaitFor(
            [&] {
                scheduler.SendNow(i);
                return scheduler.Busy(i);
            },
            20000))
        return false;
    return QTest::qWaitFor([&] { return !scheduler.Busy(i); });
}
