// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

// The fields of one HTTP upload, in order, and the same fields in words for people. Every value
// is percent-encoded in full (all but letters, digits and "-._~*"), so an id or password with
// "+", "%", "&", "=", "#", a space or non-ASCII letters reaches the network exactly as typed:
// a form decoder reads "+" as a space and "%41" as "A" unless they are encoded.
class UploadForm {
public:
    // A field sent, and not listed for people (ids, times, the software's name).
    void Add(const QString& name, const QString& value);
    // A field sent, listed for people as "name value unit (meaning)": `shown` is what follows
    // the value ("m/s (mean of 300 s)", "°"), or empty.
    void Add(const QString& name, const QString& value, const QString& shown);
    // A line for people only ("winddir left out (calm)").
    void Note(const QString& line) { pValues << line; }

    // `address` with the fields as its whole query.
    QUrl Url(const QString& address) const;
    const QByteArray& Query() const { return pQuery; }
    const QStringList& Values() const { return pValues; }

    // The form encoding of one value.
    static QByteArray Encode(const QString& value);

private:
    QByteArray pQuery;
    QStringList pValues;
};
