// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "output/OutputHealth.h"
#include "output/StationMessage.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// What the main window's status line says about the outputs' trouble: every output and every
// network that is failing now, in the station's order of outputs ("The web page is not served:
// port 8470 is in use by another program.; Windy: no answer; WU: not set up"), not only the last
// one to speak; it is empty only when all are well. An output made of parts (the networks of
// the uploads) is told by its parts' health; the others by their last sentence of trouble,
// which their next sentence of news or recovery, or their health turning good, takes back.
// Plain logic: the window feeds it and shows Text() with Details() as the tooltip.
class OutputStatusLine {
public:
    // A sentence from an output.
    void Take(const StationMessage& message);
    // Every output's health, in the station's order (after any change of health).
    void Refresh(const QList<OutputHealth>& outputs);

    // The line: each trouble in short, joined with "; "; empty when all are well.
    QString Text() const;
    // Each trouble in full, one a line.
    QString Details() const;

private:
    struct Trouble {
        QString shortText;
        QString fullText;
    };
    QList<Trouble> Troubles() const;

    QMap<QString, QString> pSaid; // an output's last sentence of trouble, by output
    QList<OutputHealth> pOutputs; // the health last given
    QStringList pWithParts;       // outputs told by their parts
};
