// SPDX-License-Identifier: GPL-3.0-or-later
// View > Open on phone… and the window meeting a board held by the service: real widgets on the
// offscreen platform, a station serving its page on a port of the system's choosing.
#include "MainWindowRig.h"

#include "ui/main/MenuBar1.h"
#include "ui/web/wndOpenOnPhone.h"
#include "web/ServicePage.h"
#include "web/WebOutput.h"

#include <QComboBox>
#include <QSerialPort>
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
        QTest::newRow("one address") << QStringList{"http://10.0.0.5:8470/"} << QString()
                                     << QStringLiteral("http://10.0.0.5:8470/");
        QTest::newRow("two networks")
            << QStringList{"http://10.0.0.5:8470/", "http://192.168.1.9:8470/"} << QString()
            << QStringLiteral("http://10.0.0.5:8470/");
        QTest::newRow("off") << QStringList() << QString() << QString();
        QTest::newRow("port in use")
            << QStringList() << QStringLiteral("port 8470 is in use") << QString();
    }
    void dialogSays() {
        QFETCH(QStringList, addresses);
        QFETCH(QString, why);
        QFETCH(QString, shown);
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
        const WebOutput* web = nullptr;
        for (const auto& output : rig.window->Station()->Outputs())
            if (const auto* w = qobject_cast<const WebOutput*>(output.get()))
                web = w;
        QVERIFY(web && web->Serving());
        item->trigger();
        auto* dialog = rig.window->findChild<wndOpenOnPhone*>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->Address(), QStringLiteral("http://127.0.0.1:%1/").arg(web->Port()));
        QVERIFY(!dialog->lblCode->pixmap().isNull());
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
