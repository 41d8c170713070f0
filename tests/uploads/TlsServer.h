// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>

// An HTTPS server on 127.0.0.1 with a certificate from a certificate authority the test makes
// (with the openssl tool): it records each request's first line and answers every request with
// `status` and `body`. Ok() is false when the tool or TLS is missing.
class TlsServer : public QObject {
public:
    TlsServer() {
        if (!QSslSocket::supportsSsl() || !MakeCertificates())
            return;
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(ReadCert("server.pem"));
        QFile keyFile(pDir.filePath("server.key"));
        if (!keyFile.open(QIODevice::ReadOnly))
            return;
        tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
        pServer.setSslConfiguration(tls);
        connect(&pServer, &QSslServer::pendingConnectionAvailable, this, [this] {
            while (auto* s = static_cast<QSslSocket*>(pServer.nextPendingConnection())) {
                s->setParent(this);
                connect(s, &QSslSocket::readyRead, this, [this, s] {
                    pReceived += s->readAll();
                    if (!pReceived.contains("\r\n\r\n"))
                        return;
                    targets.append(pReceived.left(pReceived.indexOf("\r\n")));
                    pReceived.clear();
                    s->write("HTTP/1.1 " + QByteArray::number(status) +
                             " X\r\nContent-Type: text/plain\r\nContent-Length: " +
                             QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" +
                             body);
                    s->disconnectFromHost();
                });
            }
        });
        pOk = pServer.listen(QHostAddress::LocalHost, 0);
    }
    bool Ok() const { return pOk; }
    QString Url(const QString& path) const {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(pServer.serverPort()).arg(path);
    }
    QList<QSslCertificate> Authority() const { return {ReadCert("ca.pem")}; }

    int status = 200;
    QByteArray body = "success";
    QList<QByteArray> targets; // "GET /path?query HTTP/1.1"

private:
    bool Run(const QStringList& args) {
        QProcess p;
        p.setWorkingDirectory(pDir.path());
        p.start(QStringLiteral("openssl"), args);
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    }
    bool MakeCertificates() {
        QFile ext(pDir.filePath("ext.cnf"));
        if (!ext.open(QIODevice::WriteOnly) || ext.write("subjectAltName=IP:127.0.0.1\n") <= 0)
            return false;
        ext.close();
        const QStringList ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                "-nodes"};
        return Run(QStringList{"req", "-x509"} + ec +
                   QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj",
                               "/CN=Ventaro test CA"}) &&
               Run(QStringList{"req"} + ec +
                   QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj",
                               "/CN=127.0.0.1"}) &&
               Run({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                    "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "ext.cnf"});
    }
    QSslCertificate ReadCert(const char* name) const {
        QFile f(pDir.filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::ReadOnly) ? QSslCertificate(f.readAll()) : QSslCertificate();
    }

    QTemporaryDir pDir;
    QSslServer pServer;
    QByteArray pReceived;
    bool pOk = false;
};
