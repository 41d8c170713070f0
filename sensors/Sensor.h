// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QtGlobal>

// Base of the instrument's sensors: a name and the index of the line field the sensor reads.
// Its name is described (CONTRIBUTING.md lists it); do not rename.
class Sensor {
public:
    virtual ~Sensor() = default;

    // --- Described names: spelled as documented (CONTRIBUTING.md lists them); do not rename.
    virtual QString Name() const { return pName; }
    virtual void Name(const QString& name) { pName = name; }
    virtual void Index(qint32 index) { pIndex = index; }
    virtual qint32 Index() const { return pIndex; }

protected:
    // --- Described names: spelled as documented (CONTRIBUTING.md lists them); do not rename.
    QString pName;
    qint32 pIndex = 0;
};
