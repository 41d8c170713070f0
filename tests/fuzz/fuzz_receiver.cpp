// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes through the receiver's framing and validation.
#include "SilentDialogs.h"
#include "instrument/Observer.h"
#include "instrument/WeatherData.h"
#include "platform/Platform.h"
#include "platform/SerialPorts.h"

#include <QCoreApplication>

namespace {

// Reads fields the way the main window does, including out-of-range indexes.
class ReadingObserver : public Observer {
public:
    explicit ReadingObserver(WeatherData& data) : data(data) {}
    void update() override {
        for (qint32 i = -1; i <= 4; ++i)
            sink += data.getMessage(i).size();
    }
    WeatherData& data;
    qsizetype sink = 0;
};

// No ports: the receiver under test never opens a device, and enumerating the machine's ports
// for every input would slow the fuzzer down a hundredfold.
class NoSerialPorts : public platform::SerialPorts {
public:
    QStringList Names() const override { return {}; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_receiver";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static SilentDialogs dialogs;
    static NoSerialPorts ports;
    platform::SetDialogs(&dialogs);
    platform::SetSerialPorts(&ports);

    WeatherData data(-1, QStringLiteral(","), 4);
    ReadingObserver observer(data);
    data.addObserver(&observer);
    // Split the input at a marker byte into the pieces the port hands over, so lines split
    // across pieces and unfinished tails are explored; then whole batches through the
    // validation alone.
    const QByteArray input(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    const QList<QByteArray> pieces = input.split('\x01');
    for (const QByteArray& piece : pieces)
        data.ReceiveBytes(piece);
    for (const QByteArray& batch : pieces) {
        QByteArray framed = batch;
        if (!framed.endsWith("\r\n"))
            framed += "\r\n";
        data.ProcessBatch(framed);
    }
    return 0;
}
