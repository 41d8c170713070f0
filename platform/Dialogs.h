// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QStringList>

class QObject;

namespace platform {

// How a save-file dialog offers its files.
struct SaveFileOptions {
    // Name filters offered, the first one selected ("CSV files (*.csv)"); empty: all files.
    QStringList filters;
    // Whether choosing an existing file asks "Do you want to replace it?". Off for a file the
    // program appends to.
    bool confirmOverwrite = true;
};

// Modal dialogs. Logic code reports through this interface so it never links widgets;
// the desktop build installs message boxes, tests install a recording double.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A modal message box with one OK button.
    virtual void Message(const QString& text, QObject* parent = nullptr) = 0;
    // A dialog with a stop icon, a message, an explanation and action/cancel buttons.
    // Returns true when the action button was pressed.
    virtual bool AskAction(const QString& message, const QString& explanation,
                           const QString& actionCaption, const QString& cancelCaption,
                           QObject* parent = nullptr) = 0;
    // A save-file dialog; returns the chosen absolute path, or an empty text when cancelled.
    virtual QString SaveFile(const QString& folder, const QString& prompt,
                             const QString& suggestedName, QObject* parent = nullptr,
                             const SaveFileOptions& options = {}) = 0;
    // An open-file dialog; returns the chosen absolute path, or an empty text when cancelled.
    // `filters` as SaveFileOptions::filters. None by default: a double that never opens a file.
    virtual QString OpenFile(const QString& folder, const QString& prompt,
                             const QStringList& filters = {}, QObject* parent = nullptr) {
        (void)folder, (void)prompt, (void)filters, (void)parent;
        return {};
    }
};

} // namespace platform
