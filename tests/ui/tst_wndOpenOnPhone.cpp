// SPDX-License-Identifier: GPL-3.0-or-later
// View > Open on phone… and the window meeting a board held by the service: real widgets on the
// offscreen platform, a station serving its page on a port of the system's choosing.
#include "MainWindowRig.h"

#include "ui/main/MenuBar1.h"
#include "ui/uploads/wndNetworks.h"
#include "ui/web/wndOpenOnPhone.h"
#include "web/ServicePage.h"
#include "web/WebOutput.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSerialPort>
#include <QTabWidget>
#include <QTcpServer>
#include <QtTest>

class TestWndOpenOnPhone : public QObject {
    Q_OBJECT

private slots:
    void qrCode_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("local address") << QStringLiteral("http://192.168.1.20:8470/");
        QTest::newRow("https with a long name")
            << QStringLiteral("https://clubhouse-weather-station.example.org:8470/?kiosk");
    }
    void qrCode() {
        QFETCH(QString, text);
        const int scale = 5;
        const QImage code = wndOpenOnPhone::QrCode(text, scale);
        QVERIFY(!code.isNull());
        QCOMPARE(code.width(), code.height());
        const int modules = code.width() / scale;
        QCOMPARE(code.width() % scale, 0);
        // Versions step by four modules from 21, plus the quiet zone of four on each side.
        QCOMPARE((modules - 8 - 21) % 4, 0);
        // Light quiet zone; the three finder patterns' dark corners.
        const auto dark = [&](int mx, int my) {
            return qGray(code.pixel(mx * scale + scale / 2, my * scale + scale / 2)) < 128;
        };
        QVERIFY(!dark(0, 0));
        QVERIFY(dark(4, 4));
        QVERIFY(dark(modules - 5, 4));
        QVERIFY(dark(4, modules - 5));
        QVERIFY(!dark(modules - 5, modules - 5) || modules > 29); // no finder bottom right
    }

    void dialogSays_data() {
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("everyone"); // anyone on the network can read the page
        QTest::newRow("one address") << QStringList{"http://10.0.0.5:8470/"} << QString()
                                     << QStringLiteral("http://10.0.0.5:8470/") << true;
        QTest::newRow("two networks")
            << QStringList{"http://10.0.0.5:8470/", "http://192.168.1.9:8470/"} << QString()
            << QStringLiteral("http://10.0.0.5:8470/") << true;
        QTest::newRow("this computer only") << QStringList{"http://127.0.0.1:8470/"} << QString()
                                            << QStringLiteral("http://127.0.0.1:8470/") << false;
        QTest::newRow("off") << QStringList() << QString() << QString() << false;
        QTest::newRow("port in use")
            << QStringList() << QStringLiteral("port 8470 is in use") << QString() << false;
    }
    // The program gives its fonts pixel sizes: the address is shown larger without Qt's
    // warning about a point size below zero.
    void largerAddressWithPixelFonts() {
        const QFont before = QApplication::font();
        const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
        QFont pixels = before;
        pixels.setPixelSize(13);
        QApplication::setFont(pixels);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("QFont::setPointSizeF")));
        wndOpenOnPhone dialog({QStringLiteral("http://192.168.1.20:8470/")}, false, QString());
        QVERIFY(dialog.lblAddress);
        QCOMPARE(dialog.lblAddress->font().pixelSize(), 17);
    }
    void dialogSays() {
        QFETCH(QStringList, addresses);
        QFETCH(QString, why);
        QFETCH(QString, shown);
        QFETCH(bool, everyone);
        wndOpenOnPhone dialog(addresses, false, why);
        QCOMPARE(dialog.Address(), shown);
        QCOMPARE(dialog.lblCode != nullptr, !addresses.isEmpty());
        QCOMPARE(dialog.popAddresses != nullptr, addresses.size() > 1);
        const QString all = [&] {
            QString text;
            for (const QLabel* label : dialog.findChildren<QLabel*>())
                text += label->text() + '\n';
            return text;
        }();
        if (addresses.isEmpty())
            QVERIFY(all.contains(why.isEmpty() ? QStringLiteral("WebEnabled: True") : why));
        // No token, and addresses of the network: anyone on it can read the page.
        QCOMPARE(all.contains(QStringLiteral("Anyone on the network can read the page")), everyone);
        if (dialog.popAddresses) {
            const QImage before = dialog.lblCode->pixmap().toImage();
            dialog.popAddresses->setCurrentIndex(1);
            QCOMPARE(dialog.Address(), addresses.at(1));
            QVERIFY(dialog.lblCode->pixmap().toImage() != before);
        }
    }

    void menuShowsTheServedAddress() {
        MainWindowRig rig;
        QVERIFY(rig.Start());
        QAction* item = rig.window->ViewOpenOnPhone();
        QVERIFY(item);
        QCOMPARE(item->text(), QStringLiteral("Open on phone…"));
        const WebOutput* web = rig.window->Station()->Output<WebOutput>();
        QVERIFY(web && web->Serving());
        item->trigger();
        auto* dialog = rig.window->findChild<wndOpenOnPhone*>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->Address(), QStringLiteral("http://127.0.0.1:%1/").arg(web->Port()));
        QVERIFY(!dialog->lblCode->pixmap().isNull());
    }

    // "Station name…" leads to where the page's title is set: the Networks window's Station page.
    void stationNameLeadsToTheStationPage() {
        MainWindowRig rig;
        QVERIFY(rig.Start());
        rig.window->ViewOpenOnPhone()->trigger();
        auto* dialog = rig.window->findChild<wndOpenOnPhone*>();
        QVERIFY(dialog);
        auto* name = dialog->findChild<QPushButton*>(QStringLiteral("pshStationName"));
        QVERIFY(name);
        QTest::mouseClick(name, Qt::LeftButton);
        auto* networks = rig.window->findChild<wndNetworks*>();
        QVERIFY(networks);
        QTRY_VERIFY(networks->isVisible());
        auto* tabs = networks->findChild<QTabWidget*>(QStringLiteral("tabNetworks"));
        QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("Station"));
        QVERIFY(tabs->currentWidget()->findChild<QLineEdit*>(QStringLiteral("edtStationName")));
    }

    // The service holds the board: the window says so and offers the service's page.
    void boardHeldByTheService() {
        MainWindowRig rig;
        QSerialPort holder;
        holder.setPortName(rig.board.slavePath());
        QVERIFY(holder.open(QIODevice::ReadWrite));
        QVERIFY(
            ServicePage::Write(rig.board.slavePath(), QStringLiteral("http://localhost:8470/")));
        rig.dialogs.actionAnswers = {true};
        QVERIFY(rig.Start());
        QTRY_COMPARE(rig.dialogs.asked.size(), 1);
        ServicePage::Remove(rig.board.slavePath());
        QVERIFY(rig.dialogs.asked.first().startsWith(
            "The board is being read by the Ventaro service running on this computer."));
        QVERIFY(rig.dialogs.asked.first().contains("http://localhost:8470/"));
        QCOMPARE(rig.dialogs.askedButtons.first(), QStringLiteral("Open the Page|Close"));
        QCOMPARE(rig.desktop.calls, QStringList{"url:http://localhost:8470/"});
        for (const QString& message : rig.dialogs.messages)
            QVERIFY(!message.contains("in use by another program"));
    }

    // The note of the per-user service is in the window's runtime folder, that of the
    // system-wide unit in its own: each is found, and the dialog names the command that stops
    // the service found. Without a page, the window still says the service holds the board.
    void boardHeldByServiceIn_data() {
        QTest::addColumn<bool>("systemFolder");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("command");
        const QString page = QStringLiteral("http://localhost:8470/");
        QTest::newRow("user service, page served")
            << false << "user" << page << "(systemctl --user stop ventaro)";
        QTest::newRow("user service, no page")
            << false << "user" << QString() << "(systemctl --user stop ventaro)";
        QTest::newRow("system service, page served")
            << true << "system" << page << "(sudo systemctl stop ventaro)";
        QTest::newRow("system service, no page")
            << true << "system" << QString() << "(sudo systemctl stop ventaro)";
    }
    void boardHeldByServiceIn() {
        QFETCH(bool, systemFolder);
        QFETCH(QString, unit);
        QFETCH(QString, page);
        QFETCH(QString, command);
        MainWindowRig rig;
        const QString runtime = rig.folders.Path(QStringLiteral("runtime"));
        const QString system = rig.folders.Path(QStringLiteral("run-ventaro"));
        QVERIFY(QDir().mkpath(runtime) && QDir().mkpath(system));
        ServicePage::SetFolders({runtime, system});
        const auto restore = qScopeGuard([] { ServicePage::SetFolders({}); });
        // Written as the service writes it in its own runtime folder.
        QFile note(ServicePage::NotePath(rig.board.slavePath(), systemFolder ? system : runtime));
        QVERIFY(note.open(QIODevice::WriteOnly));
        note.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n' + page.toUtf8() +
                   '\n' + unit.toUtf8() + '\n' + rig.board.slavePath().toUtf8() + '\n');
        note.close();
        QSerialPort holder;
        holder.setPortName(rig.board.slavePath());
        QVERIFY(holder.open(QIODevice::ReadWrite));
        QVERIFY(rig.Start());
        const QString held = QStringLiteral(
            "The board is being read by the Ventaro service running on this computer.");
        if (page.isEmpty()) {
            QTRY_COMPARE(rig.dialogs.messages.size(), 1);
            QVERIFY(rig.dialogs.messages.first().startsWith(held));
            QVERIFY(rig.dialogs.messages.first().contains(command));
            QVERIFY(rig.dialogs.asked.isEmpty());
        } else {
            QTRY_COMPARE(rig.dialogs.asked.size(), 1);
            QVERIFY(rig.dialogs.asked.first().startsWith(held));
            QVERIFY(rig.dialogs.asked.first().contains(page));
            QVERIFY(rig.dialogs.asked.first().contains(command));
            QVERIFY(rig.dialogs.messages.isEmpty());
        }
    }

    // The web page cannot be served (its port is taken): the window's status line says so in
    // normal mode, not only the debug log, and never in a box.
    void webTroubleOnStatusLine() {
        MainWindowRig rig;
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::LocalHost));
        const QString port = QString::number(taken.serverPort());
        QVERIFY(rig.Start({{QStringLiteral("WebPort:"), port},
                           {QStringLiteral("WebBind:"), QStringLiteral("127.0.0.1")}}));
        QVERIFY(!rig.window->chkLog->isVisible());
        auto* status = rig.window->findChild<QLabel*>(QStringLiteral("staOutputStatus"));
        QVERIFY(status);
        QTRY_VERIFY(status->isVisible());
        QVERIFY(status->text().startsWith(
            QStringLiteral("The web page is not served: port %1 is in use").arg(port)));
        // The corner shows what is wrong; the tooltip keeps what to do about it.
        QVERIFY(status->toolTip().startsWith(status->text()));
        QVERIFY(status->toolTip().contains(QLatin1String("\"WebPort:\"")));
        for (const QString& message : rig.dialogs.messages)
            QVERIFY(!message.contains(QLatin1String("The web page")));
    }

    // No service note (or its process is gone): the plain reason, as before.
    void boardHeldByAnotherProgram() {
        MainWindowRig rig;
        QSerialPort holder;
        holder.setPortName(rig.board.slavePath());
        QVERIFY(holder.open(QIODevice::ReadWrite));
        ServicePage::Remove(rig.board.slavePath());
        QVERIFY(rig.Start());
        QTRY_VERIFY(!rig.dialogs.messages.isEmpty());
        QVERIFY(rig.dialogs.messages.join('\n').contains("in use by another program"));
        QVERIFY(rig.dialogs.asked.isEmpty());
    }
};

QTEST_MAIN(TestWndOpenOnPhone)
#include "tst_wndOpenOnPhone.moc"
