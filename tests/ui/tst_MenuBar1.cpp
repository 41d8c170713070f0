// SPDX-License-Identifier: GPL-3.0-or-later
// The menu bar as a real widget on the offscreen platform: its menus and items, the editing
// commands on a focused text control, and Quit through the windows' close.
#include "ui/main/MenuBar1.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include <functional>
#include <memory>

namespace {

// A main window that records its close requests and may refuse them.
class ClosingWindow : public QMainWindow {
public:
    bool refuse = false;
    int closeRequests = 0;

protected:
    void closeEvent(QCloseEvent* event) override {
        ++closeRequests;
        if (refuse)
            event->ignore();
        else
            event->accept();
    }
};

} // namespace

class tst_MenuBar1 : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void menusInOrder();
    void items_data();
    void items();
    void sharedInstanceOutlivesNoOwner();
    void editCommandsActOnFocusedControl_data();
    void editCommandsActOnFocusedControl();
    void deleteWithoutSelectionDeletesNothing_data();
    void deleteWithoutSelectionDeletesNothing();
    void editCommandsWithoutTextControlDoNothing();
    void quitClosesTheWindows_data();
    void quitClosesTheWindows();
    void quitShortcut();
    void homeAutomationItemFollowsPreferences();

private:
    std::unique_ptr<ClosingWindow> pWindow;
};

void tst_MenuBar1::cleanup() {
    pWindow.reset(); // owns the shared bar when it took it; the next Shared() makes a new one
}

void tst_MenuBar1::menusInOrder() {
    MenuBar1* bar = MenuBar1::Shared();
    const QList<QAction*> menus = bar->actions();
    QCOMPARE(menus.size(), 3);
    const QStringList names = {"FileMenu", "EditMenu", "HelpMenu"};
    const QStringList captions = {"&File", "&Edit", "Help"};
    for (int i = 0; i < 3; ++i) {
        QVERIFY(menus.at(i)->menu());
        QCOMPARE(menus.at(i)->menu()->objectName(), names.at(i));
        QCOMPARE(menus.at(i)->text(), captions.at(i));
        QCOMPARE(bar->Menu(names.at(i)), menus.at(i)->menu());
    }
    QCOMPARE(bar->Menu(QStringLiteral("NoSuchMenu")), nullptr);
    QCOMPARE(bar->Item(QStringLiteral("NoSuchItem")), nullptr);
}

void tst_MenuBar1::items_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption"); // "-": separator
    QTest::addColumn<QKeySequence>("shortcut");
    // The kind: quit, preferences and application-menu items carry their role; plain items none.
    QTest::addColumn<int>("kind");

    struct Row {
        const char* menu;
        const char* name;
        const char* caption;
        QKeySequence shortcut;
        QAction::MenuRole kind = QAction::NoRole;
    };
    const QKeySequence none;
    const auto appMenu = QAction::ApplicationSpecificRole;
    const Row rows[] = {
        {"FileMenu", "FileQuit", "&Quit", QKeySequence(Qt::CTRL | Qt::Key_Q), QAction::QuitRole},
        {"EditMenu", "EditUndo", "&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {"EditMenu", "UntitledMenu1", "-", none},
        {"EditMenu", "EditCut", "Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X)},
        {"EditMenu", "EditCopy", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C)},
        {"EditMenu", "EditPaste", "&Paste", QKeySequence(Qt::CTRL | Qt::Key_V)},
        {"EditMenu", "EditClear", "&Delete", none},
        {"EditMenu", "UntitledMenu0", "-", none},
        {"EditMenu", "EditSelectAll", "Select &All", QKeySequence(Qt::CTRL | Qt::Key_A)},
        {"EditMenu", "UntitledSeparator0", "-", none},
        {"EditMenu", "EditAlarmTest", "Alarm Test", none},
        {"EditMenu", "UntitledSeparator1", "-", none},
        {"EditMenu", "EditPreferences", "Preferences...", none, QAction::PreferencesRole},
        {"HelpMenu", "AppleAboutVentaro", "About Ventaro", none, appMenu},
        {"HelpMenu", "AppleCheckforUpdates", "Check for Updates...", none, appMenu},
        {"HelpMenu", "UntitledSeparator2", "-", none, appMenu},
        {"HelpMenu", "HelpVentaroontheWeb", "Ventaro on the Web", none},
        {"HelpMenu", "HelpDocumentation", "Documentation", none},
    };
    QString previousMenu;
    int position = 0;
    for (const Row& row : rows) {
        if (previousMenu != QLatin1String(row.menu))
            position = 0;
        previousMenu = QLatin1String(row.menu);
        QTest::newRow(row.name) << previousMenu << position++ << QString::fromLatin1(row.name)
                                << QString::fromLatin1(row.caption) << row.shortcut
                                << int(row.kind);
    }
}

void tst_MenuBar1::items() {
    QFETCH(QString, menu);
    QFETCH(int, position);
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);
    QFETCH(int, kind);

    MenuBar1* bar = MenuBar1::Shared();
    QMenu* owner = bar->Menu(menu);
    QVERIFY(owner);
    const QList<QAction*> actions = owner->actions();
    const int counts[] = {1, 12, 5}; // File, Edit, Help
    QCOMPARE(actions.size(), counts[menu == QLatin1String("FileMenu")   ? 0
                                    : menu == QLatin1String("EditMenu") ? 1
                                                                        : 2]);
    QAction* item = actions.value(position);
    QVERIFY(item);
    QCOMPARE(item->objectName(), name);
    QCOMPARE(bar->Item(name), item);
    if (caption == QLatin1String("-")) {
        QVERIFY(item->isSeparator());
    } else {
        QVERIFY(!item->isSeparator());
        QCOMPARE(item->text(), caption);
    }
    QCOMPARE(item->shortcut(), shortcut);
    QCOMPARE(item->menuRole(), QAction::MenuRole(kind));
    QVERIFY(item->isEnabled());
    // On this desktop every item stays where it was added, whatever its kind: shown in its
    // menu, and nowhere else in the bar.
    QCOMPARE(bar->findChildren<QAction*>(name).size(), 1);
    QVERIFY(item->isVisible());
}

void tst_MenuBar1::sharedInstanceOutlivesNoOwner() {
    QPointer<MenuBar1> bar = MenuBar1::Shared();
    QCOMPARE(MenuBar1::Shared(), bar.data());

    pWindow = std::make_unique<ClosingWindow>();
    pWindow->setMenuBar(bar);
    QCOMPARE(pWindow->menuBar(), bar.data());
    QCOMPARE(bar->parent(), pWindow.get());

    pWindow.reset(); // the window that took the bar deletes it
    QVERIFY(bar.isNull());
    MenuBar1* fresh = MenuBar1::Shared();
    QVERIFY(fresh);
    QVERIFY(fresh->Item(QStringLiteral("FileQuit")));
}

void tst_MenuBar1::editCommandsActOnFocusedControl_data() {
    QTest::addColumn<QString>("control"); // QLineEdit, QTextEdit or QPlainTextEdit
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("clipboard");

    // The control holds "Hello world" with "world" selected; the clipboard holds "there".
    for (const char* control : {"QLineEdit", "QTextEdit", "QPlainTextEdit"}) {
        const QString kind = QString::fromLatin1(control);
        auto row = [&](const char* name) -> QTestData& {
            return QTest::newRow(qPrintable(kind + QLatin1String(": ") + QLatin1String(name)));
        };
        row("cut") << kind << false << QStringList{"EditCut"} << "Hello "
                   << "world";
        row("copy") << kind << false << QStringList{"EditCopy"} << "Hello world"
                    << "world";
        row("paste") << kind << false << QStringList{"EditPaste"} << "Hello there"
                     << "there";
        row("delete") << kind << false << QStringList{"EditClear"} << "Hello "
                      << "there";
        row("select all, copy") << kind << false << QStringList{"EditSelectAll", "EditCopy"}
                                << "Hello world"
                                << "Hello world";
        row("cut, undo") << kind << false << QStringList{"EditCut", "EditUndo"} << "Hello world"
                         << "world";
        row("read-only: cut refused") << kind << true << QStringList{"EditCut"} << "Hello world"
                                      << "there";
        row("read-only: paste refused") << kind << true << QStringList{"EditPaste"} << "Hello world"
                                        << "there";
        row("read-only: delete refused")
            << kind << true << QStringList{"EditClear"} << "Hello world"
            << "there";
        row("read-only: copy allowed") << kind << true << QStringList{"EditCopy"} << "Hello world"
                                       << "world";
    }
}

void tst_MenuBar1::editCommandsActOnFocusedControl() {
    QFETCH(QString, control);
    QFETCH(bool, readOnly);
    QFETCH(QStringList, items);
    QFETCH(QString, text);
    QFETCH(QString, clipboard);

    pWindow = std::make_unique<ClosingWindow>();
    pWindow->setMenuBar(MenuBar1::Shared());
    auto* bar = qobject_cast<MenuBar1*>(pWindow->menuBar());
    QVERIFY(bar);
    const QString initial = QStringLiteral("Hello world");
    QWidget* edit = nullptr;
    std::function<QString()> textOf;
    if (control == QLatin1String("QLineEdit")) {
        auto* line = new QLineEdit(initial);
        line->setReadOnly(readOnly);
        line->setSelection(6, 5);
        textOf = [line] { return line->text(); };
        edit = line;
    } else if (control == QLatin1String("QTextEdit")) {
        auto* area = new QTextEdit;
        area->setPlainText(initial);
        area->setReadOnly(readOnly);
        QTextCursor cursor = area->textCursor();
        cursor.setPosition(6);
        cursor.setPosition(11, QTextCursor::KeepAnchor);
        area->setTextCursor(cursor);
        textOf = [area] { return area->toPlainText(); };
        edit = area;
    } else {
        auto* area = new QPlainTextEdit(initial);
        area->setReadOnly(readOnly);
        QTextCursor cursor = area->textCursor();
        cursor.setPosition(6);
        cursor.setPosition(11, QTextCursor::KeepAnchor);
        area->setTextCursor(cursor);
        textOf = [area] { return area->toPlainText(); };
        edit = area;
    }
    pWindow->setCentralWidget(edit);
    pWindow->show();
    QVERIFY(QTest::qWaitForWindowActive(pWindow.get()));
    edit->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), edit);
    QApplication::clipboard()->setText(QStringLiteral("there"));

    for (const QString& name : items) {
        QAction* item = bar->Item(name);
        QVERIFY2(item, qPrintable(name));
        item->trigger();
    }
    QCOMPARE(textOf(), text);
    QCOMPARE(QApplication::clipboard()->text(), clipboard);
}

void tst_MenuBar1::deleteWithoutSelectionDeletesNothing_data() {
    QTest::addColumn<QString>("control");
    for (const char* control : {"QLineEdit", "QTextEdit", "QPlainTextEdit"})
        QTest::newRow(control) << QString::fromLatin1(control);
}

void tst_MenuBar1::deleteWithoutSelectionDeletesNothing() {
    // Delete removes the selection only: with the cursor inside the text and nothing selected,
    // every kind of text control keeps its text.
    QFETCH(QString, control);

    pWindow = std::make_unique<ClosingWindow>();
    pWindow->setMenuBar(MenuBar1::Shared());
    auto* bar = qobject_cast<MenuBar1*>(pWindow->menuBar());
    const QString initial = QStringLiteral("Hello world");
    QWidget* edit = nullptr;
    std::function<QString()> textOf;
    if (control == QLatin1String("QLineEdit")) {
        auto* line = new QLineEdit(initial);
        line->setCursorPosition(6);
        textOf = [line] { return line->text(); };
        edit = line;
    } else if (control == QLatin1String("QTextEdit")) {
        auto* area = new QTextEdit;
        area->setPlainText(initial);
        QTextCursor cursor = area->textCursor();
        cursor.setPosition(6);
        area->setTextCursor(cursor);
        textOf = [area] { return area->toPlainText(); };
        edit = area;
    } else {
        auto* area = new QPlainTextEdit(initial);
        QTextCursor cursor = area->textCursor();
        cursor.setPosition(6);
        area->setTextCursor(cursor);
        textOf = [area] { return area->toPlainText(); };
        edit = area;
    }
    pWindow->setCentralWidget(edit);
    pWindow->show();
    QVERIFY(QTest::qWaitForWindowActive(pWindow.get()));
    edit->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), edit);

    bar->Item(QStringLiteral("EditClear"))->trigger();
    QCOMPARE(textOf(), initial);
}

void tst_MenuBar1::editCommandsWithoutTextControlDoNothing() {
    pWindow = std::make_unique<ClosingWindow>();
    pWindow->setMenuBar(MenuBar1::Shared());
    auto* bar = qobject_cast<MenuBar1*>(pWindow->menuBar());
    pWindow->show();
    QVERIFY(QTest::qWaitForWindowActive(pWindow.get()));
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    for (const char* name :
         {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"})
        bar->Item(QLatin1String(name))->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));
    QCOMPARE(pWindow->closeRequests, 0);
}

void tst_MenuBar1::quitClosesTheWindows_data() {
    QTest::addColumn<bool>("refuse");
    QTest::newRow("the main window closes") << false;
    QTest::newRow("a window that refuses stays open") << true;
}

void tst_MenuBar1::quitClosesTheWindows() {
    QFETCH(bool, refuse);

    pWindow = std::make_unique<ClosingWindow>();
    pWindow->refuse = refuse;
    pWindow->setMenuBar(MenuBar1::Shared());
    pWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(pWindow.get()));

    qobject_cast<MenuBar1*>(pWindow->menuBar())->Item(QStringLiteral("FileQuit"))->trigger();
    QCOMPARE(pWindow->closeRequests, 1);
    QCOMPARE(pWindow->isVisible(), refuse);
}

void tst_MenuBar1::quitShortcut() {
    pWindow = std::make_unique<ClosingWindow>();
    pWindow->setMenuBar(MenuBar1::Shared());
    auto* bar = qobject_cast<MenuBar1*>(pWindow->menuBar());
    pWindow->setCentralWidget(new QLineEdit);
    pWindow->show();
    QVERIFY(QTest::qWaitForWindowActive(pWindow.get()));

    QSignalSpy quit(bar->Item(QStringLiteral("FileQuit")), &QAction::triggered);
    QVERIFY(quit.isValid());
    QTest::keyClick(pWindow.get(), Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(quit.count(), 1);
    QCOMPARE(pWindow->closeRequests, 1);
    QVERIFY(!pWindow->isVisible());
}

void tst_MenuBar1::homeAutomationItemFollowsPreferences() {
    MenuBar1 bar;
    QAction* item = bar.AddHomeAutomationItem();
    QCOMPARE(bar.AddHomeAutomationItem(), item); // once only
    QCOMPARE(item->objectName(), QStringLiteral("EditHomeAutomation"));
    QCOMPARE(item->text(), QStringLiteral("Home Automation…"));
    const QList<QAction*> actions = bar.Menu(QStringLiteral("EditMenu"))->actions();
    QCOMPARE(actions.size(), 13);
    QCOMPARE(actions.indexOf(item), actions.indexOf(bar.Item("EditPreferences")) + 1);
    QSignalSpy triggered(item, &QAction::triggered);
    item->trigger();
    QCOMPARE(triggered.size(), 1);
}

QTEST_MAIN(tst_MenuBar1)
#include "tst_MenuBar1.moc"
