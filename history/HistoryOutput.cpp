// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/HistoryOutput.h"

#include "history/HistoryRecorder.h"

HistoryOutput::HistoryOutput(StationView& station, std::function<qint64()> now, QObject* parent)
    : StationOutput(station, parent), pNow(std::move(now)) {}

HistoryOutput::~HistoryOutput() = default;

void HistoryOutput::Start(const QString& path) {
    // A second Start while a recorder exists does nothing, so the first path stays in use until
    // Finish.
    if (pRecorder)
        return;
    pRecorder = std::make_unique<HistoryRecorder>(path, nullptr, pNow);
    // The recorder has no Qt parent: the unique_ptr owns it, so Finish's reset runs its
    // destructor, which hands over the last rows.
    connect(pRecorder.get(), &HistoryRecorder::message, this,
            [this](const QString& text, StationMessage::Kind kind) {
                emit messageForUser({text, kind, OutputName()});
            });
    connect(pRecorder.get(), &HistoryRecorder::pausedChanged, this, &StationOutput::healthChanged);
    // The connections come before Start because Start may already emit its read-only message.
    pRecorder->Start();
}

void HistoryOutput::Finish() {
    pRecorder.reset();
}

void HistoryOutput::TakeSecond(const WindSecond& second) {
    if (pRecorder)
        pRecorder->AddSecond(second);
}

OutputHealth HistoryOutput::Health() const {
    OutputHealth health;
    health.name = OutputName();
    health.enabled = pRecorder != nullptr;
    if (!pRecorder)
        return health;
    health.ok = !pRecorder->Paused();
    // Read-only is tested first; ok follows only Paused, so a read-only recorder that is not
    // paused reports ok.
    health.state = pRecorder->ReadOnly() ? QStringLiteral("read-only")
                   : pRecorder->Paused() ? QStringLiteral("paused")
                                         : QStringLiteral("recording");
    return health;
}
