// SPDX-License-Identifier: GPL-3.0-or-later
#include "uploads/UploadsOutput.h"

#include "output/StationView.h"
#include "prefs/Settings.h"

UploadsOutput::UploadsOutput(StationView& station, UploadScheduler::Clock now, QObject* parent)
    : StationOutput(station, parent), scheduler(std::move(now)) {
    connect(&scheduler, &UploadScheduler::statusChanged, this, &StationOutput::healthChanged);
    connect(&scheduler, &UploadScheduler::stateChanged, this,
            [this](int, const QString& sentence, bool working) {
                StationMessage m;
                m.text = sentence;
                m.kind = working ? StationMessage::Kind::Recovery : StationMessage::Kind::Warning;
                m.source = OutputName();
                emit messageForUser(m);
            });
}

UploadSettings UploadsOutput::ReadSettings(const QString& key) {
    struct Keys {
        const char* key;
        settings::FlagKey enabled;
        settings::Key station, password;
        settings::NumberKey interval;
        settings::Key url;
    };
    static const Keys table[] = {
        {"windy", settings::WindyEnabled, settings::WindyStation, settings::WindyPassword,
         settings::WindyInterval, settings::WindyUrl},
        {"windguru", settings::WindguruEnabled, settings::WindguruStation,
         settings::WindguruPassword, settings::WindguruInterval, settings::WindguruUrl},
        {"wu", settings::WuEnabled, settings::WuStation, settings::WuPassword, settings::WuInterval,
         settings::WuUrl},
        {"pws", settings::PwsEnabled, settings::PwsStation, settings::PwsPassword,
         settings::PwsInterval, settings::PwsUrl},
        {"wow", settings::WowEnabled, settings::WowStation, settings::WowPassword,
         settings::WowInterval, settings::WowUrl},
        {"cwop", settings::CwopEnabled, settings::CwopStation, settings::CwopPassword,
         settings::CwopInterval, settings::CwopUrl},
    };
    UploadSettings s;
    for (const Keys& k : table) {
        if (key != QLatin1String(k.key))
            continue;
        s.enabled = k.enabled.Boolean();
        s.station = k.station.Text().trimmed();
        s.password = k.password.Text();
        s.interval = k.interval.Int32();
        s.url = k.url.Text().trimmed();
    }
    bool latOk = false, lonOk = false;
    s.latitude = settings::StationLatitude.Text().trimmed().toDouble(&latOk);
    s.longitude = settings::StationLongitude.Text().trimmed().toDouble(&lonOk);
    s.havePosition = latOk && lonOk && std::abs(s.latitude) <= 90 && std::abs(s.longitude) <= 180 &&
                     !(s.latitude == 0 && s.longitude == 0);
    return s;
}

void UploadsOutput::ApplySettings() {
    // The store is read through its file, never through the history output.
    if (const QString path = Station().HistoryPath(); !path.isEmpty())
        scheduler.SetHistoryPath(path);
    scheduler.SetMeasuring(StationState::Measuring(Station().State()));
    for (int i = 0; i < scheduler.Count(); ++i)
        scheduler.Configure(i, ReadSettings(scheduler.Network(i).Key()));
    emit healthChanged();
}

void UploadsOutput::ConnectionChanged(StationState::Connection state) {
    if (const QString path = Station().HistoryPath(); !path.isEmpty())
        scheduler.SetHistoryPath(path);
    // No readings arrive while the board is lost or silent: nothing is sent, not even calm.
    scheduler.SetMeasuring(StationState::Measuring(state));
}

void UploadsOutput::Stop() {
    scheduler.Stop();
}

QList<OutputHealth> UploadsOutput::NetworksHealth() const {
    QList<OutputHealth> list;
    for (int i = 0; i < scheduler.Count(); ++i)
        list.append(scheduler.Health(i));
    return list;
}

OutputHealth UploadsOutput::Health() const {
    OutputHealth h;
    h.name = OutputName();
    QStringList parts;
    h.parts.reserve(scheduler.Count());
    for (int i = 0; i < scheduler.Count(); ++i) {
        h.parts.append(scheduler.Part(i));
        const OutputHealth n = scheduler.Health(i);
        if (!n.enabled)
            continue;
        h.enabled = true;
        h.ok = h.ok && n.ok;
        h.successes += n.successes;
        h.failures += n.failures;
        if (n.lastSuccess.isValid() && (!h.lastSuccess.isValid() || n.lastSuccess > h.lastSuccess))
            h.lastSuccess = n.lastSuccess;
        parts << scheduler.Network(i).Name() + QLatin1Char(' ') + n.state;
    }
    h.state = parts.join(QStringLiteral(" · "));
    return h;
}
