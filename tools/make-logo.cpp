// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the vendor logo shown in the About window: a compass ring with a cup anemometer and a
// wind vane, beside the name "MORVATH" and "INSTRUMENTS". 507 x 224 pixels, PNG.
//
//   ventaro-make-logo <output.png>
//
// The PNG is committed in resources/; run this again only to change the artwork.
#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <cstdio>

namespace {

const QColor kNavy(18, 58, 107);
const QColor kTeal(30, 144, 176);
const QColor kSky(226, 240, 250);

QFont Font(int pixelSize, int weight, qreal spacing = 0) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void DrawBackground(QPainter& p, const QRectF& area) {
    QLinearGradient sky(area.topLeft(), area.bottomLeft());
    sky.setColorAt(0, Qt::white);
    sky.setColorAt(1, kSky);
    QPainterPath frame;
    frame.addRoundedRect(area.adjusted(1, 1, -1, -1), 18, 18);
    p.fillPath(frame, sky);
    p.setPen(QPen(kNavy, 2));
    p.drawPath(frame);
}

// The emblem: a compass ring with sixteen ticks, a wind vane arrow and a three-cup rotor.
void DrawEmblem(QPainter& p, const QPointF& c, qreal r) {
    QRadialGradient glow(c, r);
    glow.setColorAt(0, Qt::white);
    glow.setColorAt(1, QColor(200, 226, 244));
    p.setPen(QPen(kNavy, 4));
    p.setBrush(glow);
    p.drawEllipse(c, r, r);

    for (int i = 0; i < 16; ++i) {
        const qreal a = qDegreesToRadians(i * 22.5);
        const qreal inner = (i % 4 == 0) ? r - 16 : r - 9;
        p.setPen(QPen(kNavy, i % 4 == 0 ? 3 : 1.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(c.x() + inner * qSin(a), c.y() - inner * qCos(a)),
                   QPointF(c.x() + (r - 3) * qSin(a), c.y() - (r - 3) * qCos(a)));
    }

    p.setPen(kNavy);
    p.setFont(Font(15, QFont::Bold));
    p.drawText(QRectF(c.x() - 10, c.y() - r + 16, 20, 18), Qt::AlignCenter, QStringLiteral("N"));

    // Wind vane: an arrow from south-west to north-east.
    p.save();
    p.translate(c);
    p.rotate(45);
    QPainterPath vane;
    vane.moveTo(0, -r + 26);
    vane.lineTo(9, -r + 46);
    vane.lineTo(3, -r + 44);
    vane.lineTo(3, r - 40);
    vane.lineTo(14, r - 26);
    vane.lineTo(-14, r - 26);
    vane.lineTo(-3, r - 40);
    vane.lineTo(-3, -r + 44);
    vane.lineTo(-9, -r + 46);
    vane.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kTeal);
    p.drawPath(vane);
    p.restore();

    // Cup rotor: three arms, each ending in a half-round cup open to the same turning sense.
    p.setPen(QPen(kNavy, 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(kNavy);
    for (int i = 0; i < 3; ++i) {
        const qreal degrees = i * 120.0 - 75;
        const qreal a = qDegreesToRadians(degrees);
        const QPointF tip(c.x() + 36 * qCos(a), c.y() + 36 * qSin(a));
        p.drawLine(c, tip);
        p.save();
        p.translate(tip);
        p.rotate(degrees);
        p.drawPie(QRectF(-9, -9, 18, 18), 0, 180 * 16);
        p.restore();
    }
    p.setBrush(Qt::white);
    p.drawEllipse(c, 6, 6);
}

void DrawName(QPainter& p, const QRectF& area) {
    // The largest name size that fits the area's width.
    int size = 60;
    while (size > 20 &&
           QFontMetricsF(Font(size, QFont::Black, 2)).horizontalAdvance(QStringLiteral("MORVATH")) >
               area.width())
        --size;
    p.setPen(kNavy);
    p.setFont(Font(size, QFont::Black, 2));
    p.drawText(QRectF(area.left(), area.top(), area.width(), 76), Qt::AlignLeft | Qt::AlignBottom,
               QStringLiteral("MORVATH"));

    p.setPen(QPen(kTeal, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(area.left() + 2, area.top() + 88),
               QPointF(area.right() - 10, area.top() + 88));

    p.setPen(kTeal);
    p.setFont(Font(22, QFont::DemiBold, 7));
    p.drawText(QRectF(area.left(), area.top() + 96, area.width(), 32), Qt::AlignLeft,
               QStringLiteral("INSTRUMENTS"));

    p.setPen(QColor(90, 110, 130));
    p.setFont(Font(14, QFont::Normal, 1));
    p.drawText(QRectF(area.left(), area.top() + 134, area.width(), 22), Qt::AlignLeft,
               QStringLiteral("wind  \u00b7  weather  \u00b7  measurement"));
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: ventaro-make-logo <output.png>\n");
        return 2;
    }

    QImage image(507, 224, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        DrawBackground(p, image.rect());
        DrawEmblem(p, QPointF(112, 112), 88);
        DrawName(p, QRectF(222, 30, 270, 170));
    }
    if (!image.save(args.at(1), "PNG")) {
        std::fprintf(stderr, "ventaro-make-logo: cannot write %s\n", qPrintable(args.at(1)));
        return 1;
    }
    return 0;
}
