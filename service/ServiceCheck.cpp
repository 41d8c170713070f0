#include "service/ServiceCheck.h"

#include "platform/Platform.h"
#include "prefs/Settings.h"
#include "service/ExitCodes.h"
#include "service/ServicePrefs.h"
#include "station/StationStartup.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPort>
#include <QTextStream>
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

    out << (code == ExitCodes::Ok ? "Ready to run.\n" : "Not ready to run.\n");
    out.flush();
    return code;
}

} // namespace ServiceCheck
