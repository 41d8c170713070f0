// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QAction>
#include <QMenuBar>
#include <QStringList>

class QMenu;

// The application's one menu bar with the menus File, Edit and Help. Every item keeps the menu
// it was added to; the main window binds its handlers to the items by name. The edit items act
// on whichever text control has the focus when they are chosen.
// Its name is described (CONTRIBUTING.md lists it); do not rename.
class MenuBar1 : public QMenuBar {
    Q_OBJECT
public:
    // The shared instance, created on first use. The main window takes it with setMenuBar() and
    // then owns it; should it be deleted, the next call makes a new one.
    static MenuBar1* Shared();

    // The item (separators included) or the menu of that name, or nullptr.
    QAction* Item(const QString& name) const;
    QMenu* Menu(const QString& name) const;

    explicit MenuBar1(QWidget* parent = nullptr);

    // Adds the View menu (before Help) with its History item, once; the main window calls it
    // when it takes the bar, so the bar as built keeps its three menus.
    void AddViewMenu();
    // Adds "Home Automation…" (item "EditHomeAutomation") after "Preferences..." in the Edit
    // menu, once; the window that publishes to MQTT calls it and binds its handler. Returns it.
    QAction* AddHomeAutomationItem();
    // Adds "Networks…" (item "EditNetworks") after "Home Automation…" (or "Preferences...")
    // in the Edit menu, once. Returns it.
    QAction* AddNetworksItem();
    // Adds "Alerts…" (item "EditAlerts") after "Home Automation…" in the Edit menu; once.
    QAction* AddAlertsItem();

private:
    // --- Described names: spelled as documented (CONTRIBUTING.md lists them); do not rename.
    void Untitled0(); // File
    void Untitled1(); // Edit
    void Untitled2(); // Help

    // --- The program's own.
    // Adds item `name` reading `text` to the Edit menu once, after the first of `after` there.
    QAction* AddEditItem(const QString& name, const QString& text, const QStringList& after);
    void AddMenu(const QString& name, const QString& caption);
    // Appends an item; `kind` is the role of a quit, preferences or application-menu item,
    // NoRole for a plain one.
    QAction* AddItem(const QString& menuName, const QString& name, const QString& caption,
                     const QKeySequence& shortcut = {}, QAction::MenuRole kind = QAction::NoRole);
};
