// SPDX-License-Identifier: GPL-3.0-or-later
// The memory floor for the window program: a window that opens the board's port, reads, splits
// and shows each line, and nothing else. Measured beside the real window by
// scripts/measure-memory.sh.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QMainWindow>
#include <QSerialPort>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: ventaro-floor DEVICE\n");
        return 2;
    }
    QFont font = QApplication::font();
    font.setPixelSize(13);
    QApplication::setFont(font);

    QMainWindow window;
    auto* label = new QLabel(&window);
    label->setMinimumWidth(300);
    window.setCentralWidget(label);
    window.resize(400, 100);

    QSerialPort port(QString::fromLocal8Bit(argv[1]));
    port.setBaudRate(57600);
    if (!port.open(QIODevice::ReadWrite)) {
        std::fprintf(stderr, "ventaro-floor: cannot open %s\n", argv[1]);
        return 1;
    }
    QByteArray pending;
    QObject::connect(&port, &QSerialPort::readyRead, [&] {
        pending += port.readAll();
        qsizetype end;
        while ((end = pending.indexOf("\r\n")) >= 0) {
            label->setText(QString::fromLatin1(pending.left(end)));
            pending.remove(0, end + 2);
        }
        if (pending.size() > 65536)
            pending.clear();
    });
    window.show();
    return QApplication::exec();
}
