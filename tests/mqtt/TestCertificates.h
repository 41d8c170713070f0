// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Certificates made by the test with the openssl tool: a CA, a broker certificate it signed
// for the name "localhost" only, and an unrelated second CA.
#include "BrokerRig.h"

#include <QDir>
#include <QFile>

struct TestCertificates {
    QString caFile, otherCaFile, certFile, keyFile;

    bool Make(const QString& folder) {
        const auto path = [&](const char* name) { return QDir(folder).filePath(name); };
        caFile = path("ca.crt");
        otherCaFile = path("other-ca.crt");
        certFile = path("broker.crt");
        keyFile = path("broker.key");
        const QStringList ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                "-nodes"};
        QFile ext(path("ext.cnf"));
        if (!ext.open(QIODevice::WriteOnly))
            return false;
        ext.write("subjectAltName=DNS:localhost\n");
        ext.close();
        const QString openssl = QStringLiteral("openssl");
        return RunTool(openssl, QStringList{"req", "-x509"} + ec +
                                    QStringList{"-keyout", path("ca.key"), "-out", caFile, "-days",
                                                "2", "-subj", "/CN=Ventaro Test CA"}) &&
               RunTool(openssl,
                       QStringList{"req", "-x509"} + ec +
                           QStringList{"-keyout", path("other-ca.key"), "-out", otherCaFile,
                                       "-days", "2", "-subj", "/CN=Another CA"}) &&
               RunTool(openssl, QStringList{"req"} + ec +
                                    QStringList{"-keyout", keyFile, "-out", path("broker.csr"),
                                                "-subj", "/CN=localhost"}) &&
               RunTool(openssl, {"x509", "-req", "-in", path("broker.csr"), "-CA", caFile, "-CAkey",
                                 path("ca.key"), "-CAcreateserial", "-out", certFile, "-days", "2",
                                 "-extfile", path("ext.cnf")});
    }
};
