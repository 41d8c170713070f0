// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/ServiceCheck.h"

#include "history/HistoryStore.h"
#include "mqtt/MqttClient.h"
#include "mqtt/MqttPayloads.h"
#include "mqtt/MqttSettings.h"
#include "platform/Platform.h"
#include "prefs/PrefsModule.h"
#include "prefs/Settings.h"
#include "service/ExitCodes.h"
#include "service/ServicePrefs.h"
#include "station/StationStartup.h"
#include "station/WindStation.h"
#include "web/ServicePage.h"
#include "web/WebAddresses.h"
#include "web/WebOutput.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QSerialPort>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

namespace {

// Where the log would be written: an existing writable file, or a writable folder for it.
bool LogWritable(const QString& path) {
    const QFileInfo file(path);
    if (file.exists())
        return file.isFile() && file.isWritable();
    const QFileInfo folder(file.absolutePath());
    return folder.isDir() && folder.isWritable();
}

// The nearest folder that exists on the way to `path`, and whether it can be written to.
bool FolderWritable(const QString& folder) {
    QFileInfo info(folder);
    while (!info.exists()) {
        const QString parent = info.absolutePath();
        if (parent == info.absoluteFilePath())
            return false;
        info = QFileInfo(parent);
    }
    return info.isDir() && info.isWritable();
}

// "ventaro-service (pid 4711) is running and holds this port; its page is at http://...".
QString RunningService(const ServicePage::Note& running) {
    QString text =
        QStringLiteral("ventaro-service (pid %1) is running and holds this port").arg(running.pid);
    text += running.address.isEmpty() ? QStringLiteral("; it serves no web page")
                                      : QStringLiteral("; its page is at %1").arg(running.address);
    return text;
}

// The port of a page address ("http://host:8470/"), or -1.
int AddressPort(const QString& address) {
    return QUrl(address).port(-1);
}

// Why the broker cannot be reached now, as opposed to refusing the station or being misnamed:
// the service runs without it and keeps trying.
bool BrokerDown(const QString& answer) {
    return answer.startsWith(QLatin1String("no answer")) ||
           answer.startsWith(QLatin1String("no broker at ")) ||
           answer.startsWith(QLatin1String("no route to ")) ||
           answer == QLatin1String("refused: broker unavailable");
}

// A refused login: the user name and password of the file are what to look at.
bool LoginRefused(const QString& answer) {
    return answer == QLatin1String("refused: bad user or password") ||
           answer == QLatin1String("refused: not authorised");
}

// What the history file is like: there and sound, new, damaged, or not writable. Never
// creates it; a running service's lock shows as "in use".
QString HistoryFinding(const QString& path, const ServicePage::Note& running) {
    const QFileInfo file(path);
    if (!file.exists())
        return FolderWritable(file.absolutePath()) ? QStringLiteral("new, will be created")
                                                   : QStringLiteral("cannot be created");
    if (!file.isFile())
        return QStringLiteral("not a file, cannot be used");
    if (!file.isReadable() || !file.isWritable())
        return QStringLiteral("cannot be written");
    HistoryStore store;
    const HistoryStore::Result opened = store.Open(path, false, true);
    switch (opened.status) {
    case HistoryStore::Status::Ok:
        break;
    case HistoryStore::Status::Busy:
        return running.Found()
                   ? QStringLiteral("in use by ventaro-service (pid %1), which is running")
                         .arg(running.pid)
                   : QStringLiteral("in use by another program");
    case HistoryStore::Status::Damaged:
        return QStringLiteral("damaged (%1); it will be kept aside and a new one started")
            .arg(opened.detail);
    case HistoryStore::Status::CannotWrite:
        return QStringLiteral("cannot be written (%1)").arg(opened.detail);
    case HistoryStore::Status::TooNew:
        return QStringLiteral("written by a newer Ventaro; left as it is, nothing is recorded");
    case HistoryStore::Status::TooOld:
        return QStringLiteral("of an older format; it will be upgraded in place at start");
    }
    const std::optional<qint64> oldest = store.OldestMinute();
    if (!oldest)
        return QStringLiteral("sound, no minutes yet");
    return QStringLiteral("sound, minutes since %1")
        .arg(QDateTime::fromSecsSinceEpoch(*oldest, Qt::UTC).toString(Qt::ISODate));
}

// One attempt to reach the broker with the saved settings: no will, nothing published. The
// client's own deadline bounds it; the answer in the client's words.
QString TryBroker(const MqttSettings& settings, int timeoutMs, bool* ok) {
    MqttConfig config = settings.Connection();
    config.connectTimeoutMs = timeoutMs;
    MqttClient client;
    QEventLoop loop;
    QString answer = QStringLiteral("no answer");
    *ok = false;
    QObject::connect(&client, &MqttClient::attemptFinished, &loop,
                     [&](bool connected, const QString& text) {
                         *ok = connected;
                         answer = text;
                         loop.quit();
                     });
    // A safety net over the client's deadline: --check always ends.
    QTimer::singleShot(timeoutMs + 2000, &loop, &QEventLoop::quit);
    client.Start(config);
    if (client.CurrentState() != MqttClient::State::Waiting)
        loop.exec();
    else
        answer = client.StateText();
    client.Stop();
    return answer;
}

} // namespace

namespace ServiceCheck {

QString Shown(const QString& url) {
    return QUrl(url).toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery |
                                     QUrl::RemoveFragment);
}

int Run(const ServicePrefs& prefs, QTextStream& out) {
    int code = ExitCodes::Ok;
    out << "Preferences: " << prefs.FilePath() << " (read only)\n";
    for (const QString& warning : prefs.Warnings())
        out << "Warning: " << warning << '\n';

    const QString port = prefs.PortName();
    // A service already running on this board leaves a note: what it holds is in use by it,
    // which is no reason not to run (it is running).
    const ServicePage::Note running = ServicePage::FindNote(port);
    if (!StationStartup::PortPresent(port)) {
        out << "Port: " << port << " is not present\n";
        code = ExitCodes::Unavailable;
    } else if (running.Found()) {
        // Not opened: opening a port another program reads can disturb the board.
        out << "Port: " << port << ": " << RunningService(running) << '\n';
    } else {
        QSerialPort serial;
        serial.setPortName(port);
        if (serial.open(QIODevice::ReadWrite)) {
            serial.close();
            out << "Port: " << port << " (present, opens)\n";
        } else {
            out << "Port: " << port << " cannot be opened: " << serial.errorString() << '\n';
            code = ExitCodes::Unavailable;
        }
    }

    const QString units = settings::Units.Text();
    if (prefs.AutoLogStart()) {
        const QString path = prefs.LogPath();
        out << "Wind log: " << path << ", a line every " << settings::LogInterval.Text()
            << " min in " << units;
        if (!LogWritable(path)) {
            out << " (cannot be written)";
            code = code == ExitCodes::Ok ? ExitCodes::Config : code;
        }
        out << '\n';
    } else {
        out << "Wind log: off (AutoLogStart: False)\n";
    }

    // Posting rides on logging, as in the window: the summary at each log tick, the live
    // display after every N-th reading.
    const bool posting = prefs.AutoLogStart() && settings::PostInternet.Boolean();
    if (posting)
        out << "Web posting: each log line to " << Shown(settings::Url.Text()) << '\n';
    else
        out << "Web posting: off\n";
    const QString live = settings::LiveDisplayInterval.Text();
    if (posting && live.compare(QLatin1String("Off"), Qt::CaseInsensitive) != 0)
        out << "Live display: every " << live << " readings to "
            << Shown(settings::LiveDisplayURL.Text()) << '\n';
    else
        out << "Live display: off\n";

    out << "History: " << WindStation::DefaultHistoryPath() << " ("
        << HistoryFinding(WindStation::DefaultHistoryPath(), running) << ")\n";

    // Publishing is part of what the station was set up to do: a broker that refuses it, or
    // settings it cannot use, make the station not ready.
    const MqttSettings mqtt = MqttSettings::FromPrefs();
    if (!settings::MqttEnabled.Stored() || !mqtt.enabled) {
        out << "MQTT: off\n";
    } else if (const QString problem = mqtt.Problem(); !problem.isEmpty()) {
        out << "MQTT: publishing is off: " << problem << '\n';
        code = code == ExitCodes::Ok ? ExitCodes::Config : code;
    } else {
        const QString where = QStringLiteral("%1:%2").arg(mqtt.host).arg(mqtt.port);
        bool ok = false;
        out.flush();
        const QString answer = TryBroker(mqtt, MqttCheckTimeoutMs, &ok);
        if (ok) {
            out << "MQTT: " << where << " (connected), topics under "
                << MqttPayloads::BaseTopic(mqtt.baseTopic, mqtt.stationId);
            if (mqtt.discovery)
                out << ", Home Assistant discovery under "
                    << MqttPayloads::Prefix(mqtt.discoveryPrefix);
            out << '\n';
        } else if (BrokerDown(answer)) {
            // The service runs without the broker and keeps trying to reach it.
            out << "MQTT: " << where << ": " << answer << '\n'
                << "Warning: the MQTT broker cannot be reached now; the service will run and "
                   "keep trying to reach it.\n";
        } else {
            out << "MQTT: " << where << ": " << answer;
            if (LoginRefused(answer))
                out << " (check \"MqttUser:\" and \"MqttPassword:\")";
            out << '\n';
            code = code == ExitCodes::Ok ? ExitCodes::Unavailable : code;
        }
    }

    // The web page: a port in use is said, but the station runs without the page.
    if (settings::WebEnabled.Boolean()) {
        const qint32 webPort = settings::WebPort.Int32();
        const QString bind = settings::WebBind.Text().trimmed();
        const bool tls = !settings::WebCertFile.Text().trimmed().isEmpty() &&
                         !settings::WebKeyFile.Text().trimmed().isEmpty();
        QString why;
        out << "Web page: " << (tls ? "https" : "http") << "://"
            << (bind.isEmpty() ? QStringLiteral("<this computer>") : bind) << ':' << webPort << '/';
        if (webPort < 0 || webPort > 65535)
            out << " (not a port number)\n";
        else if (WebOutput::PortFree(bind, quint16(webPort), &why))
            out << " (port " << webPort << " is free)\n";
        else if (running.Found() && webPort != 0 && AddressPort(running.address) == webPort)
            out << " (port " << webPort << ": " << RunningService(running) << ")\n";
        else
            out << " (port " << webPort << " cannot be used: " << why
                << "; the station would run without the page)\n";
        if (!settings::WebToken.Text().trimmed().isEmpty())
            out << "Web token: set (requests need it)\n";
        else if (web::OpenToEveryone(bind, QString()))
            out << "Web token: none. " << web::OpenToEveryoneText() << '\n';
    } else {
        out << "Web page: off\n";
    }

    out << (code == ExitCodes::Ok ? "Ready to run.\n" : "Not ready to run.\n");
    out.flush();
    return code;
}

} // namespace ServiceCheck
