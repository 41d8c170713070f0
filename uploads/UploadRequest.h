// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

// What one upload sends: an HTTP GET (url and headers) or, for APRS-IS, a login line and one
// packet to host:port. `values` lists what is sent for people ("wind 5.1 m/s, mean of 5 min").
struct UploadRequest {
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QString host;
    quint16 port = 0;
    QByteArray login;  // with its line end
    QByteArray packet; // with its line end
    QStringList values;
    // What must never be shown (the password, a key, a hash of them): the text for people
    // reads "********" in their place, in every form they are sent in.
    QStringList secrets;
    qint64 measured = 0; // UTC seconds since 1970 of the measurement
    bool IsAprs() const { return port != 0; }
    // The request as one readable text: the method and address, the headers, or the lines.
    QString Text() const;
    // The same with every secret masked.
    QString MaskedText() const;
};

// How a network answered one upload.
enum class UploadOutcome { Sent, BadPassword, TooSoon, Refused, ServerError, NoAnswer };

struct UploadResult {
    UploadOutcome outcome = UploadOutcome::NoAnswer;
    int status = 0; // the HTTP status; 0 when none
    QString detail; // the network's own words, short, for "refused: ..."
};
