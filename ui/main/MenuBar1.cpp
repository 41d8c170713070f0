// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/MenuBar1.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

#include <type_traits>

namespace {

enum class EditCommand { Undo, Cut, Copy, Paste, Delete, SelectAll };

// Runs a standard editing command on the text control that has the focus, if any. Read-only
// controls allow only copying and selecting.
template <class T> bool EditText(T* edit, EditCommand command) {
    if (!edit)
        return false;
    const bool editable = !edit->isReadOnly();
    switch (command) {
    case EditCommand::Undo:
        if (editable)
            edit->undo();
        break;
    case EditCommand::Cut:
        if (editable)
            edit->cut();
        break;
    case EditCommand::Copy:
        edit->copy();
        break;
    case EditCommand::Paste:
        if (editable)
            edit->paste();
        break;
    case EditCommand::Delete:
        if (editable) {
            // The selection only, as the standard Clear command does; without a selection
            // nothing is deleted.
            if constexpr (std::is_same_v<T, QLineEdit>) {
                if (edit->hasSelectedText())
                    edit->del();
            } else {
                QTextCursor cursor = edit->textCursor();
                cursor.removeSelectedText();
                edit->setTextCursor(cursor);
            }
        }
        break;
    case EditCommand::SelectAll:
        edit->selectAll();
        break;
    }
    return true;
}

void EditFocused(EditCommand command) {
    QWidget* focus = QApplication::focusWidget();
    if (EditText(qobject_cast<QLineEdit*>(focus), command))
        return;
    if (EditText(qobject_cast<QTextEdit*>(focus), command))
        return;
    EditText(qobject_cast<QPlainTextEdit*>(focus), command);
}

} // namespace

MenuBar1* MenuBar1::Shared() {
    static QPointer<MenuBar1> shared;
    if (!shared)
        shared = new MenuBar1;
    return shared;
}

MenuBar1::MenuBar1(QWidget* parent) : QMenuBar(parent) {
    setObjectName(QStringLiteral("MenuBar1"));
    Untitled0();
    Untitled1();
    Untitled2();
}

QAction* MenuBar1::AddHomeAutomationItem() {
    return AddEditItem(QStringLiteral("EditHomeAutomation"), QStringLiteral("Home Automation…"),
                       {QStringLiteral("EditPreferences")});
}

QAction* MenuBar1::AddNetworksItem() {
    return AddEditItem(QStringLiteral("EditNetworks"), QStringLiteral("Networks…"),
                       {QStringLiteral("EditHomeAutomation"), QStringLiteral("EditPreferences")});
}

QAction* MenuBar1::AddAlertsItem() {
    return AddEditItem(QStringLiteral("EditAlerts"), QStringLiteral("Alerts…"),
                       {QStringLiteral("EditNetworks"), QStringLiteral("EditHomeAutomation")});
}

QAction* MenuBar1::AddEditItem(const QString& name, const QString& text, const QStringList& after) {
    if (QAction* existing = Item(name))
        return existing;
    QMenu* edit = Menu(QStringLiteral("EditMenu"));
    // After the first of `after` that is there; at the end when none is.
    QAction* before = nullptr;
    for (const QString& candidate : after)
        if ((before = Item(candidate)))
            break;
    auto* item = new QAction(text, edit);
    item->setObjectName(name);
    item->setMenuRole(QAction::NoRole);
    const QList<QAction*> actions = edit->actions();
    const qsizetype at = actions.indexOf(before);
    edit->insertAction(at >= 0 && at + 1 < actions.size() ? actions[at + 1] : nullptr, item);
    return item;
}

QAction* MenuBar1::Item(const QString& name) const {
    return findChild<QAction*>(name);
}

QMenu* MenuBar1::Menu(const QString& name) const {
    return findChild<QMenu*>(name);
}

void MenuBar1::AddMenu(const QString& name, const QString& caption) {
    auto* menu = new QMenu(caption, this);
    menu->setObjectName(name);
    addMenu(menu);
}

QAction* MenuBar1::AddItem(const QString& menuName, const QString& name, const QString& caption,
                           const QKeySequence& shortcut, QAction::MenuRole kind) {
    QMenu* menu = Menu(menuName);
    auto* item = new QAction(menu);
    item->setObjectName(name);
    if (caption == QLatin1String("-")) {
        item->setSeparator(true);
    } else {
        item->setText(caption);
        item->setShortcut(shortcut);
    }
    // The item's kind: the quit, preferences and application-menu items carry their role, which
    // only a desktop with an application menu acts on; every other item has none, so no
    // desktop moves it because of what its caption looks like. Here every item stays in the
    // menu it was added to.
    item->setMenuRole(kind);
    menu->addAction(item);
    return item;
}

void MenuBar1::Untitled0() {
    const QString file = QStringLiteral("FileMenu");
    AddMenu(file, QStringLiteral("&File"));
    QAction* quit = AddItem(file, QStringLiteral("FileQuit"), QStringLiteral("&Quit"),
                            QKeySequence(Qt::CTRL | Qt::Key_Q), QAction::QuitRole);
    // Quitting closes the windows, so the main window's close handlers run the shutdown; a
    // window that refuses to close stops the quit.
    connect(quit, &QAction::triggered, qApp, &QApplication::closeAllWindows);
}

void MenuBar1::Untitled1() {
    const QString edit = QStringLiteral("EditMenu");
    AddMenu(edit, QStringLiteral("&Edit"));
    struct Entry {
        const char* name;
        const char* caption;
        int key;
        int command; // EditCommand, or -1 for none
    };
    const Entry entries[] = {
        {"EditUndo", "&Undo", Qt::Key_Z, int(EditCommand::Undo)},
        {"UntitledMenu1", "-", 0, -1},
        {"EditCut", "Cu&t", Qt::Key_X, int(EditCommand::Cut)},
        {"EditCopy", "&Copy", Qt::Key_C, int(EditCommand::Copy)},
        {"EditPaste", "&Paste", Qt::Key_V, int(EditCommand::Paste)},
        {"EditClear", "&Delete", 0, int(EditCommand::Delete)},
        {"UntitledMenu0", "-", 0, -1},
        {"EditSelectAll", "Select &All", Qt::Key_A, int(EditCommand::SelectAll)},
        {"UntitledSeparator0", "-", 0, -1},
        {"EditAlarmTest", "Alarm Test", 0, -1},
        {"UntitledSeparator1", "-", 0, -1},
        {"EditPreferences", "Preferences...", 0, -1},
    };
    for (const Entry& entry : entries) {
        const QKeySequence shortcut =
            entry.key ? QKeySequence(Qt::CTRL | Qt::Key(entry.key)) : QKeySequence();
        const QString name = QString::fromLatin1(entry.name);
        QAction* item = AddItem(edit, name, QString::fromLatin1(entry.caption), shortcut,
                                name == QLatin1String("EditPreferences") ? QAction::PreferencesRole
                                                                         : QAction::NoRole);
        if (entry.command >= 0) {
            const auto command = EditCommand(entry.command);
            connect(item, &QAction::triggered, this, [command] { EditFocused(command); });
        }
    }
}

void MenuBar1::Untitled2() {
    const QString help = QStringLiteral("HelpMenu");
    AddMenu(help, QStringLiteral("Help"));
    // Application-menu items, in their order.
    const auto appMenu = QAction::ApplicationSpecificRole;
    AddItem(help, QStringLiteral("AppleAboutVentaro"), QStringLiteral("About Ventaro"), {},
            appMenu);
    AddItem(help, QStringLiteral("AppleCheckforUpdates"), QStringLiteral("Check for Updates..."),
            {}, appMenu);
    AddItem(help, QStringLiteral("UntitledSeparator2"), QStringLiteral("-"), {}, appMenu);
    AddItem(help, QStringLiteral("HelpVentaroontheWeb"), QStringLiteral("Ventaro on the Web"));
    AddItem(help, QStringLiteral("HelpDocumentation"), QStringLiteral("Documentation"));
}

void MenuBar1::AddViewMenu() {
    const QString view = QStringLiteral("ViewMenu");
    if (Menu(view))
        return;
    auto* menu = new QMenu(QStringLiteral("&View"), this);
    menu->setObjectName(view);
    QMenu* help = Menu(QStringLiteral("HelpMenu"));
    insertMenu(help ? help->menuAction() : nullptr, menu);
    AddItem(view, QStringLiteral("ViewHistory"), QStringLiteral("&History"),
            QKeySequence(Qt::CTRL | Qt::Key_H));
    AddItem(view, QStringLiteral("ViewOpenOnPhone"), QStringLiteral("Open on phone…"));
    // A club's stations side by side ("StationsList:").
    AddItem(view, QStringLiteral("ViewStations"), QStringLiteral("Stations…"));
    AddItem(view, QStringLiteral("ViewRunways"), QStringLiteral("&Runways"));
    AddItem(view, QStringLiteral("ViewGoNoGo"), QStringLiteral("Go / no-go…"));
    AddItem(view, QStringLiteral("ViewSeparator1"), QStringLiteral("-"));
    // Closing the window then only hides it: the station, its outputs and alerts go on.
    AddItem(view, QStringLiteral("ViewKeepInTray"), QStringLiteral("Keep running in the tray"))
        ->setCheckable(true);
}
