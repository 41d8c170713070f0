// SPDX-License-Identifier: GPL-3.0-or-later
// The window program's error output: Qt's messages in the program's words, with a level, Qt's
// own remarks marked as such; written through a pipe as the program writes to its stderr.
#include "app/ErrorOutput.h"

#include <QBuffer>
#include <QLoggingCategory>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

class Pipe {
public:
    Pipe() { ok = ::pipe2(pFds, O_NONBLOCK | O_CLOEXEC) == 0; }
    ~Pipe() {
        ::close(pFds[0]);
        ::close(pFds[1]);
    }
    int WriteEnd() const { return pFds[1]; }
    QByteArray Read() const {
        QByteArray all;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(pFds[0], buffer, sizeof buffer)) > 0)
            all.append(buffer, n);
        return all;
    }
    bool ok = false;

private:
    int pFds[2] = {-1, -1};
};

Q_LOGGING_CATEGORY(qtPlatformLike, "qt.qpa.test")

} // namespace

class TestErrorOutput : public QObject {
    Q_OBJECT

private slots:
    void messagesCarryTheirLevel();
};

void TestErrorOutput::messagesCarryTheirLevel() {
    Pipe pipe;
    QVERIFY(pipe.ok);
    {
        ErrorOutput errors(pipe.WriteEnd());
        // A real remark of Qt's own: reading a device that is not open.
        QBuffer closed;
        QCOMPARE(closed.read(1), QByteArray());
        qCWarning(qtPlatformLike, "a platform remark");
        qWarning("the program's own warning");
        qCritical("a failure");
        qInfo("some news");
    }
    // The handler goes with the output.
    QTest::ignoreMessage(QtWarningMsg, "after the output");
    qWarning("after the output");
    QCOMPARE(pipe.Read(),
             QByteArray("ventaro: notice: Qt library: QIODevice::read (QBuffer): device not open\n"
                        "ventaro: notice: Qt library: a platform remark\n"
                        "ventaro: warning: the program's own warning\n"
                        "ventaro: error: a failure\n"
                        "ventaro: info: some news\n"));
}

QTEST_GUILESS_MAIN(TestErrorOutput)
#include "tst_error_output.moc"
