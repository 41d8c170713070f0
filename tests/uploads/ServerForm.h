// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

// The fields of a request's query as a web server reads them: decoded by Python's standard form
// decoder (urllib.parse.parse_qs, "+" a space, "%XX" a byte, UTF-8), not by the library that
// encoded them.
class ServerForm {
public:
    // `target` is what went over the wire: "/path?a=1&b=2" (or only the query).
    explicit ServerForm(const QByteArray& target) {
        const int q = target.indexOf('?');
        const QByteArray query = q >= 0 ? target.mid(q + 1) : target;
        QProcess python;
        python.start(
            QStringLiteral(FORM_PYTHON),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, json, urllib.parse\n"
                            "q = sys.stdin.buffer.read().decode('ascii')\n"
                            "print(json.dumps(urllib.parse.parse_qs(q, keep_blank_values=True,"
                            " strict_parsing=bool(q), errors='strict')))\n")});
        python.write(query);
        python.closeWriteChannel();
        python.waitForFinished(30000);
        ok = python.exitCode() == 0 && python.exitStatus() == QProcess::NormalExit;
        error = QString::fromUtf8(python.readAllStandardError());
        pFields = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    }
    bool Has(const QString& name) const { return pFields.contains(name); }
    // The value of field `name` (its first, should it come twice); empty when absent.
    QString Value(const QString& name) const {
        return pFields.value(name).toArray().at(0).toString();
    }
    // The names of the fields that came.
    QStringList Names() const { return pFields.keys(); }
    // How many times field `name` came.
    int Count(const QString& name) const { return int(pFields.value(name).toArray().size()); }

    bool ok = false;
    QString error;

private:
    QJsonObject pFields;
};
