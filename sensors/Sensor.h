#pragma once
#include <QString>
#include <QtGlobal>

// Base of the instrument's sensors: a name and the index of the line field the sensor reads.
class Sensor {
public:
    virtual ~Sensor() = default;
    virtual QString Name() const { return pName; }
    virtual void Name(const QString& name) { pName = name; }
    virtual void Index(qint32 index) { pIndex = index; }
    virtual qint32 Index() const { return pIndex; }

protected:
    QString pName;
    qint32 pIndex = 0;
};
