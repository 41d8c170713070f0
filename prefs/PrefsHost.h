// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QtGlobal>

// What the preferences window needs of the main window it is a sheet of.
class PrefsHost {
public:
    virtual ~PrefsHost() = default;
    // Rebuilds the receiver and sensors from the stored settings and connects to the port of
    // `portIndex`, the row chosen in the port list (its index in App's port list; -1: none).
    virtual void Init(qint32 portIndex) = 0;
    // Whether logging is on (the "On" logging button is selected).
    virtual bool LoggingOn() const = 0;
    // Selects the "Off" logging button, which stops logging.
    virtual void SelectLoggingOff() = 0;
    // Shows the main window (first launch).
    virtual void ShowMainWindow() = 0;
    // Quits the application through its normal shutdown (first-launch Cancel).
    virtual void QuitApplication() = 0;
};
