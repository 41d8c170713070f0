// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrument/WeatherData.h"

#include "instrument/Observer.h"
#include "platform/Platform.h"
#include "platform/TextNumbers.h"

#include <QByteArrayView>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

const QByteArray LineEnd = QByteArrayLiteral("\r\n");

// True when dropping the fraction of `value` gives an Int32 without saturating. A sum or a
// checksum outside this range cannot be compared exactly, so such a line is not trusted.
bool FitsInt32(double value) {
    return value > -2147483649.0 && value < 2147483648.0;
}

} // namespace

WeatherData::WeatherData(qint32 portIndex, const QString& delimiter, qint32 numMessages,
                         QObject* parent)
    : QSerialPort(parent), pDelimiter(delimiter), pNumMessages(numMessages) {
    const QStringList names = platform::serialPorts().Names();
    SetUp(portIndex >= 0 && portIndex < names.size() ? names.at(portIndex) : QString());
}

WeatherData::WeatherData(const QString& portName, const QString& delimiter, qint32 numMessages,
                         QObject* parent)
    : QSerialPort(parent), pDelimiter(delimiter), pNumMessages(numMessages) {
    SetUp(portName);
}

WeatherData::~WeatherData() {
    // Nothing may reach the observers (or anyone listening to our signals) while the port
    // goes down, and the port must be free for the receiver that replaces this one.
    QObject::disconnect(this, nullptr, nullptr, nullptr);
    observers.clear();
    if (isOpen())
        close();
}

void WeatherData::SetUp(const QString& portName) {
    pHasPort = !portName.isEmpty();
    if (pHasPort)
        setPortName(portName);
    setBaudRate(57600);
    setDataBits(QSerialPort::Data8);
    setParity(QSerialPort::NoParity);
    setStopBits(QSerialPort::OneStop);
    setFlowControl(QSerialPort::NoFlowControl);
    // Qt's own read buffer stays unlimited: with a limit, QSerialPort stops reading when the
    // buffer is full and only starts again once the buffer has been emptied completely. The
    // receiver empties it on every arrival instead, and bounds its own waiting bytes.
    connect(this, &QSerialPort::readyRead, this, &WeatherData::OnReadyRead);
    connect(this, &QSerialPort::errorOccurred, this, &WeatherData::OnError);
}

bool WeatherData::Open() {
    if (!pHasPort)
        return false;
    if (isOpen())
        return true;
    pLossPending = false;
    ClearWaiting();
    if (!open(QIODevice::ReadWrite))
        return false;
    // Boards use DTR to know a host is listening. Devices without modem lines (a
    // pseudo-terminal) refuse it with UnsupportedOperationError; that is no reason to give up.
    setDataTerminalReady(true);
    clearError();
    return true;
}

void WeatherData::Close() {
    if (isOpen())
        close();
}

void WeatherData::close() {
    ++pClosings;
    ClearWaiting();
    QSerialPort::close();
}

bool WeatherData::WriteCommand(const QString& command) {
    if (!isOpen())
        return false;
    const QByteArray bytes = command.toLatin1();
    if (write(bytes) != bytes.size())
        return false;
    // Hand the command to the device now rather than on the next event loop pass, so a close
    // that follows at once does not discard it.
    flush();
    return true;
}

qint64 WeatherData::bytesAvailable() const {
    return QSerialPort::bytesAvailable() + pWaiting.size();
}

void WeatherData::OnReadyRead() {
    TakeFromPort();
    // Lines are delivered from a queued call, never from inside QSerialPort's readyRead
    // emission: an observer may delete this receiver, and QSerialPort still touches its own
    // state after the emission returns.
    if (pDataPending || pLinesEnd == 0)
        return;
    pDataPending = true;
    QMetaObject::invokeMethod(this, &WeatherData::Event_DataAvailable, Qt::QueuedConnection);
}

void WeatherData::TakeFromPort() {
    const qint64 arrived = QSerialPort::bytesAvailable();
    if (arrived <= 0)
        return;
    AppendWaiting(read(arrived));
}

void WeatherData::AppendWaiting(QByteArrayView bytes) {
    while (!bytes.isEmpty()) {
        // Up to and with the next line end (whose CR may be the last byte kept), or all.
        qsizetype take = bytes.size();
        bool ends = false;
        if (bytes.front() == '\n' && pWaiting.size() > pLinesEnd && pWaiting.back() == '\r') {
            take = 1;
            ends = true;
        } else if (const qsizetype at = bytes.indexOf(LineEnd); at >= 0) {
            take = at + LineEnd.size();
            ends = true;
        }
        pWaiting.append(bytes.first(take));
        bytes = bytes.sliced(take);
        // The unfinished line keeps its newest bytes, whether or not its end came with them.
        const qsizetype lineBytes = pWaiting.size() - pLinesEnd - (ends ? LineEnd.size() : 0);
        if (lineBytes > MaxWaitingBytes)
            pWaiting.remove(pLinesEnd, lineBytes - MaxWaitingBytes);
        if (ends)
            pLinesEnd = pWaiting.size();
    }
    if (pInBatch)
        DropExcessWaiting();
}

void WeatherData::Event_DataAvailable() {
    pDataPending = false;
    if (!isOpen())
        return;
    TakeFromPort();
    DeliverWaiting();
}

void WeatherData::ReceiveBytes(const QByteArray& bytes) {
    AppendWaiting(bytes);
    DeliverWaiting();
}

void WeatherData::DeliverWaiting() {
    // An observer running an event loop inside a delivery: the outer delivery hands over what
    // is waiting when its batch is done, so lines keep their order.
    if (pInBatch)
        return;
    const QPointer<WeatherData> self(this);
    const quint64 closings = pClosings;
    while (pLinesEnd > 0) {
        const QByteArray batch = pWaiting.first(pLinesEnd);
        pWaiting.remove(0, pLinesEnd);
        pLinesEnd = 0;
        ProcessBatch(batch);
        if (!self || pClosings != closings)
            return;
        // Bytes may have arrived while an observer ran an event loop.
        if (isOpen())
            TakeFromPort();
    }
}

void WeatherData::DropExcessWaiting() {
    // Nothing is delivered while an observer holds a batch (a message box may stay up for
    // long): keep the newest bytes, dropping whole lines where the cut falls among them.
    qsizetype drop = pWaiting.size() - MaxWaitingBytes;
    if (drop <= 0)
        return;
    if (drop < pLinesEnd) {
        drop = pWaiting.indexOf(LineEnd, drop - 1) + LineEnd.size();
        pLinesEnd -= drop;
    } else {
        pLinesEnd = 0;
    }
    pWaiting.remove(0, drop);
}

void WeatherData::ClearWaiting() {
    pWaiting.clear();
    pLinesEnd = 0;
}

void WeatherData::ProcessBatch(const QByteArray& batch) {
    pRawMessage = QString::fromLatin1(batch);
    QStringList lines = pRawMessage.split(QString::fromLatin1(LineEnd));
    // The piece after the final CR LF: empty for a complete batch, an unfinished line otherwise.
    lines.removeLast();

    const QPointer<WeatherData> self(this);
    const quint64 closings = pClosings;
    const bool outerBatch = pInBatch;
    pInBatch = true;
    for (const QString& line : std::as_const(lines)) {
        receiveData(line);
        if (!self)
            return; // an observer released this receiver
        if (pClosings != closings)
            break; // an observer closed the port
    }
    pInBatch = outerBatch;
}

void WeatherData::receiveData(const QString& line) {
    messages = line.split(pDelimiter);
    if (messages.size() != pNumMessages) {
        ++pWrongFieldCount;
        return;
    }

    const double delimiterCode = pDelimiter.isEmpty() ? 0.0 : pDelimiter.at(0).unicode();
    qint32 sum = 0;
    bool exact = true;
    for (qsizetype i = 0; i + 1 < messages.size(); ++i) {
        const double next = double(sum) + platform::Val(messages.at(i)) + delimiterCode;
        exact = exact && FitsInt32(next);
        sum = platform::ToInt32(next);
    }
    const double sent = platform::Val(messages.last());
    if (!exact || !FitsInt32(sent) || sum != platform::ToInt32(sent)) {
        if (badMessageCount < std::numeric_limits<qint32>::max())
            ++badMessageCount;
        return;
    }

    // Taken before the observers run: one of them may cause the next line to be split.
    const QString firmware = messages.size() >= 2 ? messages.at(messages.size() - 2) : QString();
    const QPointer<WeatherData> self(this);
    notifyObservers();
    if (self && FirmwareVersion.isEmpty())
        FirmwareVersion = firmware;
}

QString WeatherData::getMessage(qint32 index) {
    if (messages.isEmpty()) {
        ReportWrongBoard(QStringLiteral("No messages available, this must not be a VentaroMulti "
                                        "Board."));
        return QStringLiteral("-2");
    }
    if (index < 0 || index >= messages.size()) {
        ReportWrongBoard(QStringLiteral("Data not available at this index, this must not be a "
                                        "VentaroMulti Board.") +
                         QLatin1Char('\n') + QStringLiteral("Index = ") + QString::number(index));
        return QStringLiteral("-1");
    }
    return messages.at(index);
}

void WeatherData::ReportWrongBoard(const QString& text) {
    emit wrongBoard(text);
}

void WeatherData::addObserver(Observer* observer) {
    observers.append(observer);
}

void WeatherData::removeObserver(Observer* observer) {
    observers.removeOne(observer);
}

void WeatherData::notifyObservers() {
    // Observers may register, unregister, close or release this receiver from update():
    // walk a copy, skip entries unregistered meanwhile, stop when closed or released.
    const QList<Observer*> snapshot = observers;
    const QPointer<WeatherData> self(this);
    const quint64 closings = pClosings;
    for (Observer* observer : snapshot) {
        if (!observers.contains(observer))
            continue;
        observer->update();
        if (!self || pClosings != closings)
            return;
    }
}

void WeatherData::OnError(QSerialPort::SerialPortError error) {
    // When the device goes away, Qt reports ReadError or ResourceError over and over for as
    // long as the port stays open. Close it once, from the event loop, outside the emission.
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)
        return;
    if (pLossPending || !isOpen())
        return;
    pLossPending = true;
    QMetaObject::invokeMethod(this, &WeatherData::HandleDeviceLost, Qt::QueuedConnection);
}

void WeatherData::HandleDeviceLost() {
    if (!isOpen())
        return;
    close();
    emit deviceLost();
}
