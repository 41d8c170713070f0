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

    explicit LocalBroker(const QString& folder) : folder_(folder) {}
    ~LocalBroker() { Kill(); }

    // Starts the broker on `port` (0: a free one) and waits until it listens.
    bool Start(const Options& options = {}, quint16 port = 0) {
        options_ = options;
        port_ = port ? port : FreeLoopbackPort();
        QStringList conf = {
            QStringLiteral("listener %1 127.0.0.1").arg(port_),
            QStringLiteral("persistence false"),
            // As root the broker would switch to the "mosquitto" user, who cannot read the
            // test's private folder.
            QStringLiteral("user root"),
            QStringLiteral("log_dest stderr"),
        };
        if (options.user.isEmpty()) {
            conf << QStringLiteral("allow_anonymous true");
        } else {
            const QString passwords = QDir(folder_).filePath(QStringLiteral("passwords"));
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
        const QString confPath = QDir(folder_).filePath(QStringLiteral("mosquitto.conf"));
        QFile file(confPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        file.write(conf.join('\n').toUtf8() + '\n');
        file.close();
        process_ = std::make_unique<QProcess>();
        process_->setProcessChannelMode(QProcess::MergedChannels);
        process_->start(QStringLiteral("mosquitto"), {"-c", confPath});
        if (!process_->waitForStarted(5000))
            return false;
        QElapsedTimer waited;
        waited.start();
        while (!Listening(port_)) {
            if (process_->state() != QProcess::Running || waited.elapsed() > 10000) {
                qWarning().noquote() << "broker did not start:" << process_->readAll();
                return false;
            }
            QTest::qWait(20);
        }
        return true;
    }

    // Gone at once, as a crash or a pulled cable would leave it.
    void Kill() {
        if (!process_)
            return;
        process_->kill();
        process_->waitForFinished(5000);
        process_.reset();
    }

    quint16 port() const { return port_; }
    QByteArray Log() const { return process_ ? process_->readAll() : QByteArray(); }

private:
    QString folder_;
    Options options_;
    quint16 port_ = 0;
    std::unique_ptr<QProcess> process_;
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
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { Read(); });
        QStringList args = {"-oL", "mosquitto_sub",
                            "-h",  "127.0.0.1",
                            "-p",  QString::number(port),
                            "-q",  "1",
                            "-t",  filter,
                            "-t",  "ventaro-test/ready",
                            "-F",  "%r %q %t %x"};
        process_.start(QStringLiteral("stdbuf"), args + extra);
        process_.waitForStarted(5000);
    }
    ~Subscriber() {
        process_.kill();
        process_.waitForFinished(5000);
    }

    const QList<SeenMessage>& messages() const { return messages_; }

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
        for (const SeenMessage& m : messages_)
            if (m.topic == topic)
                found << m.payload;
        return found;
    }
    // The last message on `topic`, or an empty one with an empty topic.
    SeenMessage Last(const QString& topic) const {
        for (auto it = messages_.crbegin(); it != messages_.crend(); ++it)
            if (it->topic == topic)
                return *it;
        return {};
    }
    int Count(const QString& topic) const { return Payloads(topic).size(); }

private:
    void Read() {
        buffer_ += process_.readAllStandardOutput();
        qsizetype end;
        while ((end = buffer_.indexOf('\n')) >= 0) {
            const QByteArray line = buffer_.left(end);
            buffer_.remove(0, end + 1);
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() < 3)
                continue;
            SeenMessage m;
            m.retained = parts[0] == "1";
            m.qos = parts[1].toInt();
            m.topic = QString::fromUtf8(parts[2]);
            m.payload = parts.size() > 3 ? QByteArray::fromHex(parts[3]) : QByteArray();
            messages_ << m;
        }
    }

    QProcess process_;
    QByteArray buffer_;
    QList<SeenMessage> messages_;
};
