// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

// Appends to the wind log: one open, one write, one close per call. Only a regular file (or a
// new one) is ever opened, and never in a way that can block: a pipe, a device or a folder
// given as the log path is refused with a reason instead of hanging the program in open().
namespace WindLogFile {

// Creates an empty file when none exists. Returns whether a regular file exists afterwards;
// when not, `why` (if given) says why in words the user can act on.
bool EnsureExists(const QString& path, QString* why = nullptr);
// Appends `text` unchanged. Returns false when the file does not exist, is not a regular file,
// or the write fails or falls short (disk full, permission lost), with the reason in `why`;
// the file is never created here.
bool Append(const QString& path, const QString& text, QString* why = nullptr);

} // namespace WindLogFile
