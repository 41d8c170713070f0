// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefs/PrefsModule.h"

#include "platform/Platform.h"
#include "platform/TextNumbers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <utility>
#include <vector>

namespace PrefsModule {
using namespace detail;

namespace {

const QString kVersionKey = QStringLiteral("PrefFileVer");
const QString kDefaultFileName = QStringLiteral("MyPrefs.txt");
const QString kNotFound = QStringLiteral("Prefs Item not found!");
const QString kLineEnding = QStringLiteral("\n");

// The map keeps the order in which keys first arrived, so a saved file reads in catalogue order
// and a later value for a key replaces the earlier one in place.
struct Store {
    QString pFileName = kDefaultFileName; // the file's name inside the preferences folder
    std::vector<std::pair<QString, QVariant>> Prefs;
    QHash<QString, std::size_t> index;
    // Lines of the last file read that hold no tab (their whole text became a key).
    QStringList untabbed;
    // Keys of the last file read with blanks around them (before their tab).
    QStringList blankKeys;

    void clear() {
        Prefs.clear();
        index.clear();
        untabbed.clear();
        blankKeys.clear();
    }
};

Store& store() {
    static Store instance;
    return instance;
}

// Only the three kinds of the store are kept as they are; anything else a caller hands in
// (a double, a 64-bit number, a byte array) is kept as its text so every reader still works.
QVariant Normalised(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::Bool:
        return value;
    default:
        return ToText(value);
    }
}

// Splits `text` at CR, LF or CR LF and parses each line; a line end after the last line does
// not make an extra, empty line.
void ParseText(const QString& text) {
    const qsizetype size = text.size();
    qsizetype start = 0;
    while (start < size) {
        qsizetype end = start;
        while (end < size && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r'))
            ++end;
        ParseLine(text.mid(start, end - start));
        if (end < size && text[end] == QLatin1Char('\r') && end + 1 < size &&
            text[end + 1] == QLatin1Char('\n'))
            ++end;
        start = end + 1;
    }
}

// The bytes of the file, at most MaxFileBytes, cut after the last complete line when the file
// is longer: a wrong or damaged file (a log, a disk image, random bytes) must not take unbounded
// memory, and the line cut by the limit would hold a truncated value. Only a regular file is
// read: a FIFO would block the open and a device may never end.
QByteArray ReadBounded(const QString& path) {
    if (!QFileInfo(path).isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Asked for no more than the file holds: a read of the whole bound would reserve 2 MB for
    // a file of a few hundred bytes, and glibc, once such a block is given back, keeps later
    // blocks of up to that size on the heap for good, which grows the resident memory.
    const qint64 wanted = std::min<qint64>(file.size(), MaxFileBytes) + 1;
    QByteArray bytes = file.read(wanted);
    if (bytes.size() > MaxFileBytes) {
        bytes.truncate(MaxFileBytes);
        const qsizetype lastEnd = std::max(bytes.lastIndexOf('\n'), bytes.lastIndexOf('\r'));
        bytes.truncate(lastEnd + 1); // nothing at all when no line ends within the limit
    }
    return bytes;
}

// Whether the file can be replaced by a new regular file. QSaveFile follows symbolic links and
// renames its temporary file over the link's target, which must never happen to a device or a
// FIFO (the file name pointing at /dev/full, say).
bool ReplaceableTarget(const QString& path) {
    const QFileInfo info(path); // follows links
    return !info.exists() || info.isFile();
}

} // namespace

void Init(const QString& fileName, qint32 version) {
    Store& s = store();
    s.clear();
    s.pFileName = fileName.isEmpty() ? kDefaultFileName : fileName;
    SetPrefsItem(kVersionKey, version);
}

void LoadPrefs() {
    const QString path = FilePath();
    if (path.isEmpty())
        return;
    QString text = QString::fromUtf8(ReadBounded(path));
    // The writer never puts a byte-order mark, but an editor may; it is not part of a key.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    ParseText(text);
}

void ParseLine(const QString& line) {
    const qsizetype firstTab = line.indexOf(QLatin1Char('\t'));
    if (firstTab < 0) {
        SetPrefsItem(line, QString());
        if (!line.trimmed().isEmpty())
            store().untabbed << line;
        return;
    }
    const qsizetype secondTab = line.indexOf(QLatin1Char('\t'), firstTab + 1);
    const qsizetype valueLength = secondTab < 0 ? -1 : secondTab - firstTab - 1;
    const QString key = line.left(firstTab);
    if (!key.trimmed().isEmpty() && key.trimmed() != key)
        store().blankKeys << key;
    SetPrefsItem(key, DecodeString(line.mid(firstTab + 1, valueLength)));
}

QStringList LinesWithoutTab() {
    return store().untabbed;
}

QStringList KeysWithBlanks() {
    return store().blankKeys;
}

bool SavePrefs() {
    const QString folder = platform::folders().Preferences();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    const QString path = FilePath();
    if (!ReplaceableTarget(path))
        return false;

    QString text;
    for (const auto& [key, value] : store().Prefs)
        text += key + QLatin1Char('\t') + EncodeString(ToText(value)) + kLineEnding;
    const QByteArray bytes = text.toUtf8();

    // The new content goes to a temporary file that replaces the old one only when every byte
    // was written; a short write (disk full, file size limit) leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    // The file may hold a password (the MQTT broker's): readable by its owner only, set on the
    // temporary file before any byte is written, so no readable copy ever exists.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        file.commit(); // discards the temporary file
        return false;
    }
    return file.commit();
}

namespace detail {

QVariant GetPrefsItem(const QVariant& key) {
    const Store& s = store();
    const auto found = s.index.constFind(ToText(key));
    if (found == s.index.constEnd()) {
        platform::dialogs().Message(kNotFound);
        return QString();
    }
    return s.Prefs[*found].second;
}

void SetPrefsItem(const QVariant& key, const QVariant& value) {
    Store& s = store();
    const QString text = ToText(key);
    const auto found = s.index.constFind(text);
    if (found != s.index.constEnd()) {
        s.Prefs[*found].second = Normalised(value);
        return;
    }
    s.index.insert(text, s.Prefs.size());
    s.Prefs.emplace_back(text, Normalised(value));
}

bool HasPrefsItem(const QString& key) {
    return store().index.contains(key);
}

} // namespace detail

QString EncodeString(const QString& text) {
    // Backslashes first, so the ones brought in by the later steps stay single.
    QString encoded = text;
    encoded.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    encoded.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    encoded.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    encoded.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return encoded;
}

QString DecodeString(const QString& text) {
    QString decoded;
    decoded.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\\') || i + 1 == size) {
            decoded += c;
            continue;
        }
        // A recognised pair uses up both characters, so "\\\\t" gives a backslash and a t.
        const QChar next = text[i + 1];
        if (next == QLatin1Char('\\'))
            decoded += QLatin1Char('\\');
        else if (next == QLatin1Char('t'))
            decoded += QLatin1Char('\t');
        else if (next == QLatin1Char('r'))
            decoded += QLatin1Char('\r');
        else if (next == QLatin1Char('n'))
            decoded += QLatin1Char('\n');
        else {
            decoded += c; // an unknown pair stays; its second character is read normally
            continue;
        }
        ++i;
    }
    return decoded;
}

void RunUnitTests() {
    const QString texts[] = {
        QStringLiteral("This is a test."),
        QStringLiteral("This is a") + kLineEnding + QStringLiteral("multi-line test."),
        QStringLiteral("This test\thas a tab in it."),
        QStringLiteral("This is \\not\\ a \\tab\\ test.  \\Really\\ not!"),
    };
    for (const QString& text : texts)
        AssertEqual(text, DecodeString(EncodeString(text)));
}

void AssertEqual(const QString& expected, const QString& actual) {
    if (expected == actual)
        return;
    platform::dialogs().Message(QStringLiteral("Unit test failure.") + kLineEnding + kLineEnding +
                                QStringLiteral("Expected: ") + expected + kLineEnding +
                                QStringLiteral("Actually got: ") + actual);
}

void Reveal(const QString& path) {
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    // The answer may come later; it needs only the folder's name to tell the user.
    const QString folder = QFileInfo(path).absolutePath();
    platform::desktop().RevealFile(path, [folder](bool shown) {
        if (!shown)
            platform::dialogs().Message(platform::CannotOpenMessage(folder));
    });
}

QString FilePath() {
    const QString folder = platform::folders().Preferences();
    if (folder.isEmpty())
        return QString();
    return QDir(folder).filePath(store().pFileName);
}

QString FileName() {
    return store().pFileName;
}

QStringList Keys() {
    QStringList keys;
    keys.reserve(static_cast<qsizetype>(store().Prefs.size()));
    for (const auto& entry : store().Prefs)
        keys << entry.first;
    return keys;
}

QString ToText(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Int:
        return QString::number(value.toInt());
    default:
        return value.toString(); // an empty variant gives empty text
    }
}

double ToDouble(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
        return value.toInt();
    case QMetaType::Bool:
        return value.toBool() ? 1.0 : 0.0;
    default:
        return platform::Val(ToText(value));
    }
}

qint32 ToInt32(const QVariant& value) {
    if (value.typeId() == QMetaType::Int)
        return value.toInt();
    return platform::ToInt32(ToDouble(value));
}

bool ToBoolean(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
        return value.toInt() != 0;
    default:
        // The file holds "True" and "False"; a hand-edited "true" or "TRUE" means the same, and
        // any other text (empty, "yes", "1") reads as false.
        return ToText(value).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    }
}

namespace detail {

QString GetText(const QString& key) {
    return ToText(GetPrefsItem(key));
}
double GetDouble(const QString& key) {
    return ToDouble(GetPrefsItem(key));
}
qint32 GetInt32(const QString& key) {
    return ToInt32(GetPrefsItem(key));
}
bool GetBoolean(const QString& key) {
    return ToBoolean(GetPrefsItem(key));
}

} // namespace detail

} // namespace PrefsModule
