// SPDX-License-Identifier: GPL-3.0-or-later
// Go or no-go over real HTTP, against a station on a simulated board: the profiles' states and
// the trends in the API, a job started and stopped with the web token (refused without it),
// the job records with the chain's verdict, and a record's PDF read back by pdftotext.
#include "WebRig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>

namespace {

QByteArray Post(const QByteArray& target, const QByteArray& more = {},
                const QByteArray& body = {}) {
    return "POST " + target + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n" + more +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

const QByteArray kToken = "Authorization: Bearer club-secret\r\n";

QJsonObject JsonOf(const Answer& a) {
    return QJsonDocument::fromJson(a.body).object();
}

} // namespace

class TestWebWork : public QObject {
    Q_OBJECT

private slots:
    void profilesJobsAndRecords();
};

void TestWebWork::profilesJobsAndRecords() {
    WebRig rig;
    settings::WebToken.Set(QStringLiteral("club-secret"));
    settings::WorkProfiles.Set(QStringLiteral("name=Spray;unit=MPH;low=3;high=10;gust=12"));
    QVERIFY(rig.Start());
    // A steady wind: a line every 100 ms until the profile has been judged.
    QTimer lines;
    QObject::connect(&lines, &QTimer::timeout, [&] { rig.board->write(InstrumentLine(400, 500)); });
    lines.start(100);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.station->Work().profiles.isEmpty(), 10000);

    Answer a = Send(rig.Port(), Get("/api/v1/profiles", kToken));
    QCOMPARE(a.status, 200);
    QJsonObject o = JsonOf(a);
    const QJsonObject spray = o.value("profiles").toArray().first().toObject();
    QCOMPARE(spray.value("name").toString(), QStringLiteral("Spray"));
    QVERIFY(QStringList({"GO", "CAUTION", "STOP"}).contains(spray.value("state").toString()));
    QVERIFY(!spray.value("reason").toString().isEmpty());
    QCOMPARE(spray.value("unit").toString(), QStringLiteral("mph"));
    QCOMPARE(o.value("job").toObject().value("running").toBool(), false);
    a = Send(rig.Port(), Get("/api/v1/trend", kToken));
    QCOMPARE(JsonOf(a).value("windowMinutes").toInt(), 30);

    // A job needs the token.
    const QByteArray start =
        "/api/v1/jobs/start?name=North%20field&operator=A.%20Farmer&profile=spray";
    QCOMPARE(Send(rig.Port(), Post(start)).status, 401);
    a = Send(rig.Port(), Post(start, kToken));
    QCOMPARE(a.status, 200);
    QVERIFY2(JsonOf(a).value("done").toString().startsWith("started job \"North field\""), a.body);
    QCOMPARE(Send(rig.Port(), Post(start, kToken)).status, 409); // one job at a time
    o = JsonOf(Send(rig.Port(), Get("/api/v1/profiles", kToken)));
    QCOMPARE(o.value("job").toObject().value("operator").toString(), QStringLiteral("A. Farmer"));
    // Stopped with a JSON body as well as a query.
    a = Send(rig.Port(),
             Post("/api/v1/jobs/stop", kToken + "Content-Type: application/json\r\n", "{}"));
    QCOMPARE(a.status, 200);

    o = JsonOf(Send(rig.Port(), Get("/api/v1/jobs", kToken)));
    QCOMPARE(o.value("intact").toBool(), true);
    const QJsonArray jobs = o.value("jobs").toArray();
    QCOMPARE(jobs.size(), 1);
    const QJsonObject job = jobs.first().toObject();
    QCOMPARE(job.value("name").toString(), QStringLiteral("North field"));
    QCOMPARE(job.value("sealed").toBool(), true);
    QCOMPARE(job.value("hash").toString().size(), 64);
    const QByteArray id = QByteArray::number(job.value("id").toInteger());

    a = Send(rig.Port(), Get("/api/v1/jobs/" + id + ".pdf", kToken));
    QCOMPARE(a.status, 200);
    QCOMPARE(a.Header("content-type"), QByteArray("application/pdf"));
    QTemporaryDir dir;
    QFile pdf(dir.filePath("job.pdf"));
    QVERIFY(pdf.open(QIODevice::WriteOnly));
    pdf.write(a.body);
    pdf.close();
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf.fileName(), QStringLiteral("-")});
    QVERIFY(text.waitForFinished(30000));
    const QString said = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(said.contains("North field") && said.contains("A. Farmer") &&
                 said.contains(job.value("hash").toString()),
             qPrintable(said));
    a = Send(rig.Port(), Get("/api/v1/jobs/" + id + ".csv", kToken));
    QCOMPARE(a.status, 200);
    QVERIFY(a.Header("content-disposition").contains("job-" + id + ".csv"));
    QVERIFY(a.body.startsWith("Job,North field\r\n"));
    QCOMPARE(Send(rig.Port(), Get("/api/v1/jobs/999.pdf", kToken)).status, 404);
    QCOMPARE(Send(rig.Port(), Get("/api/v1/jobs/x.pdf", kToken)).status, 404);
    // Without the token nothing of it is served.
    QCOMPARE(Send(rig.Port(), Get("/api/v1/jobs")).status, 401);
}

QTEST_GUILESS_MAIN(TestWebWork)
#include "tst_webwork.moc"
