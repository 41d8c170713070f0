// SPDX-License-Identifier: GPL-3.0-or-later
// The About window as a real widget on the offscreen platform, with its artwork read from a
// temporary resources folder and its links handed to a recording desktop.
#include "RecordingDesktop.h"
#include "RecordingDialogs.h"
#include "TempFolders.h"

#include "platform/Platform.h"
#include "platform/Vendor.h"
#include "platform/Version.h"
#include "ui/about/wndAbout.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <memory>

// Each test drives the window through its static Open and Current pair, with the folders, desktop
// and dialogs replaced by recorders. Link clicks and error messages can then be checked without a
// real desktop. Init gives every test fresh folders, cleared recordings and a new parent window,
// and cleanup checks that no About window outlives that parent.
class tst_wndAbout : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void window();
    void controls_data();
    void controls();
    void versionText_data();
    void versionText();
    void oneWindowAtATimeAndFreshAfterClose();
    void closes_data();
    void closes();
    void links_data();
    void links();
    void licence();
    void shippedLogoFitsTheCanvas();
    // Keep last: the logo, once loaded, stays for the rest of the run.
    void logoMissingThenLoadedAndKept();

private:
    // Opens through the window's own static entry and returns whatever Current then holds, so a
    // second call while a window is open hands back the first one. The default firmware "110" is
    // the one controls_data expects in the version text.
    wndAbout* Open(const QString& firmware = QStringLiteral("110"));
    // Looks a child up by object name in the window that is open now; it goes through Current, so
    // a test must have opened the window first.
    template <class T> T* Child(const char* name) const {
        return wndAbout::Current()->findChild<T*>(QLatin1String(name));
    }

    // A new temporary folder set for each test, so each test decides whether the logo file exists;
    // the scope that points at it is declared after it and is released before it.
    std::unique_ptr<TempFolders> pFolders;
    std::unique_ptr<platform::ScopedFolders> pScopedFolders;
    RecordingDesktop pDesktop;
    std::unique_ptr<platform::ScopedDesktop> pScopedDesktop;
    RecordingDialogs pDialogs;
    std::unique_ptr<platform::ScopedDialogs> pScopedDialogs;
    // The About window's parent; the window opens modal to it, and destroying it also takes any
    // About window still open.
    std::unique_ptr<QWidget> pMainWindow;
};

void tst_wndAbout::init() {
    pFolders = std::make_unique<TempFolders>();
    pScopedFolders = std::make_unique<platform::ScopedFolders>(pFolders.get());
    pDesktop.calls.clear();
    // Every test starts with a desktop that reports success; links turns this off itself for its
    // failure rows.
    pDesktop.opens = true;
    pScopedDesktop = std::make_unique<platform::ScopedDesktop>(&pDesktop);
    pDialogs.messages.clear();
    pScopedDialogs = std::make_unique<platform::ScopedDialogs>(&pDialogs);
    // The parent is shown and exposed before the test runs, so the window-modal About window has a
    // visible window to attach to.
    pMainWindow = std::make_unique<QWidget>();
    pMainWindow->resize(585, 265);
    pMainWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(pMainWindow.get()));
}

void tst_wndAbout::cleanup() {
    // The parent goes first, so an About window it owns is destroyed while the recording services
    // are still installed; the scopes are then released before the recorders and folders they
    // point to.
    pMainWindow.reset(); // takes an About window still open with it
    // The static current-window pointer must be cleared once the window dies with its parent, or
    // the next test's Open would not build a new window.
    QVERIFY(!wndAbout::Current());
    pScopedDialogs.reset();
    pScopedDesktop.reset();
    pScopedFolders.reset();
    pFolders.reset();
}

wndAbout* tst_wndAbout::Open(const QString& firmware) {
    wndAbout::Open(pMainWindow.get(), firmware);
    wndAbout* about = wndAbout::Current();
    // A window that never becomes exposed only warns, so the test goes on and fails on its own
    // checks.
    if (about && !QTest::qWaitForWindowExposed(about))
        qWarning("About window not exposed");
    return about;
}

void tst_wndAbout::window() {
    wndAbout* about = Open();
    QVERIFY(about);
    QCOMPARE(about->windowTitle(), QStringLiteral("About Ventaro"));
    // Minimum and maximum equal to the size mean the window cannot be resized.
    QCOMPARE(about->size(), QSize(547, 378));
    QCOMPARE(about->minimumSize(), QSize(547, 378));
    QCOMPARE(about->maximumSize(), QSize(547, 378));
    QCOMPARE(about->windowModality(), Qt::WindowModal);
    QCOMPARE(about->parentWidget(), pMainWindow.get());
    QVERIFY(about->isVisible());
    QVERIFY(Child<QPushButton>("PushButton1")->isDefault());
}

void tst_wndAbout::controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("textSize"); // pixels, the window's unit; 0: the system's size
    QTest::addColumn<bool>("rightAligned");
    QTest::addColumn<bool>("link");

    // The build's three version numbers on the first line, then the default firmware "110" on the
    // second, as Open passes it.
    const QString version = QStringLiteral("Version: %1.%2.%3\nFWversion: 110")
                                .arg(platform::version::Major)
                                .arg(platform::version::Minor)
                                .arg(platform::version::Patch);
    // The logo area has no text of its own; its 507×224 box matches the shipped logo size checked
    // in shippedLogoFitsTheCanvas.
    QTest::newRow("Canvas1") << "Canvas1" << QRect(20, 20, 507, 224) << "" << 0 << false << false;
    QTest::newRow("StaticText2") << "StaticText2" << QRect(20, 297, 113, 39) << version << 12
                                 << false << false;
    QTest::newRow("StaticText3") << "StaticText3" << QRect(20, 336, 96, 20)
                                 << "Email Support:" << 12 << true << false;
    // The two link rows, support address and web-site name, expect underlined pure-blue text; the
    // plain rows expect neither.
    QTest::newRow("StaticText4") << "StaticText4" << QRect(128, 336, 242, 20)
                                 << Vendor::SupportEmail() << 12 << false << true;
    QTest::newRow("StaticText5") << "StaticText5" << QRect(317, 256, 210, 20)
                                 << Vendor::WebSiteName() << 0 << true << true;
}

void tst_wndAbout::controls() {
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, text);
    QFETCH(int, textSize);
    QFETCH(bool, rightAligned);
    QFETCH(bool, link);

    wndAbout* about = Open();
    auto* label = about->findChild<QLabel*>(name);
    QVERIFY(label);
    QCOMPARE(label->geometry(), place);
    QCOMPARE(label->text(), text);
    // A size of 0 expects the label to keep the window's own pixel size rather than set one.
    if (textSize)
        QCOMPARE(label->font().pixelSize(), textSize);
    else
        QCOMPARE(label->font().pixelSize(), about->font().pixelSize());
    // Only the right-alignment bit is compared, so vertical or other alignment flags may differ.
    QCOMPARE(bool(label->alignment() & Qt::AlignRight), rightAligned);
    QCOMPARE(label->font().underline(), link);
    if (link)
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 0, 255));
}

void tst_wndAbout::versionText_data() {
    QTest::addColumn<QString>("firmware");
    QTest::newRow("board firmware 110") << "110";
    // With no firmware the label still ends in "FWversion: " with nothing after it.
    QTest::newRow("no receiver or no line yet: nothing after the label") << "";
}

void tst_wndAbout::versionText() {
    QFETCH(QString, firmware);

    Open(firmware);
    QCOMPARE(Child<QLabel>("StaticText2")->text(),
             QStringLiteral("Version: ") + QString::number(platform::version::Major) + '.' +
                 QString::number(platform::version::Minor) + '.' +
                 QString::number(platform::version::Patch) + QStringLiteral("\nFWversion: ") +
                 firmware);

    // Product name and credit, the credit readable in full.
    auto* credit = Child<QLabel>("StaticText1");
    // The first line is the product name, the second the credit.
    QCOMPARE(credit->text(), QStringLiteral("Ventaro\n") + Vendor::AuthorCredit());
    QCOMPARE(credit->pos(), QPoint(20, 256));
    QCOMPARE(credit->height(), 32);
    // The credit is at least as wide as the version label's 113 pixels, wide enough to show its
    // whole text on one line, and must end left of x 317, where the web-site label starts.
    QVERIFY(credit->width() >= 113);
    QVERIFY(credit->fontMetrics().horizontalAdvance(Vendor::AuthorCredit()) <= credit->width());
    QVERIFY(credit->geometry().right() < 317); // clear of the web-site link
}

void tst_wndAbout::oneWindowAtATimeAndFreshAfterClose() {
    // QPointer turns null once the window is destroyed after closing, so the test can wait for
    // that instead of keeping a dangling pointer.
    QPointer<wndAbout> first = Open(QStringLiteral("109"));
    Open(QStringLiteral("110")); // already open: the same window, its text set once
    QCOMPARE(wndAbout::Current(), first.data());
    // The label still ends in 109, so the second Open did not rewrite the open window's text.
    QVERIFY(Child<QLabel>("StaticText2")->text().endsWith(QLatin1String("FWversion: 109")));

    first->close();
    // The window goes away only once events are processed after close, so the check retries until
    // the pointer clears.
    QTRY_VERIFY(first.isNull());
    QVERIFY(!wndAbout::Current());

    // After the close a new Open builds a new window, and it carries the new firmware.
    wndAbout* second = Open(QStringLiteral("111"));
    QVERIFY(second);
    QVERIFY(Child<QLabel>("StaticText2")->text().endsWith(QLatin1String("FWversion: 111")));
}

void tst_wndAbout::closes_data() {
    QTest::addColumn<int>("key"); // 0: click Close
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("Close button") << 0;
}

void tst_wndAbout::closes() {
    QFETCH(int, key);

    QPointer<wndAbout> about = Open();
    // Return closes the window because the Close button is the default, as window() checks.
    if (key)
        QTest::keyClick(about.data(), Qt::Key(key));
    else
        QTest::mouseClick(Child<QPushButton>("PushButton1"), Qt::LeftButton);
    QTRY_VERIFY(about.isNull());
    // Closing, by any of the three routes, asks the desktop to open nothing.
    QCOMPARE(pDesktop.calls, QStringList());
}

void tst_wndAbout::links_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("opens"); // a program is set up for the address

    const QString home = Vendor::HomePage();
    const QString mail = "mailto:" + Vendor::SupportEmail();
    // Each link is tried twice, once with the desktop reporting success and once reporting that
    // nothing handles the address; the requested call is the same in both.
    QTest::newRow("logo opens the home page") << "Canvas1"
                                              << "url:" + home << true;
    QTest::newRow("address opens a mail to support") << "StaticText4"
                                                     << "url:" + mail << true;
    QTest::newRow("site name opens the home page") << "StaticText5"
                                                   << "url:" + home << true;
    QTest::newRow("logo without a browser: says so") << "Canvas1"
                                                     << "url:" + home << false;
    QTest::newRow("address without a mail program: says so") << "StaticText4"
                                                             << "url:" + mail << false;
    QTest::newRow("site name without a browser: says so") << "StaticText5"
                                                          << "url:" + home << false;
}

void tst_wndAbout::links() {
    QFETCH(QString, control);
    QFETCH(QString, call);
    QFETCH(bool, opens);

    pDesktop.opens = opens;
    Open();
    auto* clickable = wndAbout::Current()->findChild<QLabel*>(control);
    QVERIFY(clickable);
    // Clicks five pixels in from the corner, a point inside even the smallest label.
    QTest::mouseClick(clickable, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(pDesktop.calls, QStringList{call});
    // The recorder writes each request as "url:" plus the address; cutting that prefix gives the
    // address quoted in the failure message.
    const QString address = call.mid(int(qstrlen("url:")));
    QCOMPARE(pDialogs.messages, opens ? QStringList()
                                      : QStringList{"Could not open " + address +
                                                    ": no program is set up to open it."});
    QVERIFY(wndAbout::Current()); // a link leaves the window open

    // The other labels are not links.
    pDesktop.calls.clear();
    // The credit, the version and the "Email Support:" caption; clicking them must not reach the
    // desktop.
    for (const char* plain : {"StaticText1", "StaticText2", "StaticText3"})
        QTest::mouseClick(Child<QLabel>(plain), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(pDesktop.calls, QStringList());
}

void tst_wndAbout::licence() {
    wndAbout* about = Open();
    auto* licence = Child<QLabel>("staLicence");
    QVERIFY(licence);
    QVERIFY(licence->isVisible());
    QVERIFY(
        licence->text().contains(QLatin1String("GNU General Public License, version 3 or later")));
    QVERIFY(licence->text().contains(QLatin1String("GPL-3.0-or-later")));
    // Shown in full, between the web-site link and the Close button, inside the window.
    const QRect place = licence->geometry();
    QVERIFY(place.top() > Child<QLabel>("StaticText5")->geometry().bottom());
    QVERIFY(place.bottom() < Child<QPushButton>("PushButton1")->geometry().top());
    QVERIFY(about->rect().contains(place));
    // Lays the text out at the label's width in a rect far taller than needed; the height this
    // takes must fit the label, or the last lines would be cut off.
    const QRect needed = licence->fontMetrics().boundingRect(
        QRect(0, 0, place.width(), 1000), Qt::TextWordWrap | Qt::AlignRight, licence->text());
    QVERIFY2(needed.height() <= place.height(), qPrintable(QString::number(needed.height())));
    // Not a link.
    QTest::mouseClick(licence, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(pDesktop.calls, QStringList());

    // The licence file beside the sources is the GPL's own text, version 3.
    QFile text(QStringLiteral(VENTARO_SOURCE_DIR "/LICENSE"));
    QVERIFY(text.open(QIODevice::ReadOnly));
    // The first 200 bytes are enough to hold the title and version lines at the head of the file.
    const QByteArray head = text.read(200);
    QVERIFY(head.contains("GNU GENERAL PUBLIC LICENSE"));
    QVERIFY(head.contains("Version 3, 29 June 2007"));
}

void tst_wndAbout::shippedLogoFitsTheCanvas() {
    // The shipped artwork in the source tree is checked on its own, so a logo of another size
    // fails here rather than only looking wrong in the window.
    const QImage logo(QStringLiteral(VENTARO_SOURCE_DIR "/resources/MorvathLogopng.png"));
    QVERIFY(!logo.isNull());
    QCOMPARE(logo.size(), QSize(507, 224));
}

void tst_wndAbout::logoMissingThenLoadedAndKept() {
    // No file in the resources folder: an empty picture area, everything else present.
    QPointer<wndAbout> about = Open();
    // TempFolders starts with an empty resources folder, so the first opening finds no logo and
    // leaves the canvas's pixmap null.
    QVERIFY(Child<QLabel>("Canvas1")->pixmap().isNull());
    QVERIFY(!Child<QLabel>("StaticText2")->text().isEmpty());
    about->close();
    QTRY_VERIFY(about.isNull());

    // The file appears: the next opening tries again and shows it.
    QImage logo(507, 224, QImage::Format_RGB32);
    logo.fill(QColor(10, 20, 30));
    const QString path = QDir(pFolders->Resources()).filePath(QStringLiteral("MorvathLogopng.png"));
    QVERIFY(logo.save(path));
    about = Open();
    QCOMPARE(Child<QLabel>("Canvas1")->pixmap().size(), QSize(507, 224));
    // Sampling a pixel inside the canvas shows the image is painted, not only stored in the label.
    QCOMPARE(Child<QLabel>("Canvas1")->grab().toImage().pixelColor(100, 100), QColor(10, 20, 30));
    about->close();
    QTRY_VERIFY(about.isNull());

    // Loaded once and kept: gone from the disk, still shown.
    QVERIFY(QFile::remove(path));
    Open();
    // The file is gone, yet the next window shows a 507×224 pixmap, so the image loaded earlier
    // must have been kept rather than read again.
    QCOMPARE(Child<QLabel>("Canvas1")->pixmap().size(), QSize(507, 224));
}

QTEST_MAIN(tst_wndAbout)
#include "tst_wndAbout.moc"
