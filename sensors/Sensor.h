// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QtGlobal>

// Base of the instrument's sensors: a name and the index of the line field the sensor reads.
class Sensor { // Described name.
public:
    virtual ~Sensor() = default;
    virtual QString Name() const { return pName; }           // Described name.
    virtual void Name(const QString& name) { pName = name; } // Described name.
    virtual void Index(qint32 index) { pIndex = index; }     // Described name.
    virtual qint32 Index() const { return pIndex; }          // Described name.

protected:
    QString pName;     // Described name.
    qint32 pIndex = 0; // Described name.
};
