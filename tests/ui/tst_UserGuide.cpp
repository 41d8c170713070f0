// SPDX-License-Identifier: GPL-3.0-or-later
// The user guide: the generator turns the Markdown into a real PDF of several pages, refuses bad
// input without leaving a file behind, and the guide covers every control of the Preferences
// window by its caption, the History window's exports, home automation and the service, with
// its pictures beside it.
#include "TempFolders.h"

#include "prefs/PrefsHost.h"
#include "ui/prefs/wndPrefs.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>

namespace {

const QString kGuide = QStringLiteral(VENTARO_SOURCE_DIR "/docs/user-guide.md");

class IdleHost : public PrefsHost {
public:
    void Init(qint32) override {}
    bool LoggingOn() const override { return false; }
    void SelectLoggingOff() override {}
    void ShowMainWindow() override {}
    void QuitApplication() override {}
};

// Runs the generator without a display; returns its exit code, -1 when it did not finish.
int MakeGuide(const QString& input, const QString& output) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VENTARO_MAKE_GUIDE), {input, output});
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

QString ReadGuide() {
    QFile file(kGuide);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class tst_UserGuide : public QObject {
    Q_OBJECT

private slots:
    void makesAPdfOfSeveralPages();
    void badInputLeavesNoFile_data();
    void badInputLeavesNoFile();
    void coversEveryPreference();
    void namesTheMessagesUsersSee_data();
    void namesTheMessagesUsersSee();
    void coversTheNewerParts_data();
    void coversTheNewerParts();
    void picturesAreThereAndSmall();
    void placesForOtherSectionsDoNotShow();
};

void tst_UserGuide::makesAPdfOfSeveralPages() {
    TempFolders folders;
    const QString output = folders.Path(QStringLiteral("Ventaro Instructions.pdf"));
    QCOMPARE(MakeGuide(kGuide, output), 0);

    QFile pdf(output);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    QVERIFY(bytes.startsWith("%PDF-"));
    QVERIFY(bytes.trimmed().endsWith("%%EOF"));
    const QRegularExpression pages(QStringLiteral("/Type\\s*/Pages\\b[^>]*/Count\\s+(\\d+)"));
    const QRegularExpressionMatch match = pages.match(QString::fromLatin1(bytes));
    QVERIFY(match.hasMatch());
    QVERIFY2(match.captured(1).toInt() >= 3, qPrintable(match.captured(1)));
    QVERIFY(!QFile::exists(output + QStringLiteral(".part")));
}

void tst_UserGuide::badInputLeavesNoFile_data() {
    QTest::addColumn<QByteArray>("content"); // empty with missing: no input file at all
    QTest::addColumn<bool>("missing");
    QTest::newRow("missing guide") << QByteArray() << true;
    QTest::newRow("empty guide") << QByteArray() << false;
    QTest::newRow("guide far too large") << QByteArray(2 * 1024 * 1024, 'x') << false;
}

void tst_UserGuide::badInputLeavesNoFile() {
    QFETCH(QByteArray, content);
    QFETCH(bool, missing);

    TempFolders folders;
    const QString input = folders.Path(QStringLiteral("guide.md"));
    if (!missing) {
        QFile file(input);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }
    const QString output = folders.Path(QStringLiteral("out.pdf"));
    const int code = MakeGuide(input, output);
    QVERIFY(code > 0);
    QVERIFY(!QFile::exists(output));
    QVERIFY(!QFile::exists(output + QStringLiteral(".part")));
}

void tst_UserGuide::coversEveryPreference() {
    const QString guide = ReadGuide();
    QVERIFY(!guide.isEmpty());
    IdleHost host;
    wndPrefs window(&host, nullptr);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    QStringList captions;
    for (const QLabel* label : window.findChildren<QLabel*>())
        captions << label->text();
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
        captions << button->text();
    captions.removeAll(QStringLiteral("Label:")); // the unit label, filled when a unit is chosen
    captions.removeAll(QString());                // the arrows
    QVERIFY(captions.size() >= 20);
    for (QString caption : captions) {
        if (caption.endsWith(QLatin1Char(':')))
            caption.chop(1);
        caption.remove(QStringLiteral("Value Range: "));
        QVERIFY2(guide.contains(caption), qPrintable(caption));
    }
}

void tst_UserGuide::namesTheMessagesUsersSee_data() {
    QTest::addColumn<QString>("message");
    for (const char* message :
         {"Direction Adjustment value is not in the specified range",
          "Direction calibration top value is not in the specified range",
          "Direction calibration bottom value is not in the specified range",
          "Interval can not be greater than 24hrs.",
          "Please select a valid Ventaro Multi Device Port or Cancel and Quit",
          "Can't find/write log file, please fix this in Preferences",
          "Connection Failed: Serial Port could not be opened.", "Firmware incompatibility"})
        QTest::newRow(message) << QString::fromLatin1(message);
}

void tst_UserGuide::namesTheMessagesUsersSee() {
    QFETCH(QString, message);
    QVERIFY(ReadGuide().contains(message));
}

void tst_UserGuide::coversTheNewerParts_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("the menu table names Home Automation") << "| Edit | Home Automation… ";
    QTest::newRow("the window's caption") << "**Edit > Home Automation…**";
    QTest::newRow("history: CSV export") << "**Export CSV…**";
    QTest::newRow("history: CSV rows") << "one row per minute, per hour or per day";
    QTest::newRow("history: picture") << "**Save PNG…**";
    QTest::newRow("history: rose bands") << "Beaufort force bands";
    QTest::newRow("MQTT") << "MQTT broker";
    QTest::newRow("MQTT test") << "**Test connection**";
    QTest::newRow("Home Assistant") << "In Home Assistant";
    QTest::newRow("the service") << "ventaro-service";
    QTest::newRow("the service's package") << "sudo apt install ./ventaro-service_*.deb";
    QTest::newRow("the service's set-up") << "ventaro-service --setup";
    QTest::newRow("the service's check") << "ventaro-service --check";
    QTest::newRow("the service's unit") << "systemctl --user enable --now ventaro";
}

void tst_UserGuide::coversTheNewerParts() {
    QFETCH(QString, text);
    QVERIFY2(ReadGuide().contains(text), qPrintable(text));
}

void tst_UserGuide::picturesAreThereAndSmall() {
    // Every picture the guide shows is a PNG beside it, small enough for the PDF and the package.
    const QRegularExpression picture(QStringLiteral("!\\[[^\\]]*\\]\\(([^)]+)\\)"));
    QStringList shown;
    for (const QRegularExpressionMatch& match : picture.globalMatch(ReadGuide())) {
        const QString path = QStringLiteral(VENTARO_SOURCE_DIR "/docs/") + match.captured(1);
        shown << match.captured(1);
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        QVERIFY2(file.size() < 150 * 1024, qPrintable(path));
        QVERIFY2(file.read(8) == QByteArray("\x89PNG\r\n\x1a\n"), qPrintable(path));
    }
    QVERIFY2(shown.contains(QStringLiteral("images/history-window.png")),
             qPrintable(shown.join(' ')));
    QVERIFY2(shown.contains(QStringLiteral("images/home-automation.png")),
             qPrintable(shown.join(' ')));
}

void tst_UserGuide::placesForOtherSectionsDoNotShow() {
    // The sections the guide gained with the station's outputs are there, and no place
    // left for one shows.
    const QString guide = ReadGuide();
    for (const char* heading : {"## 13. Alerts", "## 14. The wind on your phone",
                                "## 15. Sharing the wind with networks"})
        QVERIFY2(guide.contains(QString::fromUtf8(heading)), heading);
    QTextDocument document;
    document.setMarkdown(guide, QTextDocument::MarkdownDialectGitHub);
    const QString shown = document.toPlainText();
    QVERIFY(shown.contains(QStringLiteral("Running without a window: the service")));
    QVERIFY2(!shown.contains(QStringLiteral("SECTION:")), qPrintable(shown.right(600)));
}

QTEST_MAIN(tst_UserGuide)
#include "tst_UserGuide.moc"
