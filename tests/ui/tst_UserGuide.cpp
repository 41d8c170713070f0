// SPDX-License-Identifier: GPL-3.0-or-later
// The user guide: the generator turns the Markdown into a real PDF of several pages, refuses bad
// input without leaving a file behind, and the guide covers every control of the Preferences
// window by its caption, the History window's exports, home automation and the service, with
// its pictures beside it.
#include "TempFolders.h"

#include "mqtt/MqttPayloads.h"
#include "prefs/PrefsHost.h"
#include "ui/main/MenuBar1.h"
#include "ui/prefs/wndPrefs.h"

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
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

// The text of each page of a PDF, as poppler's pdftotext reads it (pages split at form feeds);
// empty when it cannot be read.
QStringList PageTexts(const QString& pdf) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split(QChar('\f'));
    if (!pages.isEmpty() && pages.constLast().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The headings of a Markdown text, as their words show on the page.
QStringList Headings(const QString& markdown) {
    QStringList headings;
    static const QRegularExpression heading(QStringLiteral("^#{1,6}\\s+(.+?)\\s*$"),
                                            QRegularExpression::MultilineOption);
    bool inCode = false;
    for (const QString& line : markdown.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("```")))
            inCode = !inCode;
        const QRegularExpressionMatch match = heading.match(line);
        if (!inCode && match.hasMatch())
            headings << match.captured(1).remove(QLatin1Char('`')).remove(QLatin1Char('*'));
    }
    return headings;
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
    void noHeadingEndsAPage_data();
    void noHeadingEndsAPage();
    void badInputLeavesNoFile_data();
    void badInputLeavesNoFile();
    void coversEveryPreference();
    void namesTheMessagesUsersSee_data();
    void namesTheMessagesUsersSee();
    void coversTheNewerParts_data();
    void coversTheNewerParts();
    void namesWhatHomeAssistantHasDisabled();
    void readmeTellsEveryWindow();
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

void tst_UserGuide::noHeadingEndsAPage_data() {
    QTest::addColumn<QString>("markdown"); // empty: the user guide itself
    QTest::newRow("the user guide") << QString();
    // Sections of every length from one line to forty: without care, some heading falls at
    // the foot of a page.
    QString sections;
    for (int n = 1; n <= 40; ++n) {
        sections += QStringLiteral("## Section heading %1\n\n").arg(n);
        for (int line = 0; line < n; ++line)
            sections += QStringLiteral("Line %1 of section %2, long enough to read as text.\n\n")
                            .arg(line + 1)
                            .arg(n);
    }
    QTest::newRow("sections of every length") << sections;
}

void tst_UserGuide::noHeadingEndsAPage() {
    QFETCH(QString, markdown);
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils, scripts/install-deps.sh) is not installed");
    TempFolders folders;
    QString input = kGuide;
    if (!markdown.isEmpty()) {
        input = folders.Path(QStringLiteral("guide.md"));
        QFile file(input);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(markdown.toUtf8());
    }
    const QString output = folders.Path(QStringLiteral("guide.pdf"));
    QCOMPARE(MakeGuide(input, output), 0);
    const QStringList headings = Headings(markdown.isEmpty() ? ReadGuide() : markdown);
    QVERIFY(headings.size() >= 10);
    const QStringList pages = PageTexts(output);
    QVERIFY(pages.size() >= 3);
    // Nothing lost on the way: every heading is there, and the end of the text.
    const QString all = pages.join(QLatin1Char('\n')).simplified();
    for (const QString& heading : headings)
        QVERIFY2(all.contains(heading), qPrintable(heading));
    if (!markdown.isEmpty())
        QVERIFY(pages.constLast().contains(QLatin1String("Line 40 of section 40")));
    for (int i = 0; i + 1 < pages.size(); ++i) {
        // The last words of the page, above its number.
        QStringList lines = pages.at(i).split(QLatin1Char('\n'));
        for (QString& line : lines)
            line = line.simplified();
        lines.removeAll(QString());
        while (!lines.isEmpty() &&
               QRegularExpression(QStringLiteral("^\\d+$")).match(lines.constLast()).hasMatch())
            lines.removeLast();
        QVERIFY(!lines.isEmpty());
        QVERIFY2(!headings.contains(lines.constLast()),
                 qPrintable(QStringLiteral("page %1 ends with the heading \"%2\"")
                                .arg(i + 1)
                                .arg(lines.constLast())));
    }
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
    QTest::newRow("MQTT: discovery prefix key") << "`MqttDiscoveryPrefix:`";
    QTest::newRow("MQTT: station name key") << "`StationName:`";
}

void tst_UserGuide::readmeTellsEveryWindow() {
    // Every menu item that opens a window ("…" or "..." after its caption) has a row in the
    // README's table of windows, under its menu, saying what the window is for.
    QFile file(QStringLiteral(VENTARO_SOURCE_DIR "/README.md"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString readme = QString::fromUtf8(file.readAll());
    // The menu bar as the main window completes it.
    MenuBar1* bar = MenuBar1::Shared();
    bar->AddViewMenu();
    bar->AddHomeAutomationItem();
    bar->AddNetworksItem();
    bar->AddAlertsItem();
    QStringList items;
    for (QAction* menu : bar->actions()) {
        if (!menu->menu())
            continue;
        for (QAction* item : menu->menu()->actions()) {
            const QString caption = item->text().remove(QLatin1Char('&'));
            if (caption.endsWith(QStringLiteral("…")) || caption.endsWith(QLatin1String("...")))
                items << menu->text().remove(QLatin1Char('&')) + QStringLiteral(" ▸ ") + caption;
        }
    }
    for (const char* expected : {"Edit ▸ Networks…", "Edit ▸ Alerts…", "View ▸ Open on phone…"})
        QVERIFY2(items.contains(QString::fromUtf8(expected)), qPrintable(items.join(", ")));
    for (const QString& item : items) {
        const QRegularExpression row(QStringLiteral("^\\| %1 \\| [^|]+ \\| [^|]{20,} \\|$")
                                         .arg(QRegularExpression::escape(item)),
                                     QRegularExpression::MultilineOption);
        QVERIFY2(row.match(readme).hasMatch(), qPrintable(item));
    }
}

void tst_UserGuide::namesWhatHomeAssistantHasDisabled() {
    // Every entity the station announces disabled is named where the guide says so, and no
    // other: the announcements themselves are the reference.
    StationInfo station;
    station.stationId = QStringLiteral("abc123abc123");
    const QList<MqttMessage> configs =
        MqttPayloads::Discovery(station, QStringLiteral("ventaro/abc123abc123"), {});
    QStringList disabled;
    QStringList enabled;
    for (const MqttMessage& message : configs) {
        const QJsonObject config = QJsonDocument::fromJson(message.payload).object();
        (config.value(QStringLiteral("enabled_by_default")).toBool(true) ? enabled : disabled)
            << config.value(QStringLiteral("name")).toString();
    }
    QVERIFY(!disabled.isEmpty());
    const QString guide = ReadGuide();
    const qsizetype at = guide.indexOf(QLatin1String("**disabled by default**"));
    QVERIFY(at > 0);
    const QString sentence = guide.mid(at, guide.indexOf(QLatin1String("\n\n"), at) - at);
    for (const QString& name : disabled)
        QVERIFY2(sentence.contains(QStringLiteral("**%1**").arg(name)), qPrintable(name));
    for (const QString& name : enabled)
        QVERIFY2(!sentence.contains(QStringLiteral("**%1**").arg(name)), qPrintable(name));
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
