// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A real Mosquitto broker for one test, on a free loopback port with a generated configuration,
// and subscribers (mosquitto_sub) that report topic, payload, retain flag and QoS.
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A free TCP port on 127.0.0.1 (the kernel's choice, released at once).
inline quint16 FreeLoopbackPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// Whether something accepts TCP on 127.0.0.1:port.
inline bool Listening(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(200);
}

// Runs `program` with `arguments` to its end; true when it exits with 0.
inline bool RunTool(const QString& program, const QStringList& arguments,
                    const QString& folder = QString()) {
    QProcess tool;
    tool.setWorkingDirectory(folder);
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    if (!tool.waitForFinished(30000))
        return false;
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        qWarning().noquote() << program << arguments.join(' ') << tool.readAll();
        return false;
    }
    return true;
}

class LocalBroker {
public:
    struct Options {
        QString user; // with a user: anonymous clients are refused
        QString password;
        QString certFile; // with a certificate: the listener speaks TLS only
        QString keyFile;
    };

    explicit LocalBroker(const QString& folder) : pFolder(folder) {}
    ~LocalBroker() { Kill(); }

    // Starts the broker on `port` (0: a free one) and waits until it listens.
    bool Start(const Options& options = {}, quint16 port = 0) {
        pOptions = options;
        pPort = port ? port : FreeLoopbackPort();
        QStringList conf = {
            QStringLiteral("listener %1 127.0.0.1").arg(pPort),
            QStringLiteral("persistence false"),
            // As root the broker would switch to the "mosquitto" user, who cannot read the
            // test's private folder.
            QStringLiteral("user root"),
            QStringLiteral("log_dest stderr"),
        };
        if (options.user.isEmpty()) {
            conf << QStringLiteral("allow_anonymous true");
        } else {
            const QString passwords = QDir(pFolder).filePath(QStringLiteral("passwords"));
            QFile::remove(passwords);
            if (!RunTool(QStringLiteral("mosquitto_passwd"),
                         {"-b", "-c", passwords, options.user, options.password}))
                return false;
            conf << QStringLiteral("allow_anonymous false")
                 << QStringLiteral("password_file ") + passwords;
        }
        if (!options.certFile.isEmpty())
            conf << QStringLiteral("certfile ") + options.certFile
                 << QStringLiteral("keyfile ") + options.keyFile;
        const QString confPath = QDir(pFolder).filePath(QStringLiteral("mosquitto.conf"));
        QFile file(confPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        file.write(conf.join('\n').toUtf8() + '\n');
        file.close();
        pProcess = std::make_unique<QProcess>();
        pProcess->setProcessChannelMode(QProcess::MergedChannels);
        pProcess->start(QStringLiteral("mosquitto"), {"-c", confPath});
        if (!pProcess->waitForStarted(5000))
            return false;
        QElapsedTimer waited;
        waited.start();
        while (!Listening(pPort)) {
            if (pProcess->state() != QProcess::Running || waited.elapsed() > 10000) {
                qWarning().noquote() << "broker did not start:" << pProcess->readAll();
                return false;
            }
            QTest::qWait(20);
        }
        return true;
    }

    // Gone at once, as a crash or a pulled cable would leave it.
    void Kill() {
        if (!pProcess)
            return;
        pProcess->kill();
        pProcess->waitForFinished(5000);
        pProcess.reset();
    }

    quint16 port() const { return pPort; }
    QByteArray Log() const { return pProcess ? pProcess->readAll() : QByteArray(); }

private:
    QString pFolder;
    Options pOptions;
    quint16 pPort = 0;
    std::unique_ptr<QProcess> pProcess;
};

// One message as a subscriber saw it.
struct SeenMessage {
    bool retained = false;
    int qos = 0;
    QString topic;
    QByteArray payload;
};

// Publishes one message with mosquitto_pub.
inline bool PublishWithTool(quint16 port, const QString& topic, const QByteArray& payload) {
    return RunTool(QStringLiteral("mosquitto_pub"),
                   {"-h", "127.0.0.1", "-p", QString::number(port), "-q", "1", "-t", topic, "-m",
                    QString::fromUtf8(payload)});
}

// A mosquitto_sub on `filter`, collecting every message it prints.
class Subscriber {
public:
    Subscriber(quint16 port, const QString& filter = QStringLiteral("#"),
               const QStringList& extra = {}) {
        pProcess.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&pProcess, &QProcess::readyReadStandardOutput, [this] { Read(); });
        QStringList args = {"-oL", "mosquitto_sub",
                            "-h",  "127.0.0.1",
                            "-p",  QString::number(port),
                            "-q",  "1",
                            "-t",  filter,
                            "-t",  "ventaro-test/ready",
                            "-F",  "%r %q %t %x"};
        pProcess.start(QStringLiteral("stdbuf"), args + extra);
        pProcess.waitForStarted(5000);
    }
    ~Subscriber() {
        pProcess.kill();
        pProcess.waitForFinished(5000);
    }

    const QList<SeenMessage>& messages() const { return pMessages; }

    // Waits until the subscription is in place: a marker published until it comes back.
    bool Ready(quint16 port) {
        for (int i = 0; i < 50 && Count(QStringLiteral("ventaro-test/ready")) == 0; ++i) {
            RunTool(QStringLiteral("mosquitto_pub"),
                    {"-h", "127.0.0.1", "-p", QString::number(port), "-t", "ventaro-test/ready",
                     "-m", "x"});
            QTest::qWait(100);
        }
        return Count(QStringLiteral("ventaro-test/ready")) > 0;
    }

    // The payloads seen on `topic`, in order.
    QList<QByteArray> Payloads(const QString& topic) const {
        QList<QByteArray> found;
        for (const SeenMessage& m : pMessages)
            if (m.topic == topic)
                found << m.payload;
        return found;
    }
    // The last message on `topic`, or an empty one with an empty topic.
    SeenMessage Last(const QString& topic) const {
        for (auto it = pMessages.crbegin(); it != pMessages.crend(); ++it)
            if (it->topic == topic)
                return *it;
        return {};
    }
    int Count(const QString& topic) const { return Payloads(topic).size(); }

private:
    void Read() {
        pBuffer += pProcess.readAllStandardOutput();
        qsizetype end;
        while ((end = pBuffer.indexOf('\n')) >= 0) {
            const QByteArray line = pBuffer.left(end);
            pBuffer.remove(0, end + 1);
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() < 3)
                continue;
            SeenMessage m;
            m.retained = parts[0] == "1";
            m.qos = parts[1].toInt();
            m.topic = QString::fromUtf8(parts[2]);
            m.payload = parts.size() > 3 ? QByteArray::fromHex(parts[3]) : QByteArray();
            pMessages << m;
        }
    }

    QProcess pProcess;
    QByteArray pBuffer;
    QList<SeenMessage> pMessages;
};
