// SPDX-License-Identifier: GPL-3.0-or-later
#include "uploads/UploadsOutput.h"

#include "output/StationView.h"
#include "prefs/Networks.h"
#include "prefs/Settings.h"

// Makes the station's uploads one station output around a single UploadScheduler. The constructor
// relays the scheduler's status changes as health changes, and turns each change of a network's
// state kind into one message for the user: a recovery when the network works again, a warning
// otherwise. ApplySettings and ConnectionChanged hand the scheduler the history path, whether the
// board is measuring, and each network's preferences. Health folds the enabled networks into one
// figure and lists every network as a part.
UploadsOutput::UploadsOutput(StationView& station, UploadScheduler::Clock now, QObject* parent)
    : StationOutput(station, parent), pScheduler(std::move(now)) {
    connect(&pScheduler, &UploadScheduler::statusChanged, this, &StationOutput::healthChanged);
    connect(&pScheduler, &UploadScheduler::stateChanged, this,
            [this](int, const QString& sentence, bool working) {
                StationMessage m;
                m.text = sentence;
                m.kind = working ? StationMessage::Kind::Recovery : StationMessage::Kind::Warning;
                m.source = OutputName();
                emit messageForUser(m);
            });
}

// A key with no network row leaves the UploadSettings defaults, but the station position is still
// read.
UploadSettings UploadsOutput::ReadSettings(const QString& key) {
    UploadSettings s;
    if (const settings::NetworkRow* net = settings::FindNetwork(key)) {
        s.enabled = net->enabled.Boolean();
        s.station = net->station.Text().trimmed();
        s.password = net->password.Text();
        s.interval = net->interval.Int32();
        s.url = net->url.Text().trimmed();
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
        pScheduler.SetHistoryPath(path);
    pScheduler.SetMeasuring(StationState::Measuring(Station().State()));
    // Each network is looked up by its own key; per the scheduler, one whose settings changed
    // starts afresh.
    for (int i = 0; i < pScheduler.Count(); ++i)
        pScheduler.Configure(i, ReadSettings(pScheduler.Network(i).Key()));
    emit healthChanged();
}

void UploadsOutput::ConnectionChanged(StationState::Connection state) {
    // An empty path leaves the one set before in place.
    if (const QString path = Station().HistoryPath(); !path.isEmpty())
        pScheduler.SetHistoryPath(path);
    // No readings arrive while the board is lost or silent: nothing is sent, not even calm.
    pScheduler.SetMeasuring(StationState::Measuring(state));
}

void UploadsOutput::Stop() {
    pScheduler.Stop();
}

QList<OutputHealth> UploadsOutput::NetworksHealth() const {
    QList<OutputHealth> list;
    for (int i = 0; i < pScheduler.Count(); ++i)
        list.append(pScheduler.Health(i));
    return list;
}

// ok stays true only while every enabled network is ok. A disabled network still gives its part,
// but adds nothing to the counts or the state words.
OutputHealth UploadsOutput::Health() const {
    OutputHealth h;
    h.name = OutputName();
    QStringList parts;
    h.parts.reserve(pScheduler.Count());
    for (int i = 0; i < pScheduler.Count(); ++i) {
        h.parts.append(pScheduler.Part(i));
        const OutputHealth n = pScheduler.Health(i);
        if (!n.enabled)
            continue;
        h.enabled = true;
        h.ok = h.ok && n.ok;
        h.successes += n.successes;
        h.failures += n.failures;
        // The newest valid success of any enabled network wins.
        if (n.lastSuccess.isValid() && (!h.lastSuccess.isValid() || n.lastSuccess > h.lastSuccess))
            h.lastSuccess = n.lastSuccess;
        parts << pScheduler.Network(i).Name() + QLatin1Char(' ') + n.state;
    }
    // For example, "Windy ok · CWOP refused"; empty when no network is enabled.
    h.state = parts.join(QStringLiteral(" · "));
    return h;
}
