// SPDX-License-Identifier: GPL-3.0-or-later
// The "Networks…" window as a real widget: settings in and out of the store, the preview with
// its password masked, and Send now answering in words from a local server.
#include "LocalHttpServer.h"
#include "tests/prefs/PrefsFixture.h"
#include "tests/uploads/FakeStation.h"

#include "history/HistoryStore.h"
#include "prefs/Settings.h"
#include "prefs/SettingsCatalogue.h"
#include "ui/uploads/wndNetworks.h"
#include "uploads/UploadsOutput.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include <optional>

// The owned objects form a chain: the window is given a raw pointer to the uploads output, the
// output is built on the fake station, and all of them read settings kept by the fixture.
class TestWndNetworks : public QObject {
    Q_OBJECT
    std::optional<PrefsFixture> pFx;
    std::unique_ptr<FakeStation> pStation;
    std::unique_ptr<UploadsOutput> pOutput;
    std::unique_ptr<wndNetworks> pWindow;

    // Finds a widget below the window by object name at any depth; a miss logs the name and
    // returns null.
    template <typename T> T* Child(const char* name) {
        T* child = pWindow->findChild<T*>(QString::fromLatin1(name));
        if (!child)
            qWarning() << "no child" << name;
        return child;
    }

private slots:
    void init() {
        pFx.emplace();
        SettingsCatalogue::InstallDefaults(pFx->folders.Documents());
        SettingsCatalogue::InstallMqttDefaults();
        SettingsCatalogue::InstallUploadDefaults();
        // Weather Underground credentials are stored before the window is built, so
        // showsTheStoredSettings finds IKITE1 and previewMasksThePassword has key-123 to hide.
        settings::WuStation.Set("IKITE1");
        settings::WuPassword.Set("key-123");
        const QString path = QDir(pFx->folders.Documents()).filePath("history.sqlite");
        HistoryStore store;
        // The history file is created in the fixture's documents folder; the store is local to
        // init(), and FakeStation opens the same path afterwards.
        QVERIFY(store.Open(path, true, false).Ok());
        HistoryBatch batch;
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // One sample per second from 900 seconds before now to 600 after, inclusive at both ends,
        // 1501 in all, each with the same two values.
        for (qint64 t = now - 900; t <= now + 600; ++t) {
            WindSecond s;
            s.t = t;
            // 10 / 1.943844 is about 5.144; taken as metres per second that is 10 knots, or about
            // 11.5 mph, the windspeedmph figure the preview test expects.
            s.Add(10 / 1.943844, 225);
            batch.seconds.append(s);
        }
        QVERIFY(store.Write(batch).Ok());
        pStation = std::make_unique<FakeStation>(path);
        pOutput = std::make_unique<UploadsOutput>(*pStation);
        // The output takes up the stored settings before the window is built on it.
        pOutput->ApplySettings();
        pWindow = std::make_unique<wndNetworks>(pOutput.get());
        pWindow->init();
    }
    void cleanup() {
        // Teardown runs back along the chain: window, output, station, then fixture, so nothing is
        // destroyed while an object built on it still exists.
        pWindow.reset();
        pOutput.reset();
        pStation.reset();
        pFx.reset();
    }

    void showsTheStoredSettings() {
        QCOMPARE(Child<QLineEdit>("edtWuStation")->text(), QString("IKITE1"));
        QCOMPARE(Child<QLineEdit>("edtWuPassword")->echoMode(), QLineEdit::Password);
        QCOMPARE(Child<QSpinBox>("edtWindyInterval")->value(), 300);
        QCOMPARE(Child<QSpinBox>("edtWindyInterval")->minimum(), 300); // never below the limit
        QCOMPARE(Child<QSpinBox>("edtWindguruInterval")->value(), 60);
        QCOMPARE(Child<QLineEdit>("edtWindguruUrl")->text(),
                 QString("http://www.windguru.cz/upload/api.php"));
        QVERIFY(!Child<QCheckBox>("chkCwopEnabled")->isChecked());
        // The Weather Underground upload is not switched on, so its state reads off even though
        // credentials are stored.
        QCOMPARE(Child<QLabel>("staWuState")->text(), QString("off"));
    }

    void previewMasksThePassword() {
        Child<QTabWidget>("tabNetworks")->setCurrentIndex(2); // Weather Underground
        QTest::mouseClick(Child<QPushButton>("pshPreview"), Qt::LeftButton);
        const QString text = Child<QPlainTextEdit>("txtPreview")->toPlainText();
        // The query's password appears as eight asterisks and the stored key appears nowhere; the
        // whole preview is printed if a check fails.
        QVERIFY2(text.contains("PASSWORD=********"), qPrintable(text));
        QVERIFY(!text.contains("key-123"));
        QVERIFY2(text.contains("windspeedmph 11.5 mph"), qPrintable(text));
        QVERIFY(text.contains("ID=IKITE1"));
    }

    void sendNowAnswersInWords() {
        LocalHttpServer server;
        LocalHttpServer::Reply reply;
        // Every request gets a 401, which the window must turn into words rather than show as a
        // bare status.
        reply.status = 401;
        server.SetDefaultReply(reply);
        Child<QTabWidget>("tabNetworks")->setCurrentIndex(3); // PWSweather
        Child<QLineEdit>("edtPwsStation")->setText("KITECLUB");
        Child<QLineEdit>("edtPwsPassword")->setText("wrong");
        Child<QLineEdit>("edtPwsUrl")->setText(server.Url("/api/v1/submitwx"));
        QSignalSpy finished(pWindow.get(), &wndNetworks::sendFinished);
        QTest::mouseClick(Child<QPushButton>("pshSendNow"), Qt::LeftButton);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(Child<QLabel>("staSendResult")->text(), QString("refused: bad password"));
        // Exactly one request arrives, so the window sends once and does not retry the refusal.
        QCOMPARE(server.Requests().size(), 1);
        // The station's own schedule is not touched by a test from the window.
        QCOMPARE(pOutput->Scheduler().Health(3).state, QString("off"));
    }

    void saveStoresWritesAndAnnounces() {
        QSignalSpy saved(pWindow.get(), &wndNetworks::saved);
        // Windguru is switched on with its station and password filled, so the save passes the
        // missing-field checks; the interval 120 replaces the default 60.
        Child<QCheckBox>("chkWindguruEnabled")->setChecked(true);
        Child<QLineEdit>("edtWindguruStation")->setText("club-uid");
        Child<QLineEdit>("edtWindguruPassword")->setText("s3cret");
        Child<QSpinBox>("edtWindguruInterval")->setValue(120);
        // Latitude, longitude and height are typed as text and read back as text, as the
        // StationHeight check shows.
        Child<QLineEdit>("edtStationLatitude")->setText("52.5");
        Child<QLineEdit>("edtStationLongitude")->setText("-1.5");
        Child<QLineEdit>("edtStationHeight")->setText("10");
        QTest::mouseClick(Child<QPushButton>("pshSave"), Qt::LeftButton);
        QCOMPARE(saved.size(), 1);
        QVERIFY(settings::WindguruEnabled.Boolean());
        QCOMPARE(settings::WindguruStation.Text(), QString("club-uid"));
        QCOMPARE(settings::WindguruInterval.Int32(), 120);
        QCOMPARE(settings::StationHeight.Text(), QString("10"));
        // The keys are looked for in the file, so the save is known to reach disk and not only the
        // in-memory settings.
        const QByteArray file = pFx->ReadFile();
        QVERIFY(file.contains("WindguruStation:"));
        QVERIFY(file.contains("StationLatitude:"));
    }

    // Save names the missing field as its label reads, shows it, and stores nothing.
    void saveWarnsOfAMissingField_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("focused");
        // The said column is matched with contains, so a row may give only a fragment, as the
        // Weather Underground row does by stopping at its.
        QTest::newRow("Windguru without its UID")
            << "Windguru"
            << ""
            << "pw"
            << "Windguru is switched on without its Station UID."
            << "edtWindguruStation";
        QTest::newRow("Weather Underground without its key")
            << "Wu"
            << "IKITE2"
            << ""
            << "Weather Underground is switched on without its "
            << "edtWuPassword";
        QTest::newRow("WOW without its authentication key") << "Wow"
                                                            << "1234"
                                                            << ""
                                                            << "without its Authentication key."
                                                            << "edtWowPassword";
        // This row leaves the position empty, so the message names latitude and longitude and the
        // field expected in view is the latitude.
        QTest::newRow("CWOP without a position") << "Cwop"
                                                 << "CW1234"
                                                 << ""
                                                 << "without the station's Latitude and Longitude"
                                                 << "edtStationLatitude";
    }
    void saveWarnsOfAMissingField() {
        QFETCH(QString, tag);
        QFETCH(QString, station);
        QFETCH(QString, password);
        QFETCH(QString, said);
        QFETCH(QString, focused);
        pWindow->show();
        // Widget names are built from the tag; for example Wu gives chkWuEnabled, edtWuStation and
        // edtWuPassword.
        Child<QCheckBox>(qPrintable("chk" + tag + "Enabled"))->setChecked(true);
        Child<QLineEdit>(qPrintable("edt" + tag + "Station"))->setText(station);
        Child<QLineEdit>(qPrintable("edt" + tag + "Password"))->setText(password);
        QSignalSpy saved(pWindow.get(), &wndNetworks::saved);
        QVERIFY(!pWindow->pshSave_Action());
        QCOMPARE(saved.size(), 0);
        QCOMPARE(pFx->dialogs.messages.size(), 1);
        QVERIFY2(pFx->dialogs.messages.first().contains(said),
                 qPrintable(pFx->dialogs.messages.first()));
        const auto* field = Child<QLineEdit>(qPrintable(focused));
        auto* tabs = Child<QTabWidget>("tabNetworks");
        // The field named in the row must sit on the tab now shown, so the refused save switched
        // to the tab that holds it.
        QVERIFY(tabs->currentWidget()->isAncestorOf(field));
        // Neither the Windguru flag nor the CWOP flag reached the store, whichever row ran.
        QVERIFY(!settings::WindguruEnabled.Boolean() && !settings::CwopEnabled.Boolean());
        // Switched off, the same fields save.
        Child<QCheckBox>(qPrintable("chk" + tag + "Enabled"))->setChecked(false);
        // With the service off, the same incomplete fields save, so the missing-field check
        // applies only to switched-on services.
        QVERIFY(pWindow->pshSave_Action());
    }

    // At the window's own size every tab is in sight (no scroll arrows hiding the last).
    void everyTabInSightAtTheDefaultSize() {
        pWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(pWindow.get()));
        auto* tabs = Child<QTabWidget>("tabNetworks");
        // Seven tabs are expected, the last one being Station.
        QCOMPARE(tabs->count(), 7);
        QTabBar* bar = tabs->tabBar();
        for (int i = 0; i < tabs->count(); ++i)
            QVERIFY2(bar->rect().contains(bar->tabRect(i)), qPrintable(tabs->tabText(i)));
        // The bar's bottom-right corner, mapped into window coordinates, must not pass the
        // window's width.
        QVERIFY(bar->mapTo(pWindow.get(), bar->rect().bottomRight()).x() <= pWindow->width());
        QCOMPARE(tabs->tabText(tabs->count() - 1), QString("Station"));
        // Screenshots are saved only when the shot-folder environment variable is set and not
        // empty: one of the tab first shown and one of the Station tab.
        if (const QByteArray shot = qgetenv("VENTARO_SHOT_DIR"); !shot.isEmpty()) {
            pWindow->grab().save(QString::fromLocal8Bit(shot) + "/networks-window.png");
            tabs->setCurrentIndex(tabs->count() - 1);
            pWindow->grab().save(QString::fromLocal8Bit(shot) + "/networks-station.png");
        }
    }

    // Send now shows the request it really sent, and Last result says the same as its answer.
    void sendNowShowsWhatItSent() {
        LocalHttpServer server;
        LocalHttpServer::Reply reply;
        reply.status = 401;
        server.SetDefaultReply(reply);
        Child<QTabWidget>("tabNetworks")->setCurrentIndex(3); // PWSweather
        // The plus in the station ID must reach the query as %2B, because a form-encoded query
        // would read a raw plus as a space.
        Child<QLineEdit>("edtPwsStation")->setText("KITE+CLUB");
        Child<QLineEdit>("edtPwsPassword")->setText("wrong");
        Child<QLineEdit>("edtPwsUrl")->setText(server.Url("/api/v1/submitwx"));
        QSignalSpy finished(pWindow.get(), &wndNetworks::sendFinished);
        QTest::mouseClick(Child<QPushButton>("pshSendNow"), Qt::LeftButton);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(server.Requests().size(), 1);
        const QString shown = Child<QPlainTextEdit>("txtPreview")->toPlainText();
        const QByteArray sent = server.Requests().first().target;
        // The preview must contain the exact request target the server received, with only the
        // password swapped for asterisks, so what is shown is what was sent.
        QVERIFY2(shown.contains(QString::fromLatin1(sent).replace("wrong", "********")),
                 qPrintable(shown + "\n" + sent));
        QVERIFY(!shown.contains("wrong"));
        QVERIFY(shown.contains("ID=KITE%2BCLUB"));
        // The state label must begin with the same words as the send result, and more text may
        // follow them.
        QVERIFY2(Child<QLabel>("staPwsState")->text().startsWith("refused: bad password"),
                 qPrintable(Child<QLabel>("staPwsState")->text()));
    }

    void showStationPage() {
        // ShowStationPage must select the tab titled Station, the one holding the station name
        // field.
        pWindow->ShowStationPage();
        auto* tabs = Child<QTabWidget>("tabNetworks");
        QCOMPARE(tabs->tabText(tabs->currentIndex()), QString("Station"));
        QVERIFY(tabs->currentWidget()->isAncestorOf(Child<QLineEdit>("edtStationName")));
    }

    void badPositionIsRefused() {
        // A latitude of 95 lies outside -90 to 90, so the save must fail with exactly one message
        // and no saved signal.
        Child<QLineEdit>("edtStationLatitude")->setText("95");
        QSignalSpy saved(pWindow.get(), &wndNetworks::saved);
        QVERIFY(!pWindow->pshSave_Action());
        QCOMPARE(saved.size(), 0);
        QCOMPARE(pFx->dialogs.messages.size(), 1);
    }
};

QTEST_MAIN(TestWndNetworks)
#include "tst_wndNetworks.moc"
