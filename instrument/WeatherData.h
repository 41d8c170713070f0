// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "instrument/Observable.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSerialPort>
#include <QString>
#include <QStringList>

// The receiver for the interface board's serial port: frames the bytes into CR LF lines,
// accepts a line when its field count and checksum are right, keeps its fields and notifies
// the observers. Also remembers the firmware version, counts bad checksums, keeps the last raw
// batch and sends the one-character commands "A" and "F".
// Its name is described (CONTRIBUTING.md lists it); do not rename.
class WeatherData : public QSerialPort, public Observable {
    Q_OBJECT
public:
    // --- Described names: spelled as documented (CONTRIBUTING.md lists them); do not rename.
    // The text of field `index` of the current line. On an empty field list or an index outside
    // it: emits wrongBoard() with the text for the user, returns "-2" or "-1".
    QString getMessage(qint32 index);
    QString RawMessage() const { return pRawMessage; }
    QString GetFirmwareVersion() const { return FirmwareVersion; }
    qint32 GetBadMessageCount() const { return badMessageCount; }

    void addObserver(Observer* observer) override;
    void removeObserver(Observer* observer) override;

    // --- The program's own.
    // Bytes kept waiting for a line end. Every complete line is handed over as soon as its
    // CR LF is there; only the unfinished rest waits, and beyond this the oldest of it is
    // dropped, so a device that never ends its lines cannot grow memory without bound. Far
    // above any real line (~20 B) and above ten seconds of lines at 57600 baud.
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

    // Lines refused for their number of fields (a banner, a cut or garbled line).
    quint64 GetWrongFieldCount() const { return pWrongFieldCount; }

    // Closing, however it is asked for, ends delivery: lines still waiting in a batch that is
    // being processed are dropped.
    void close() override;

    // Bytes received and not yet handed over as lines: those still in the port's buffer and
    // the unfinished line this receiver keeps.
    qint64 bytesAvailable() const override;

    // Takes bytes as they came from the port, in pieces of any size: keeps them after the
    // unfinished line and hands every complete line over now (ProcessBatch), keeping the
    // rest for the next bytes. Public so benchmarks and fuzzers can drive the framing without
    // a device.
    void ReceiveBytes(const QByteArray& bytes);

    // Handles one complete batch taken from the port (ends with CR LF): stores it as the raw
    // message, splits it at CR LF and validates each line; a piece after the last CR LF is not
    // a line and is dropped. Public so benchmarks and fuzzers can drive the validation without
    // a device.
    void ProcessBatch(const QByteArray& batch);

signals:
    // The device went away (unplugged); the port has already been closed.
    void deviceLost();
    // getMessage() found a board of the wrong kind: `text` says so to the user, and the
    // application is expected to quit. Handlers may run an event loop (a message box).
    void wrongBoard(const QString& text);

protected:
    // --- Described names: spelled as documented (CONTRIBUTING.md lists them); do not rename.
    void Event_DataAvailable();
    void receiveData(const QString& line);
    void notifyObservers() override;

    QList<Observer*> observers;
    QStringList messages;
    QString pRawMessage;
    QString pDelimiter;
    qint32 pNumMessages = 0;
    QString FirmwareVersion;
    qint32 badMessageCount = 0;

    // --- The program's own.
    quint64 pWrongFieldCount = 0;

private:
    void SetUp(const QString& portName);
    void OnReadyRead();
    // Moves what the port has read into pWaiting.
    void TakeFromPort();
    // Appends to pWaiting, notes where its complete lines end, and keeps at most the newest
    // MaxWaitingBytes of any one line.
    void AppendWaiting(QByteArrayView bytes);
    // Hands the complete lines of pWaiting over, batch after batch, until none is left.
    void DeliverWaiting();
    // While a batch is held: bounds pWaiting as a whole.
    void DropExcessWaiting();
    void ClearWaiting();
    void ReportWrongBoard(const QString& text);
    void OnError(QSerialPort::SerialPortError error);
    void HandleDeviceLost();

    // Bytes taken from the port that have not been handed over: complete lines in
    // [0, pLinesEnd), then the unfinished line. QSerialPort's own buffer is emptied on every
    // arrival: it keeps each read in a block of its own (32 KB), so bytes left waiting there in
    // small pieces would cost a block per piece.
    QByteArray pWaiting;
    qsizetype pLinesEnd = 0;
    bool pHasPort = false;
    bool pLossPending = false;
    bool pDataPending = false; // an Event_DataAvailable call is queued
    bool pInBatch = false;     // a batch is being delivered (observers may run event loops)
    quint64 pClosings = 0;     // raised by every close(), so delivery can tell it was closed
};
