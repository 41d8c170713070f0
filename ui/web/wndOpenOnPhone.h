// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDialog>
#include <QImage>
#include <QStringList>

class QComboBox;
class QLabel;

// View > Open on phone…: the address of the station's page, and a QR code a phone's camera
// opens it from. Several addresses (one per network) are offered in a list; when the page is
// not served, the dialog says why and how to turn it on.
class wndOpenOnPhone : public QDialog {
    Q_OBJECT
public:
    // `addresses`: best first; empty when the page is not served, `why` then says so.
    wndOpenOnPhone(const QStringList& addresses, bool tokenNeeded, const QString& why,
                   QWidget* parent = nullptr);

    QString Address() const;
    // The QR code of `text`, `scale` pixels a module with a quiet zone of four modules; a null
    // image when it cannot be made.
    static QImage QrCode(const QString& text, int scale = 6);

    QLabel* lblAddress = nullptr;
    QLabel* lblCode = nullptr;
    QComboBox* popAddresses = nullptr;
    // Says that anyone on the network can read the page; only when that is so.
    QLabel* lblExposure = nullptr;

signals:
    // "Station name…": the user wants to set the name the page is titled with.
    void stationNameWanted();

private:
    void ShowAddress(const QString& address);
};
