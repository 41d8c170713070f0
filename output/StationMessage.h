// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QMetaType>
#include <QString>

// A sentence for the user with its kind, decided where it is made: front ends choose the box,
// the journal priority or the colour from the kind, never from the text.
struct StationMessage {
    enum class Kind { Error, Warning, Information, Recovery };
    QString text;
    Kind kind = Kind::Information;
    QString source; // the output or part that made it ("history", "mqtt", "web", ...)
};
Q_DECLARE_METATYPE(StationMessage)
