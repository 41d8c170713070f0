#include "service/ServiceCheck.h"

#include "platform/Platform.h"
#include "prefs/Settings.h"
#include "service/ExitCodes.h"
#include "service/ServicePrefs.h"
#include "web/WebOutput.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPort>
#include <QTextStream>
#include <QUrl>

namespace {

// Whether the port is there now: a device path when it resolves, a system port when listed.
bool PortPresent(const QString& name) {
    if (QDir::isAbsolutePath(name))
        return QFileInfo::exists(name);
    return platform::serialPorts().Present(name);
}

// Where the log would be written: an existing writable file, or a writable folder for it.
bool LogWritable(const QString& path) {
    const QFileInfo file(path);
    if (file.exists())
        return file.isFile() && file.isWritable();
    const QFileInfo folder(file.absolutePath());
    return folder.isDir() && folder.isWritable();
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

    const QString port = prefs.PortName();
    if (!PortPresent(port)) {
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
    } else {
        out << "Web page: off\n";
    }

    out << (code == ExitCodes::Ok ? "Ready to run.\n" : "Not ready to run.\n");
    out.flush();
    return code;
}

} // namespace ServiceCheck
