// SPDX-License-Identifier: GPL-3.0-or-later
// A station on a simulated board serving its web front end, for the browser test and the
// benchmarks: the board sends a line every `--every` ms (speed and direction wandering), and
// "line PERIOD VANE" on standard input sends one more at once. With "--upload windy=URL" the
// station uploads to that network at URL, and "send windy" on standard input sends to it as soon
// as the history holds wind; "unplug" pulls the board's cable. Prints "port N" when it serves.
// Everything lives under --root, so a second run on the same root finds the same history.
#include "FixedSerialPorts.h"
#include "InstrumentLines.h"
#include "PtyBoard.h"

#include "history/HistoryOutput.h"
#include "history/HistoryRecorder.h"
#include "history/HistoryRows.h"
#include "history/HistoryStore.h"
#include "platform/Platform.h"
#include "prefs/PrefsModule.h"
#include "prefs/Settings.h"
#include "prefs/SettingsCatalogue.h"
#include "station/WindStation.h"
#include "uploads/UploadsOutput.h"
#include "web/WebOutput.h"
#include "wind/WindSummary.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

class RootFolders : public platform::Folders {
public:
    explicit RootFolders(const QString& root) : pRoot(root) {
        // Makes every folder the overrides return before anything asks for them. "app" itself is
        // made only because mkpath of "app/resources" creates its parents.
        for (const char* f : {"config", "Documents", "Desktop", "app/resources", "data"})
            QDir(root).mkpath(QString::fromLatin1(f));
    }
    QString Preferences() const override { return Path("config"); }
    QString Documents() const override { return Path("Documents"); }
    QString Desktop() const override { return Path("Desktop"); }
    QString Application() const override { return Path("app"); }
    QString Resources() const override { return Path("app/resources"); }
    QString Data() const override { return Path("data"); }

private:
    // Joins the name onto the root without checking it exists; the constructor has already made
    // each of them.
    QString Path(const char* name) const { return QDir(pRoot).filePath(QString::fromLatin1(name)); }
    QString pRoot;
};

} // namespace

// Writes wind for each of the `count` seconds before now into the history file at `path`
// (a steady breeze, the vane wandering), with the minute rows, as an earlier run would have.
static bool SeedHistory(const QString& path, qint64 count) {
    // A count of zero or less seeds nothing and still succeeds, so the default --history-seconds
    // of 0 leaves any history already under the root as it was.
    if (count <= 0)
        return true;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    HistoryStore store;
    // Any failure to make the folder, open the store or write the batch returns false, which main
    // turns into "cannot write the history" and exit code 1.
    if (!store.Open(path, true, false).Ok())
        return false;
    // Uses the real clock, so the seeded seconds end at the second before the station starts
    // recording.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    HistoryBatch batch;
    QHash<qint64, WindSecond> seconds;
    // One second per t from now-count to now-1. The speed 4+sin(t/20) stays between 3 and 5, and
    // the vane value 200+30·sin(t/45) wanders between about 170 and 230.
    for (qint64 t = now - count; t < now; ++t) {
        WindSecond second;
        second.t = t;
        second.Add(4.0 + std::sin(double(t) / 20.0), int(200 + 30 * std::sin(double(t) / 45.0)));
        batch.seconds.append(second);
        // A copy keyed by time lets the summary lookup below find each seeded second.
        seconds.insert(t, second);
    }
    // Returns null for any second that was not seeded. The pointer points into the hash, which is
    // no longer changed once filled.
    const auto lookup = [&seconds](qint64 t) -> const WindSecond* {
        const auto found = seconds.constFind(t);
        return found == seconds.constEnd() ? nullptr : &found.value();
    };
    // Minutes start at now-count rounded down to a whole minute, so the first one can begin before
    // the first seeded second. With now-count = 1000 it is 960..1019, with only 1000..1019
    // present. The last minute is summarised from the seconds before now only.
    for (qint64 minute = ((now - count) / 60) * 60; minute < now; minute += 60)
        batch.minutes.append(MinuteRow{minute, WindSummary::Of(minute, minute + 59, lookup)});
    const bool ok = store.Write(batch).Ok();
    // The store is closed before the station's own history opens the same file.
    store.Close();
    return ok;
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions(
        {{"root", "folder", "root"},
         {"port", "port", "port", "0"},
         {"every", "ms between lines (0: none)", "ms", "200"},
         {"token", "token", "token"},
         {"burst", "lines per tick", "n", "1"},
         {"max-clients", "live streams at once", "n", "64"},
         {"web-off", "run the station with the web switched off"},
         {"cert", "PEM", "cert"},
         {"key", "PEM", "key"},
         {"name", "station name", "name", "Test mast"},
         {"upload", "a network to upload to, as KEY=URL", "upload"},
         {"history-seconds", "wind in the history for the seconds before now", "n", "0"},
         {"profiles", "go/no-go work-window profiles, one a line", "lines"}});
    parser.process(app);
    RootFolders folders(parser.value("root"));
    platform::ScopedFolders scopedFolders(&folders);
    PtyBoard board;
    // The board is reached through a fixed link under the root, so the serial port list and the
    // port setting name the same path on every run. Any old link is removed first, since
    // QFile::link does not replace an existing file.
    const QString link = QDir(parser.value("root")).filePath(QStringLiteral("ttyVentaro"));
    QFile::remove(link);
    QFile::link(board.slavePath(), link);
    FixedSerialPorts ports({link});
    platform::ScopedSerialPorts scopedPorts(&ports);

    // Prefs come up before the defaults are installed, and every setting below is set after its
    // defaults, so the command line wins.
    PrefsModule::Init(QStringLiteral("ventaroprefs.txt"), 1);
    SettingsCatalogue::InstallDefaults(folders.Documents());
    SettingsCatalogue::InstallMqttDefaults();
    settings::SerialPortStr.Set(link);
    settings::Units.Set(QStringLiteral("Knots"));
    settings::AlarmSpeed.Set(QStringLiteral("25"));
    // With the default port 0, the port really served is read back from WebOutput and printed
    // below.
    settings::WebPort.Set(qint32(parser.value("port").toInt()));
    settings::WebBind.Set(QStringLiteral("127.0.0.1"));
    settings::WebEnabled.Set(!parser.isSet("web-off"));
    settings::WebMaxClients.Set(qint32(parser.value("max-clients").toInt()));
    settings::WebToken.Set(parser.value("token"));
    settings::StationName.Set(parser.value("name"));
    settings::WebCertFile.Set(parser.value("cert"));
    settings::WebKeyFile.Set(parser.value("key"));
    settings::WorkProfiles.Set(parser.value("profiles"));
    // Upload defaults go in before the --upload loop, which then sets the chosen networks over
    // them.
    SettingsCatalogue::InstallUploadDefaults();
    for (const QString& upload : parser.values("upload")) {
        // Splits at the first '=' only: the key is the text before it and the URL all after it, so
        // a URL holding '=' stays whole. A key matching none of the three networks is ignored.
        const QString key = upload.section(QLatin1Char('='), 0, 0);
        const QString url = upload.section(QLatin1Char('='), 1);
        struct Network {
            const char* key;
            settings::FlagKey enabled;
            settings::Key station, password, url;
        };
        for (const Network& n : {Network{"windy", settings::WindyEnabled, settings::WindyStation,
                                         settings::WindyPassword, settings::WindyUrl},
                                 Network{"wu", settings::WuEnabled, settings::WuStation,
                                         settings::WuPassword, settings::WuUrl},
                                 Network{"pws", settings::PwsEnabled, settings::PwsStation,
                                         settings::PwsPassword, settings::PwsUrl}})
            if (key == QLatin1String(n.key)) {
                // Turns the matching network on with a fixed station name and password and the
                // given URL.
                n.enabled.Set(true);
                n.station.Set(QStringLiteral("TEST1"));
                n.password.Set(QStringLiteral("child-s3cret"));
                n.url.Set(url);
            }
    }

    // The history is seeded before the station exists, so the station starts on a file that
    // already holds wind.
    if (!SeedHistory(QDir(folders.Data()).filePath(QStringLiteral("ventaro/history.sqlite")),
                     parser.value("history-seconds").toLongLong())) {
        std::fprintf(stderr, "cannot write the history\n");
        return 1;
    }
    WindStation station;
    station.StartHistory();
    station.Init(0);
    station.ApplyOutputSettings();
    WebOutput* web = station.Output<WebOutput>();
    // With the web on, a missing or non-serving WebOutput ends the run with exit code 1 before
    // "port" is printed. A parent waiting for that line then sees the process end instead.
    if (!parser.isSet("web-off") && (!web || !web->Serving())) {
        std::fprintf(stderr, "not serving\n");
        return 1;
    }
    UploadsOutput* uploads = station.Output<UploadsOutput>();
    // "send KEY": tried until the history holds wind to send (a few seconds at most).
    const auto send = [&](const QString& key) {
        // An unknown key, or no uploads output, gives a negative index and the command does
        // nothing.
        const int i = uploads ? uploads->Scheduler().IndexOf(key) : -1;
        if (i < 0)
            return;
        // Each "send" gets its own timer parented to the app, with a shared counter that outlives
        // the lambda's copies. Every 100 ms it flushes the recorder so recent wind reaches the
        // file, then asks for a send. It deletes itself once the network reports busy or after the
        // 51st tick, about 5 s.
        auto* retry = new QTimer(&app);
        auto tries = std::make_shared<int>(0);
        QObject::connect(retry, &QTimer::timeout, [&station, uploads, i, retry, tries] {
            if (HistoryRecorder* recorder = station.Output<HistoryOutput>()->Recorder())
                recorder->FlushNow();
            uploads->Scheduler().SendNow(i);
            if (uploads->Scheduler().Busy(i) || ++*tries > 50)
                retry->deleteLater();
        });
        retry->start(100);
    };
    // 0 when the web is off. The flush matters because a parent reading a pipe would otherwise
    // wait on buffered output.
    std::printf("port %d\n", web ? int(web->Port()) : 0);
    std::fflush(stdout);

    int tick = 0;
    quint64 written = 0;
    // A burst of zero or less still writes one line per tick.
    const int burst = std::max(1, parser.value("burst").toInt());
    QTimer lines;
    lines.setTimerType(Qt::PreciseTimer);
    QObject::connect(&lines, &QTimer::timeout, [&] {
        for (int i = 0; i < burst; ++i) {
            ++tick;
            // The period is 600±250 plus a 0..89 step from (tick·37)%90, and the vane is 500±120
            // plus (tick·13)%40. For tick 1 that gives 600+14+37 = 651 and 500+4+13 = 517.
            const int period = 600 + int(250 * std::sin(tick / 17.0)) + (tick * 37) % 90;
            const int vane = 500 + int(120 * std::sin(tick / 29.0)) + (tick * 13) % 40;
            board.write(InstrumentLine(period, vane));
            // Only timer lines are counted here; "line" commands from standard input are not
            // counted in written.
            ++written;
        }
    });
    const int every = parser.value("every").toInt();
    // With --every 0 no timer runs, and lines come only from standard input.
    if (every > 0)
        lines.start(every);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // End of input or a read error quits, so the child ends when its parent closes the pipe.
        if (n <= 0) {
            app.quit();
            return;
        }
        // Bytes are kept until a newline arrives. Each complete line is handled once, and any
        // partial rest waits for the next read.
        pending.append(buffer, int(n));
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QList<QByteArray> words = pending.left(end).split(' ');
            pending.remove(0, end + 1);
            // An empty line, a command with the wrong word count or an unknown word is ignored.
            if (words.size() == 3 && words[0] == "line")
                board.write(InstrumentLine(words[1].toInt(), words[2].toInt()));
            else if (words.size() == 2 && words[0] == "send")
                send(QString::fromLatin1(words[1]));
            else if (words[0] == "unplug")
                board.closeMaster();
            else if (words[0] == "quit")
                app.quit();
        }
    });
    const int code = app.exec();
    // Lines still on their way are taken in before counting.
    lines.stop();
    // After the loop ends, the board gets up to 2 s to finish writing, then events run for up to 3
    // s until the station has accepted as many lines as were written. The counts printed
    // afterwards include lines still in flight when quit came.
    board.waitForWritten(2000);
    QElapsedTimer settle;
    settle.start();
    while (station.AcceptedLines() < written && settle.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    std::printf("written %llu accepted %llu\n", static_cast<unsigned long long>(written),
                static_cast<unsigned long long>(station.AcceptedLines()));
    std::fflush(stdout);
    // Outputs are stopped before main returns.
    station.StopOutputs();
    return code;
}
