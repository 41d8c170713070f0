// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/web/wndOpenOnPhone.h"

#include "web/WebAddresses.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHostAddress>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <qrencode.h>

#include <algorithm>
#include <memory>

wndOpenOnPhone::wndOpenOnPhone(const QStringList& addresses, bool tokenNeeded, const QString& why,
                               QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Open on Phone"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    if (addresses.isEmpty()) {
        intro->setText(why.isEmpty() ? QStringLiteral("The web page is off. Turn it on with "
                                                      "\"WebEnabled: True\" in the preferences "
                                                      "file, then start Ventaro again.")
                                     : QStringLiteral("The web page is not served: %1").arg(why));
    } else {
        intro->setText(QStringLiteral("Open this address on a phone or tablet on the same "
                                      "network, or point its camera at the code:"));
        if (addresses.size() > 1) {
            popAddresses = new QComboBox(this);
            popAddresses->addItems(addresses);
            connect(popAddresses, &QComboBox::currentTextChanged, this,
                    &wndOpenOnPhone::ShowAddress);
            layout->addWidget(popAddresses);
        }
        lblAddress = new QLabel(this);
        lblAddress->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Larger than the rest; the program's fonts are pixel-sized, so scale whichever size the
        // font has (a pixel-sized font has no point size to scale).
        QFont big = lblAddress->font();
        if (big.pixelSize() > 0)
            big.setPixelSize(qRound(big.pixelSize() * 1.3));
        else
            big.setPointSizeF(big.pointSizeF() * 1.3);
        big.setBold(true);
        lblAddress->setFont(big);
        lblAddress->setAlignment(Qt::AlignCenter);
        layout->addWidget(lblAddress);
        lblCode = new QLabel(this);
        lblCode->setAlignment(Qt::AlignCenter);
        layout->addWidget(lblCode);
        if (tokenNeeded) {
            auto* token =
                new QLabel(QStringLiteral("The page asks for the token set in \"WebToken:\": add "
                                          "?token=… to the address on the phone."),
                           this);
            token->setWordWrap(true);
            layout->addWidget(token);
        } else if (std::any_of(addresses.cbegin(), addresses.cend(), [](const QString& address) {
                       const QString host = QUrl(address).host();
                       return host != QLatin1String("localhost") &&
                              !QHostAddress(host).isLoopback();
                   })) {
            // Served beyond this computer with no token: say who can read it.
            lblExposure = new QLabel(web::OpenToEveryoneText(), this);
            lblExposure->setWordWrap(true);
            layout->addWidget(lblExposure);
        }
        ShowAddress(addresses.first());
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The page is titled with the station's name, set on the Networks window's Station page.
    QPushButton* name =
        buttons->addButton(QStringLiteral("Station name…"), QDialogButtonBox::ActionRole);
    name->setObjectName(QStringLiteral("pshStationName"));
    connect(name, &QPushButton::clicked, this, [this] {
        emit stationNameWanted();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString wndOpenOnPhone::Address() const {
    return lblAddress ? lblAddress->text() : QString();
}

void wndOpenOnPhone::ShowAddress(const QString& address) {
    lblAddress->setText(address);
    const QImage code = QrCode(address);
    lblCode->setPixmap(code.isNull() ? QPixmap() : QPixmap::fromImage(code));
}

QImage wndOpenOnPhone::QrCode(const QString& text, int scale) {
    const QByteArray bytes = text.toUtf8();
    std::unique_ptr<QRcode, void (*)(QRcode*)> code(
        QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M), QRcode_free);
    if (!code || scale < 1)
        return {};
    const int quiet = 4;
    const int size = (code->width + 2 * quiet) * scale;
    QImage image(size, size, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                for (int dy = 0; dy < scale; ++dy) {
                    uchar* line = image.scanLine((y + quiet) * scale + dy);
                    std::fill_n(line + (x + quiet) * scale, scale, uchar(0));
                }
    return image;
}
