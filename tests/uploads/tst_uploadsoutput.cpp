// SPDX-License-Identifier: GPL-3.0-or-later
// The uploads as an output of the station: settings from the preferences (defaults are each
// network's documented address and interval), the station's state deciding whether anything
// goes out, the health in words and the journal's sentences.
#include "FakeStation.h"
#include "LocalHttpServer.h"
#include "tests/prefs/PrefsFixture.h"

#include "history/HistoryStore.h"
#include "prefs/Settings.h"
#include "prefs/SettingsCatalogue.h"
#include "uploads/UploadsOutput.h"

#include <QSignalSpy>
#include <QtTest>

#include <optional>

namespace {
// The fixed epoch second that the tests' wind data and injected clock are built around, so no
// timing here depends on the real clock; pNowMs starts half a second after it.
constexpr qint64 Start = 1797171240;
}

// Each test gets fresh preferences from init and a history file holding wind from fifteen minutes
// before Start to an hour after it, so a due upload has seconds to send wherever the injected
// clock points.
class TstUploadsOutput : public QObject {
    Q_OBJECT
    std::optional<PrefsFixture> pFx;
    // The history file in the fixture's documents folder, rebuilt by init for each test because
    // the fixture itself is replaced.
    QString pPath;
    // The clock handed to UploadsOutput in sendsOnlyWhileTheBoardMeasures; tests move it forward
    // by hand and then call Tick, so due times are reached without real waiting.
    qint64 pNowMs = Start * 1000 + 500;

    // Writes one second per second over [from, to], both ends included, each at 5 m/s from 180
    // degrees; init's call writes 900 + 3600 + 1 = 4501 seconds. A failed open or write records a
    // test failure through QVERIFY.
    void Wind(qint64 from, qint64 to) {
        HistoryStore store;
        QVERIFY(store.Open(pPath, true, false).Ok());
        HistoryBatch batch;
        for (qint64 t = from; t <= to; ++t) {
            WindSecond s;
            s.t = t;
            s.Add(5.0, 180);
            batch.seconds.append(s);
        }
        QVERIFY(store.Write(batch).Ok());
    }

private slots:
    // Runs before every test, and the order matters: the defaults go into the new fixture's
    // preferences, and the history path lies in that fixture's documents folder.
    void init() {
        pFx.emplace();
        SettingsCatalogue::InstallDefaults(pFx->folders.Documents());
        SettingsCatalogue::InstallMqttDefaults();
        SettingsCatalogue::InstallUploadDefaults();
        pPath = QDir(pFx->folders.Documents()).filePath("history.sqlite");
        Wind(Start - 900, Start + 3600);
    }
    // Dropping the fixture after each test keeps one test's settings from reaching the next.
    void cleanup() { pFx.reset(); }

    void defaultsAreTheDocumentedOnes() {
        FakeStation station(pPath);
        UploadsOutput out(station);
        out.ApplySettings();
        UploadScheduler& s = out.Scheduler();
        // Six networks are registered; the loop checks each the same way.
        QCOMPARE(s.Count(), 6);
        for (int i = 0; i < s.Count(); ++i) {
            const UploadSettings set = UploadsOutput::ReadSettings(s.Network(i).Key());
            QVERIFY(!set.enabled);
            QCOMPARE(set.url, s.Network(i).DefaultUrl());
            QCOMPARE(set.interval, s.Network(i).DefaultInterval());
            // A next due time of zero and the state "off" for every network show that nothing is
            // scheduled while all of them are disabled.
            QCOMPARE(s.NextDue(i), qint64(0));
            QCOMPARE(s.Health(i).state, QString("off"));
        }
        const OutputHealth h = out.Health();
        QCOMPARE(h.name, QString("uploads"));
        QVERIFY(!h.enabled);
        // With every network off the combined health is not enabled, yet still ok.
        QVERIFY(h.ok);
        // Passwords are kept where the other secrets are, in the 0600 preferences file.
        QVERIFY(PrefsModule::SavePrefs());
        // The saved file must carry the Windguru password key, and the check below requires that
        // neither group nor others may read it.
        QVERIFY(pFx->ReadFile().contains("WindguruPassword:"));
        QCOMPARE(QFile(pFx->PrefsPath()).permissions() &
                     (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
    }

    // Walks one network through Lost, Live, Silent and Live again, with a local server standing in
    // for Windguru, checking requests, health words and journal messages at each step.
    void sendsOnlyWhileTheBoardMeasures() {
        LocalHttpServer server;
        LocalHttpServer::Reply ok;
        ok.body = "OK";
        server.SetDefaultReply(ok);
        settings::WindguruEnabled.Set(true);
        settings::WindguruStation.Set("club");
        settings::WindguruPassword.Set("pw");
        settings::WindguruUrl.Set(server.Url("/upload/api.php"));
        FakeStation station(pPath);
        // The station starts with its connection lost, so the first due time sends nothing.
        station.state = StationState::Connection::Lost;
        // The lambda reads pNowMs on each call, so changing that member moves the output's clock.
        UploadsOutput out(station, [this] { return pNowMs; });
        QSignalSpy messages(&out, &StationOutput::messageForUser);
        out.ApplySettings();
        UploadScheduler& s = out.Scheduler();
        const int i = s.IndexOf("windguru");
        // Enabled but without a board, the health names the network and the wait rather than an
        // error.
        QCOMPARE(out.Health().state, QString("Windguru waiting for the board"));
        pNowMs += 60 * 1000;
        s.Tick();
        // A short wait gives any request time to reach the server, so a count of zero after it
        // means none was sent.
        QTest::qWait(50);
        QCOMPARE(server.Requests().size(), 0);
        // The board comes back: uploads start.
        out.ConnectionChanged(StationState::Connection::Live);
        // Moves the clock to the network's next due time unless it is already past it, so this
        // Tick sends.
        pNowMs = std::max(pNowMs, s.NextDue(i));
        s.Tick();
        QTRY_COMPARE(server.Requests().size(), 1);
        QTRY_VERIFY(out.Health().state.startsWith("Windguru sent "));
        QVERIFY(out.Health().ok);
        // Successes are counted per network, indexed as in the scheduler.
        QCOMPARE(out.NetworksHealth().at(i).successes, quint64(1));
        // Silent: nothing more goes out, however long it lasts.
        out.ConnectionChanged(StationState::Connection::Silent);
        // An hour ahead spans many intervals, yet a Silent station still sends nothing.
        pNowMs += 3600 * 1000;
        s.Tick();
        QTest::qWait(50);
        QCOMPARE(server.Requests().size(), 1);
        QCOMPARE(messages.size(), 0); // good uploads and waiting are not journal news
        // A refusal is, once.
        out.ConnectionChanged(StationState::Connection::Live);
        LocalHttpServer::Reply bad;
        // The answer the network gives to a wrong password.
        bad.body = "W_HASH: wrong hash";
        server.SetDefaultReply(bad);
        pNowMs = std::max(pNowMs, s.NextDue(i));
        s.Tick();
        // The refusal yields exactly one journal message, a warning from "uploads".
        QTRY_COMPARE(messages.size(), 1);
        const auto m = messages.first().first().value<StationMessage>();
        QCOMPARE(m.text, QString("Windguru: refused: bad password"));
        QCOMPARE(m.kind, StationMessage::Kind::Warning);
        QCOMPARE(m.source, QString("uploads"));
        QVERIFY(!out.Health().ok);
        // The message must not carry the password set above.
        QVERIFY(!m.text.contains("pw"));
    }

    // With a station id but no coordinates the state names the coordinates; after clearing the id
    // and adding coordinates it names the id instead.
    void missingDetailsSaySo() {
        settings::CwopEnabled.Set(true);
        settings::CwopStation.Set("CW0001");
        FakeStation station(pPath);
        UploadsOutput out(station);
        out.ApplySettings();
        const int i = out.Scheduler().IndexOf("cwop");
        QCOMPARE(out.Scheduler().Health(i).state, QString("not set up: no latitude and longitude"));
        QVERIFY(!out.Health().ok);
        settings::CwopStation.Set("");
        settings::StationLatitude.Set("52.5");
        settings::StationLongitude.Set("-1.5");
        // Changed settings show only after ApplySettings is called again.
        out.ApplySettings();
        QCOMPARE(out.Scheduler().Health(i).state, QString("not set up: no station id"));
    }
};

// Runs the tests without a GUI application but with the event loop the sockets and timers need.
QTEST_GUILESS_MAIN(TstUploadsOutput)
#include "tst_uploadsoutput.moc"
