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

// What the history file is like: there and sound, new, damaged, or not writable. Never
// creates it; a running service's lock shows as "in use".
QString HistoryFinding(const QString& path) {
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
        return QStringLiteral("in use by another program");
    case HistoryStore::Status::Damaged:
        return QStringLiteral("damaged (%1); it will be kept aside and a new one started")
            .arg(opened.detail);
    case HistoryStore::Status::CannotWrite:
        return QStringLiteral("cannot be written (%1)").arg(opened.detail);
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
    client.start(config);
    if (client.state() != MqttClient::State::Waiting)
        loop.exec();
    else
        answer = client.stateText();
    client.stop();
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
    if (!StationStartup::PortPresent(port)) {
        out << "Port: " << port << " is not present\n";
        code = ExitCodes::Unavailable;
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

    out << "History: " << WindStation::HistoryPath() << " ("
        << HistoryFinding(WindStation::HistoryPath()) << ")\n";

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
        } else {
            out << "MQTT: " << where << ": " << answer << '\n';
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
