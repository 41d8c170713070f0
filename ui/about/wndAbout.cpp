// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/about/wndAbout.h"

#include "platform/ControlText.h"
#include "platform/Platform.h"
#include "platform/Vendor.h"
#include "platform/Version.h"

#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

namespace {

QPointer<wndAbout>& Instance() {
    static QPointer<wndAbout> instance;
    return instance;
}

// Labels of this window hang from the top of their place; sizes are pixel sizes (0: the
// window's own).
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, const QRect& rect,
                  int textSize, Qt::Alignment align = Qt::AlignLeft) {
    return controls::MakeLabel(parent, name, text, rect, align | Qt::AlignTop, textSize);
}

// Pure blue and underlined, with a hand cursor: the look of a link.
void MakeLink(QLabel* label) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    label->setPalette(palette);
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    label->setCursor(Qt::PointingHandCursor);
}

} // namespace

void wndAbout::Open(QWidget* mainWindow, const QString& firmwareVersion) {
    QPointer<wndAbout>& instance = Instance();
    if (!instance)
        instance = new wndAbout(mainWindow, firmwareVersion);
    instance->open();
    instance->raise();
}

wndAbout* wndAbout::Current() {
    return Instance();
}

QString wndAbout::LicenceText() {
    return QStringLiteral("Free software under the GNU General Public License, version 3 or "
                          "later (GPL-3.0-or-later), with no warranty.");
}

QImage wndAbout::MorvathLogopng() {
    // A QImage, not a QPixmap, so that keeping it until exit needs no window system.
    static QImage logo;
    if (logo.isNull())
        logo.load(
            QDir(platform::folders().Resources()).filePath(QStringLiteral("MorvathLogopng.png")));
    return logo;
}

wndAbout::wndAbout(QWidget* parent, const QString& firmwareVersion) : QDialog(parent) {
    setObjectName(QStringLiteral("wndAbout"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About Ventaro"));
    setFixedSize(547, 378);
    setSizeGripEnabled(false);

    Canvas1 = MakeLabel(this, QStringLiteral("Canvas1"), {}, {20, 20, 507, 224}, 0);
    const QImage logo = MorvathLogopng();
    if (!logo.isNull())
        Canvas1->setPixmap(QPixmap::fromImage(logo));
    Canvas1->setCursor(Qt::PointingHandCursor);

    QLabel* credit =
        MakeLabel(this, QStringLiteral("StaticText1"),
                  QStringLiteral("Ventaro\n") + Vendor::AuthorCredit(), {20, 256, 113, 32}, 12);
    // A credit longer than the label's 113 points widens it to the right, into free space,
    // rather than being cut off.
    const int creditWidth = credit->fontMetrics().horizontalAdvance(Vendor::AuthorCredit()) + 4;
    if (creditWidth > credit->width())
        credit->resize(qMin(creditWidth, 317 - 20 - 8), credit->height());
    StaticText2 = MakeLabel(this, QStringLiteral("StaticText2"), {}, {20, 297, 113, 39}, 12);
    StaticText2_Open(firmwareVersion);
    MakeLabel(this, QStringLiteral("StaticText3"), QStringLiteral("Email Support:"),
              {20, 336, 96, 20}, 12, Qt::AlignRight);
    StaticText4 = MakeLabel(this, QStringLiteral("StaticText4"), Vendor::SupportEmail(),
                            {128, 336, 242, 20}, 12);
    MakeLink(StaticText4);
    StaticText5 = MakeLabel(this, QStringLiteral("StaticText5"), Vendor::WebSiteName(),
                            {317, 256, 210, 20}, 0, Qt::AlignRight);
    MakeLink(StaticText5);

    // The licence, in the free space under the web-site link.
    QLabel* licence = MakeLabel(this, QStringLiteral("staLicence"), LicenceText(),
                                {317, 282, 210, 48}, 11, Qt::AlignRight);
    licence->setWordWrap(true);

    PushButton1 = new QPushButton(QStringLiteral("Close"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(447, 335, 80, 20);
    PushButton1->setDefault(true); // Return; Escape closes through reject()
    connect(PushButton1, &QPushButton::clicked, this, &wndAbout::PushButton1_Action);

    for (QLabel* clickable : {Canvas1, StaticText4, StaticText5})
        clickable->installEventFilter(this);
}

void wndAbout::StaticText2_Open(const QString& firmwareVersion) {
    // Set once: the window shows the versions of the moment it was opened.
    StaticText2->setText(QStringLiteral("Version: ") + platform::version::ShortVersion() +
                         QStringLiteral("\nFWversion: ") + firmwareVersion);
}

bool wndAbout::Canvas1_MouseDown() {
    platform::OpenUrlOrSay(Vendor::HomePage(), this);
    return false;
}

bool wndAbout::StaticText4_MouseDown() {
    platform::OpenUrlOrSay(QStringLiteral("mailto:") + Vendor::SupportEmail(), this);
    return false;
}

bool wndAbout::StaticText5_MouseDown() {
    platform::OpenUrlOrSay(Vendor::HomePage(), this);
    return false;
}

void wndAbout::PushButton1_Action() {
    close();
}

bool wndAbout::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == Canvas1) {
            Canvas1_MouseDown();
            return true;
        }
        if (watched == StaticText4) {
            StaticText4_MouseDown();
            return true;
        }
        if (watched == StaticText5) {
            StaticText5_MouseDown();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
