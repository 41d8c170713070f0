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
class wndAbout : public QDialog { // Described name.
    Q_OBJECT
public:
    // Shows the open About window, or creates one for `mainWindow` with the firmware version of
    // the board (empty before the first valid line or without a receiver).
    static void Open(QWidget* mainWindow, const QString& firmwareVersion);
    // The open About window, or nullptr.
    static wndAbout* Current();

    // The logo from the resources folder, loaded once and kept; a null image while the file
    // cannot be read, in which case the next call tries again.
    static QImage MorvathLogopng(); // Described name.

    // The licence line under the web-site link.
    static QString LicenceText();

    // Handlers, public so tests can call them directly.
    bool Canvas1_MouseDown();     // Described name.
    bool StaticText4_MouseDown(); // Described name.
    bool StaticText5_MouseDown(); // Described name.
    void PushButton1_Action();    // Described name.

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    wndAbout(QWidget* parent, const QString& firmwareVersion);
    void StaticText2_Open(const QString& firmwareVersion); // Described name.

    QLabel* Canvas1 = nullptr;          // Described name.
    QLabel* StaticText2 = nullptr;      // Described name.
    QLabel* StaticText4 = nullptr;      // Described name.
    QLabel* StaticText5 = nullptr;      // Described name.
    QPushButton* PushButton1 = nullptr; // Described name.
};
