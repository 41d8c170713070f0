#pragma once
#include "instrument/Observable.h"

#include <QList>
#include <QSerialPort>
#include <QString>
#include <QStringList>

// The receiver for the interface board's serial port: frames the bytes into CR LF lines,
// accepts a line when its field count and checksum are right, keeps its fields and notifies
// the observers. Also remembers the firmware version, counts bad checksums, keeps the last raw
// batch and sends the one-character commands "A" and "F".
class WeatherData : public QSerialPort, public Observable { // Described name.
    Q_OBJECT
public:
    // Bytes kept waiting for a line end. Beyond this the complete lines among them are
    // delivered and the oldest of the unfinished rest are dropped, so a device that never ends
    // its lines cannot grow memory without bound. Far above any real line (~20 B) and above
    // ten seconds of lines at 57600 baud.
    static constexpr qint64 MaxWaitingBytes = 64 * 1024;

    // Selects port `portIndex` of platform::serialPorts() and sets 57600 8N1, no flow
    // control. Does not open the port; an index that names no port makes Open() fail.
    WeatherData(qint32 portIndex, const QString& delimiter, qint32 numMessages,
                QObject* parent = nullptr);
    // The same on a port given by name (used when a board comes back after an unplug).
    WeatherData(const QString& portName, const QString& delimiter, qint32 numMessages,
                QObject* parent = nullptr);
    // Releasing a receiver closes its port and ends its notifications.
    ~WeatherData() override;

    // Opens the port for reading and writing with the line settings and DTR asserted (a device
    // without DTR, such as a pseudo-terminal, is not refused). Returns whether it opened.
    bool Open();
    // Closes the port; a closed receiver delivers nothing.
    void Close();
    // Writes a command ("A" or "F") without a line ending. Returns false when the port is not
    // open or the bytes could not be written.
    bool WriteCommand(const QString& command);

    // The text of field `index` of the current line. On an empty field list or an index outside
    // it: emits wrongBoard() with the text for the user, returns "-2" or "-1".
    QString getMessage(qint32 index);                              // Described name.
    QString RawMessage() const { return pRawMessage; }             // Described name.
    QString GetFirmwareVersion() const { return FirmwareVersion; } // Described name.
    qint32 GetBadMessageCount() const { return badMessageCount; }  // Described name.

    void addObserver(Observer* observer) override;    // Described name.
    void removeObserver(Observer* observer) override; // Described name.

    // Closing, however it is asked for, ends delivery: lines still waiting in a batch that is
    // being processed are dropped.
    void close() override;

    // Handles one complete batch taken from the port (ends with CR LF): stores it as the raw
    // message, splits it at CR LF and validates each line; a piece after the last CR LF is not
    // a line and is dropped. Public so benchmarks and fuzzers can drive the framing without a
    // device.
    void ProcessBatch(const QByteArray& batch);

Q_SIGNALS:
    // The device went away (unplugged); the port has already been closed.
    void deviceLost();
    // getMessage() found a board of the wrong kind: `text` says so to the user, and the
    // application is expected to quit. Handlers may run an event loop (a message box).
    void wrongBoard(const QString& text);

protected:
    void Event_DataAvailable();            // Described name.
    void receiveData(const QString& line); // Described name.
    void notifyObservers() override;       // Described name.

    QList<Observer*> observers; // Described name.
    QStringList messages;       // Described name.
    QString pRawMessage;        // Described name.
    QString pDelimiter;         // Described name.
    qint32 pNumMessages = 0;    // Described name.
    QString FirmwareVersion;    // Described name.
    qint32 badMessageCount = 0; // Described name.

private:
    void SetUp(const QString& portName);
    void OnReadyRead();
    void DropExcessWaiting();
    void ReportWrongBoard(const QString& text);
    void OnError(QSerialPort::SerialPortError error);
    void HandleDeviceLost();

    bool pHasPort = false;
    bool pLossPending = false;
    bool pDataPending = false; // an Event_DataAvailable call is queued
    bool pInBatch = false;     // a batch is being delivered (observers may run event loops)
    quint64 pClosings = 0;     // raised by every close(), so delivery can tell it was closed
};
