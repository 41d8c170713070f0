// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the manual page of the preferences file, ventaroprefs(5), from the settings catalogue,
// so that the page lists every key the program knows, with the default the program installs.
//
//   ventaro-prefs-page <template> <page>
//
// The template (packaging/ventaroprefs.5.in) is the page's roff with one block per key:
//
//   @KEY MqttPort: | integer
//   The broker's port, 1 to 65535.
//
// A block is an "@KEY" line naming one key or several (which share the description), its kind,
// and, after a second "|", words that replace the default shown ("made at first start"); then
// the description, up to an empty line. The page gets ".TP", the key(s) in bold, the kind and the
// catalogue's default, then the description. A key of the catalogue that no block describes is
// still listed, in a section of its own where the template says "@UNDESCRIBED" (else at the
// end), with a warning; a block naming a key the catalogue does not
// have is an error (exit 1, nothing written).
#include "prefs/PrefsModule.h"
#include "prefs/Settings.h"
#include "prefs/SettingsCatalogue.h"

#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QMap>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>
#include <list>

namespace {

// Stands for the Documents folder in the wind log's default; shown as "~/Documents".
const QString DocumentsMark = QStringLiteral("/VENTARO-DOCUMENTS");

int Fail(const QString& message) {
    std::fprintf(stderr, "ventaro-prefs-page: %s\n", qPrintable(message));
    return 1;
}

// Text as roff shows it literally: backslashes, hyphens and a leading dot or quote escaped.
QString Roff(const QString& text) {
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\e");
        else if (c == QLatin1Char('-'))
            out += QStringLiteral("\\-");
        else
            out += c;
    }
    if (out.startsWith(QLatin1Char('.')) || out.startsWith(QLatin1Char('\'')))
        out.prepend(QStringLiteral("\\&"));
    return out;
}

struct Entry {
    QString key;
    bool hasDefault = true;
    QString value; // the default as the file writes it
};

// Every key of the catalogue in the order the file is written, then those without a default.
QList<Entry> Catalogue() {
    PrefsModule::Init(QStringLiteral("ventaroprefs.txt"), 1);
    SettingsCatalogue::InstallDefaults(DocumentsMark);
    SettingsCatalogue::InstallMqttDefaults();
    SettingsCatalogue::InstallUploadDefaults();
    SettingsCatalogue::InstallAlertsDefaults();
    SettingsCatalogue::InstallQcDefaults();
    SettingsCatalogue::InstallAviationDefaults();
    SettingsCatalogue::InstallSurveyDefaults();
    SettingsCatalogue::InstallGoNoGoDefaults();
    SettingsCatalogue::InstallMastsDefaults();
    QList<Entry> entries;
    // Key names must outlive the typed handles made from them.
    static std::list<QByteArray> names;
    for (const QString& key : PrefsModule::Keys()) {
        names.push_back(key.toLatin1());
        const settings::Key handle(names.back().constData());
        QString value = handle.Text();
        value.replace(DocumentsMark, QStringLiteral("~/Documents"));
        entries.append({key, true, value});
    }
    for (const settings::Key& key : SettingsCatalogue::KeysWithoutDefault())
        entries.append({key.Name(), false, QString()});
    return entries;
}

QString Default(const Entry& entry) {
    return entry.value.isEmpty()
               ? QStringLiteral("empty")
               : QStringLiteral("\\fB") + Roff(entry.value) + QStringLiteral("\\fR");
}

// The kind of a key no block describes, from its default.
QString GuessedKind(const Entry& entry) {
    if (!entry.hasDefault)
        return QStringLiteral("text");
    if (entry.value == QLatin1String("True") || entry.value == QLatin1String("False"))
        return QStringLiteral("Boolean");
    bool whole = false;
    entry.value.toInt(&whole);
    return whole ? QStringLiteral("integer") : QStringLiteral("text");
}

// ".TP", the keys in bold, "kind, default." and the description.
QString Item(const QList<Entry>& entries, const QString& kind, const QString& defaultWords,
             const QStringList& description) {
    QString out = QStringLiteral(".TP\n");
    if (entries.size() == 1) {
        out += QStringLiteral(".B ") + entries.first().key + QLatin1Char('\n');
    } else {
        QStringList keys;
        for (const Entry& entry : entries)
            keys << entry.key;
        out += QStringLiteral(".BR ") + keys.join(QStringLiteral(" \", \" ")) + QLatin1Char('\n');
    }
    QString line = kind;
    if (!defaultWords.isEmpty()) {
        line += QStringLiteral(", ") + defaultWords;
    } else if (entries.first().hasDefault) {
        // One default when the keys share it, else each key's in the keys' order.
        QStringList defaults;
        for (const Entry& entry : entries)
            defaults << Default(entry);
        defaults.removeDuplicates();
        if (defaults.size() > 1) {
            defaults.clear();
            for (const Entry& entry : entries)
                defaults << Default(entry);
        }
        line += QStringLiteral(", ") + defaults.join(QStringLiteral(", "));
    }
    line += QLatin1Char('.');
    if (!description.isEmpty())
        line += QLatin1Char(' ') + description.first();
    out += line + QLatin1Char('\n');
    for (qsizetype i = 1; i < description.size(); ++i)
        out += description.at(i) + QLatin1Char('\n');
    return out;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: ventaro-prefs-page <template> <page>\n");
        return 2;
    }
    QFile input(args.at(1));
    if (!input.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("cannot read ") + args.at(1));
    const QStringList lines = QString::fromUtf8(input.readAll()).split(QLatin1Char('\n'));

    const QList<Entry> catalogue = Catalogue();
    QMap<QString, Entry> byKey;
    for (const Entry& entry : catalogue)
        byKey.insert(entry.key, entry);
    QStringList described;
    QString page;
    QStringList errors;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (!line.startsWith(QLatin1String("@KEY "))) {
            // Empty lines only part the template's blocks: roff would make them space.
            if (!line.isEmpty())
                page += line + QLatin1Char('\n');
            continue;
        }
        const QStringList fields = line.mid(5).split(QLatin1Char('|'));
        const QStringList keys =
            fields.value(0).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString kind = fields.value(1).trimmed();
        const QString defaultWords = fields.value(2).trimmed();
        QStringList description;
        while (i + 1 < lines.size() && !lines.at(i + 1).isEmpty())
            description << lines.at(++i);
        QList<Entry> entries;
        for (const QString& key : keys) {
            if (!byKey.contains(key)) {
                errors << QStringLiteral("\"%1\" is not a key of the settings catalogue").arg(key);
                continue;
            }
            if (described.contains(key))
                errors << QStringLiteral("\"%1\" is described twice").arg(key);
            described << key;
            entries.append(byKey.value(key));
        }
        if (keys.isEmpty() || kind.isEmpty())
            errors << QStringLiteral("line %1: an @KEY line needs keys and a kind").arg(i + 1);
        if (!entries.isEmpty() && !kind.isEmpty())
            page += Item(entries, kind, defaultWords, description);
    }
    if (!errors.isEmpty())
        return Fail(errors.join(QStringLiteral("; ")));

    // What the template does not describe is still listed, where it says, with its default.
    QString undescribed;
    QStringList missing;
    for (const Entry& entry : catalogue) {
        if (described.contains(entry.key))
            continue;
        missing << entry.key;
        undescribed += Item({entry}, GuessedKind(entry), QString(), {});
    }
    if (!missing.isEmpty()) {
        std::fprintf(stderr, "ventaro-prefs-page: warning: not described in %s: %s\n",
                     qPrintable(args.at(1)), qPrintable(missing.join(QStringLiteral(", "))));
        undescribed.prepend(QStringLiteral(".SS Other keys\n"));
    }
    if (page.contains(QLatin1String("@UNDESCRIBED\n")))
        page.replace(QLatin1String("@UNDESCRIBED\n"), undescribed);
    else
        page += undescribed;

    QSaveFile output(args.at(2));
    const QByteArray bytes = page.toUtf8();
    if (!output.open(QIODevice::WriteOnly) || output.write(bytes) != bytes.size()) {
        output.cancelWriting();
        return Fail(QStringLiteral("cannot write ") + args.at(2));
    }
    if (!output.commit())
        return Fail(QStringLiteral("cannot write ") + args.at(2));
    return 0;
}
