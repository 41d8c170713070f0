// SPDX-License-Identifier: GPL-3.0-or-later
// View > Stations against real HTTP servers on loopback, one per listed station: each tile
// says what its station's API said (with its token sent as a bearer credential, never in the
// address), or why it was not reached, and the last hours reach the chart.
#include "LocalHttpServer.h"

#include "follow/StationsBoard.h"
#include "ui/stations/wndStations.h"

#include <QLabel>
#include <QtTest>

namespace {

LocalHttpServer::Reply Json(const QByteArray& body, int status = 200) {
    LocalHttpServer::Reply reply;
    reply.status = status;
    reply.contentType = "application/json";
    reply.body = body;
    return reply;
}

} // namespace

class tst_wndStations : public QObject {
    Q_OBJECT

private slots:
    void tilesSayWhatEachStationSaid() {
        LocalHttpServer pier;
        pier.SetReply("/api/v1/current",
                      Json(R"({"station":"Pier","connection_text":"Connected","stale":false,)"
                           R"("age_seconds":1.2,"mean_10min":{"mps":6.04},"gust_3s":)"
                           R"({"mps":9.5},"direction_10min":{"degrees":270},)"
                           R"("qc":{"speed":"suspect"}})"));
        pier.SetReply("/api/v1/history",
                      Json(R"({"points":[{"t":"2026-12-13T06:00:00Z","mean":5.5},)"
                           R"({"t":"2026-12-13T06:01:00Z","mean":6.1}]})"));
        pier.SetReply("/api/v1/station",
                      Json(R"({"position":{"latitude":53.55,"longitude":-9.99}})"));
        LocalHttpServer locked;
        locked.SetDefaultReply(Json(R"({"error":"token"})", 401));
        LocalHttpServer odd;
        odd.SetDefaultReply(Json("<html>a router's page</html>"));
        LocalHttpServer gone;
        gone.Refuse();

        wndStations window({pier.Url("/?token=pier-secret"), locked.Url("/?token=wrong"),
                            odd.Url("/"), gone.Url("/")});
        window.show();
        const QStringList expected = {
            "Pier\n6.0 m/s, gust 9.5  → 270°\n1 s ago · suspect · Connected",
            locked.Url("/") + "\nNot reached: refused the token",
            odd.Url("/") + "\nNot reached: not a station's answer",
            gone.Url("/") + "\nNot reached: not reached",
        };
        // Wind from the west goes east: the arrow points there, as the page's does.
        QTRY_COMPARE(window.TileTexts(), expected);
        QTRY_COMPARE(window.Board().Tiles().at(0).hour.size(), 2);
        QTRY_COMPARE(window.Board().Tiles().at(0).latitude.value_or(0), 53.55);
        QCOMPARE(window.findChild<QLabel*>("StationTile0")->accessibleName(), expected.at(0));

        // The token as a bearer credential, never in the address.
        bool sawToken = false;
        for (const LocalHttpServer::Request& r : pier.Requests()) {
            QVERIFY(!r.target.contains("secret"));
            sawToken = sawToken || r.Header("Authorization") == "Bearer pier-secret";
        }
        QVERIFY(sawToken);
    }
};

QTEST_MAIN(tst_wndStations)
#include "tst_wndStations.moc"
