// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QVariant>

// The application's one settings store: a map from key text to a value (text, Int32 or
// Boolean), kept in memory and persisted as "key<TAB>encoded value" lines in a UTF-8 file in the
// user's preferences folder (platform::folders().Preferences()).
// Its name is described (CONTRIBUTING.md lists it); do not rename.
namespace PrefsModule {

// --- Described names: spelled as documented (CONTRIBUTING.md lists them); do not rename.

// Starts a new, empty map for `fileName` ("MyPrefs.txt" when empty) holding only "PrefFileVer".
void Init(const QString& fileName, qint32 version);
// Reads the file, when there is one, line by line through ParseLine; CR, LF and CR LF all end a
// line. Silent when absent. Only the first MaxFileBytes are read (the line cut there is dropped),
// so a wrong or damaged file cannot take unbounded memory.
void LoadPrefs();
// Splits "key<TAB>value[<TAB>ignored]", decodes the value, stores it as text. A line with no
// tab becomes a key with an empty value, as it always has; it is also noted for LinesWithoutTab,
// and a key with blanks around it for KeysWithBlanks.
void ParseLine(const QString& line);
// Writes the whole map, replacing the file atomically, readable and writable by its owner only
// (mode 0600: it may hold a password). Returns false (and leaves the old file
// and the map untouched) when the folder or file cannot be written.
bool SavePrefs();

QString EncodeString(const QString& text);
QString DecodeString(const QString& text);
void RunUnitTests();
void AssertEqual(const QString& expected, const QString& actual);
// Shows the file selected in the desktop file manager (or its folder); nothing when empty or
// missing. When neither can be shown, says so in a message with the folder.
void Reveal(const QString& path);

// --- The program's own.

// The most bytes LoadPrefs reads from the file (a real one is about a kilobyte).
inline constexpr qint64 MaxFileBytes = 1024 * 1024;

// The non-blank lines read since Init that held no tab (e.g. "Units: KPH", written by hand with
// spaces), in file order, so a front end can say why they were not taken.
QStringList LinesWithoutTab();
// The keys read since Init that begin or end with blanks before their tab (e.g. "Units: " from
// "Units: <TAB>KPH", written by hand), in file order: stored as they are, under a key nothing
// reads, so a front end can say why they were not taken.
QStringList KeysWithBlanks();

// The absolute path of the preferences file.
QString FilePath();
// The file name given to Init.
QString FileName();
// Every key in the map, in the order SavePrefs writes them.
QStringList Keys();

// Conversions of a stored value to the kind a reader needs.
QString ToText(const QVariant& value);  // Int32 as decimal, Boolean as True/False
double ToDouble(const QVariant& value); // text read as a decimal number, 0 when none;
                                        // Boolean true 1, false 0
qint32 ToInt32(const QVariant& value);  // as ToDouble, fraction dropped
bool ToBoolean(const QVariant& value);  // Boolean unchanged; Int32 non-zero; text "True" in
                                        // any letter case true, other text false

// Access by key text, for the typed layer (prefs/Settings.h), the catalogue and the store's own
// tests only: the rest of the program reads and writes settings through settings::Name, so a
// mistyped key is a build error. The configure step refuses this namespace anywhere else.
namespace detail {

// --- Described names: spelled as documented (CONTRIBUTING.md lists them); do not rename.

// The value under `key`; a missing key shows "Prefs Item not found!" and gives empty text.
QVariant GetPrefsItem(const QVariant& key);
// Stores `value` (a QString, qint32 or bool) under `key`, in memory only.
void SetPrefsItem(const QVariant& key, const QVariant& value);

// --- The program's own.

// Whether `key` is in the map (no message).
bool HasPrefsItem(const QString& key);

// Readers in one call: GetPrefsItem(key) converted.
QString GetText(const QString& key);
double GetDouble(const QString& key);
qint32 GetInt32(const QString& key);
bool GetBoolean(const QString& key);

} // namespace detail

} // namespace PrefsModule
