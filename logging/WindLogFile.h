#pragma once
#include <QString>

// Appends to the wind log: one open, one write, one close per call.
namespace WindLogFile {

// Creates an empty file when none exists. Returns whether the file exists afterwards.
bool EnsureExists(const QString& path);
// Appends `text` unchanged. Returns false when the file does not exist or the write fails or
// falls short (disk full, permission lost); the file is never created here.
bool Append(const QString& path, const QString& text);

} // namespace WindLogFile
