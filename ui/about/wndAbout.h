// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDialog>
#include <QImage>

class QLabel;
class QPushButton;

// The About window: the vendor's logo, the product name and credit, the application's and the
// board's versions, the support and web-site links, the licence, and Close. One instance at a time,
// a sheet on the main window; it deletes itself when closed, so the next opening shows fresh
// versions.
// Its name is described (CONTRIBUTING.md lists it); do not rename.
class wndAbout : public QDialog {
    Q_OBJECT
public:
    // --- Described names: spelled as documented (CONTRIBUTING.md lists them); do not rename.
    // The logo from the resources folder, loaded once and kept; a null image while the file
    // cannot be read, in which case the next call tries again.
    static QImage MorvathLogopng();

    // Handlers, public so tests can call them directly.
    bool Canvas1_MouseDown();
    bool StaticText4_MouseDown();
    bool StaticText5_MouseDown();
    void PushButton1_Action();

    // --- The program's own.
    // Shows the open About window, or creates one for `mainWindow` with the firmware version of
    // the board (empty before the first valid line or without a receiver).
    static void Open(QWidget* mainWindow, const QString& firmwareVersion);
    // The open About window, or nullptr.
    static wndAbout* Current();

    // The licence line under the web-site link.
    static QString LicenceText();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // --- Described names: spelled as documented (CONTRIBUTING.md lists them); do not rename.
    void StaticText2_Open(const QString& firmwareVersion);

    QLabel* Canvas1 = nullptr;
    QLabel* StaticText2 = nullptr;
    QLabel* StaticText4 = nullptr;
    QLabel* StaticText5 = nullptr;
    QPushButton* PushButton1 = nullptr;

    // --- The program's own.
    wndAbout(QWidget* parent, const QString& firmwareVersion);
};
