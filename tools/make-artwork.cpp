// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the compass dial's artwork into a folder: the face (252 x 252), the arrow and its shadow
// (30 x 175, pointing up as for 0 degrees), each with a mask. A mask is white where its picture
// shows, black where it does not, with greys at soft edges.
//
//     ventaro-make-artwork <output folder>
//
// The PNGs in resources/ are this program's output; run it again after changing the drawing.
#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <cstdio>

namespace {

constexpr int DialSize = 252;
constexpr int ArrowWidth = 30;
constexpr int ArrowHeight = 175;

QImage Transparent(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The alpha of `art` as a grey mask.
QImage MaskOf(const QImage& art) {
    QImage mask(art.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < art.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(art.constScanLine(y));
        uchar* out = mask.scanLine(y);
        for (int x = 0; x < art.width(); ++x)
            out[x] = uchar(qAlpha(in[x]));
    }
    return mask;
}

// The colours of `art` without alpha (black where nothing was drawn): the picture that the
// mask cuts out. Colours are taken unpremultiplied, so soft edges keep their colour.
QImage PictureOf(const QImage& art) {
    const QImage straight = art.convertToFormat(QImage::Format_ARGB32);
    QImage picture(art.size(), QImage::Format_RGB32);
    for (int y = 0; y < art.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(straight.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < art.width(); ++x)
            out[x] = qAlpha(in[x]) ? qRgb(qRed(in[x]), qGreen(in[x]), qBlue(in[x])) : qRgb(0, 0, 0);
    }
    return picture;
}

// A few passes of a box blur on the alpha channel, for a soft shadow.
QImage BlurAlpha(const QImage& source, int radius, int passes) {
    QImage alpha = MaskOf(source);
    const int w = alpha.width();
    const int h = alpha.height();
    QImage temp(alpha.size(), QImage::Format_Grayscale8);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                int sum = 0;
                int count = 0;
                for (int d = -radius; d <= radius; ++d) {
                    const int xx = x + d;
                    if (xx >= 0 && xx < w) {
                        sum += alpha.constScanLine(y)[xx];
                        ++count;
                    }
                }
                temp.scanLine(y)[x] = uchar(sum / count);
            }
        }
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                int sum = 0;
                int count = 0;
                for (int d = -radius; d <= radius; ++d) {
                    const int yy = y + d;
                    if (yy >= 0 && yy < h) {
                        sum += temp.constScanLine(yy)[x];
                        ++count;
                    }
                }
                alpha.scanLine(y)[x] = uchar(sum / count);
            }
        }
    }
    return alpha;
}

QPointF Polar(double centre, double radius, double degrees) {
    const double a = qDegreesToRadians(degrees);
    return {centre + radius * std::sin(a), centre - radius * std::cos(a)};
}

QImage DrawFace() {
    QImage art = Transparent(DialSize, DialSize);
    QPainter p(&art);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double c = DialSize / 2.0;

    // Bezel: a brushed-metal ring lit from the top left.
    QLinearGradient bezel(0, 0, DialSize, DialSize);
    bezel.setColorAt(0.0, QColor(232, 236, 240));
    bezel.setColorAt(0.45, QColor(150, 158, 168));
    bezel.setColorAt(1.0, QColor(70, 76, 86));
    p.setPen(Qt::NoPen);
    p.setBrush(bezel);
    p.drawEllipse(QPointF(c, c), 125.5, 125.5);
    QLinearGradient inner(DialSize, DialSize, 0, 0);
    inner.setColorAt(0.0, QColor(220, 224, 230));
    inner.setColorAt(1.0, QColor(60, 66, 76));
    p.setBrush(inner);
    p.drawEllipse(QPointF(c, c), 118.5, 118.5);

    // Face: deep blue, lighter towards the middle.
    QRadialGradient face(QPointF(c - 20, c - 26), 130);
    face.setColorAt(0.0, QColor(44, 70, 102));
    face.setColorAt(0.7, QColor(22, 38, 60));
    face.setColorAt(1.0, QColor(12, 22, 36));
    p.setBrush(face);
    p.drawEllipse(QPointF(c, c), 115, 115);

    // A faint inner ring and a compass rose behind everything else.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(120, 150, 185, 90), 1.0));
    p.drawEllipse(QPointF(c, c), 78, 78);
    p.drawEllipse(QPointF(c, c), 40, 40);
    for (int i = 0; i < 8; ++i) {
        const double a = i * 45.0;
        const double length = (i % 2 == 0) ? 74 : 52;
        QPainterPath star;
        star.moveTo(Polar(c, length, a));
        star.lineTo(Polar(c, 9, a + 45));
        star.lineTo(QPointF(c, c));
        star.lineTo(Polar(c, 9, a - 45));
        star.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(130, 165, 205, i % 2 == 0 ? 46 : 28));
        p.drawPath(star);
    }

    // Ticks: every 5 degrees, longer at the sixteen points, longest at the four cardinals.
    for (int t = 0; t < 72; ++t) {
        const double a = t * 5.0;
        const bool point = std::fmod(a, 22.5) == 0.0;
        const bool cardinal = std::fmod(a, 90.0) == 0.0;
        const double outer = 112;
        const double length = cardinal ? 13 : (point ? 9 : 5);
        p.setPen(QPen(cardinal ? QColor(245, 245, 245) : QColor(185, 200, 220),
                      cardinal ? 2.4 : (point ? 1.6 : 1.0), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(Polar(c, outer, a), Polar(c, outer - length, a));
    }
    // The ticks at the half points between the sixteen (every 11.25 degrees) as small dots.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(185, 200, 220));
    for (int i = 0; i < 16; ++i)
        p.drawEllipse(Polar(c, 109, i * 22.5 + 11.25), 1.1, 1.1);

    // The sixteen compass points.
    const char* names[] = {"N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE",
                           "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"};
    for (int i = 0; i < 16; ++i) {
        const double a = i * 22.5;
        QFont font(QStringLiteral("DejaVu Sans"));
        QColor colour;
        double radius;
        if (i % 4 == 0) {
            font.setPixelSize(17);
            font.setBold(true);
            colour = (i == 0) ? QColor(255, 120, 80) : QColor(245, 245, 245);
            radius = 88;
        } else if (i % 2 == 0) {
            font.setPixelSize(11);
            font.setBold(true);
            colour = QColor(200, 215, 232);
            radius = 90;
        } else {
            font.setPixelSize(8);
            colour = QColor(150, 172, 200);
            radius = 91;
        }
        p.setFont(font);
        p.setPen(colour);
        const QPointF at = Polar(c, radius, a);
        const QRectF box(at.x() - 20, at.y() - 10, 40, 20);
        p.drawText(box, Qt::AlignCenter, QString::fromLatin1(names[i]));
    }

    // A soft highlight across the upper half, like glass over the face.
    QLinearGradient glass(0, c - 115, 0, c + 10);
    glass.setColorAt(0.0, QColor(255, 255, 255, 40));
    glass.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glass);
    p.drawEllipse(QRectF(c - 100, c - 112, 200, 120));
    p.end();
    return art;
}

// The arrow pointing up: a head, a slender shaft, feathered tail fins and a hub at its centre.
QImage DrawArrow(bool silhouette) {
    QImage art = Transparent(ArrowWidth, ArrowHeight);
    QPainter p(&art);
    p.setRenderHint(QPainter::Antialiasing);
    const double cx = ArrowWidth / 2.0;
    const double cy = ArrowHeight / 2.0;
    auto fill = [&](const QBrush& brush) { return silhouette ? QBrush(Qt::black) : brush; };

    // Shaft.
    QLinearGradient shaft(cx - 3, 0, cx + 3, 0);
    shaft.setColorAt(0.0, QColor(250, 250, 250));
    shaft.setColorAt(1.0, QColor(150, 156, 166));
    p.setPen(Qt::NoPen);
    p.setBrush(fill(shaft));
    p.drawRoundedRect(QRectF(cx - 2.6, 40, 5.2, 112), 2, 2);

    // Tail fins, two on each side.
    for (int k = 0; k < 2; ++k) {
        const double top = 128 + k * 20;
        QPainterPath fin;
        fin.moveTo(cx, top);
        fin.lineTo(cx - 12, top + 14);
        fin.lineTo(cx - 12, top + 24);
        fin.lineTo(cx, top + 12);
        fin.lineTo(cx + 12, top + 24);
        fin.lineTo(cx + 12, top + 14);
        fin.closeSubpath();
        QLinearGradient g(0, top, 0, top + 24);
        g.setColorAt(0.0, QColor(215, 222, 232));
        g.setColorAt(1.0, QColor(120, 130, 145));
        p.setBrush(fill(g));
        p.drawPath(fin);
    }

    // Head: two halves, lit and shaded, meeting at the ridge.
    QPainterPath left;
    left.moveTo(cx, 1);
    left.lineTo(cx - 13.5, 46);
    left.lineTo(cx, 38);
    left.closeSubpath();
    QPainterPath right;
    right.moveTo(cx, 1);
    right.lineTo(cx + 13.5, 46);
    right.lineTo(cx, 38);
    right.closeSubpath();
    QLinearGradient lit(0, 0, 0, 46);
    lit.setColorAt(0.0, QColor(255, 150, 96));
    lit.setColorAt(1.0, QColor(238, 84, 40));
    QLinearGradient shade(0, 0, 0, 46);
    shade.setColorAt(0.0, QColor(214, 84, 44));
    shade.setColorAt(1.0, QColor(160, 44, 20));
    p.setBrush(fill(lit));
    p.drawPath(left);
    p.setBrush(fill(shade));
    p.drawPath(right);

    // Hub.
    QRadialGradient hub(QPointF(cx - 3, cy - 3), 11);
    hub.setColorAt(0.0, QColor(255, 255, 255));
    hub.setColorAt(0.6, QColor(175, 182, 192));
    hub.setColorAt(1.0, QColor(95, 102, 114));
    p.setBrush(fill(hub));
    p.drawEllipse(QPointF(cx, cy), 9.5, 9.5);
    if (!silhouette) {
        p.setBrush(QColor(40, 44, 52));
        p.drawEllipse(QPointF(cx, cy), 2.6, 2.6);
    }
    p.end();
    return art;
}

bool Save(const QImage& image, const QDir& folder, const char* name) {
    const QString path = folder.filePath(QString::fromLatin1(name));
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }

    const QImage face = DrawFace();
    const QImage arrow = DrawArrow(false);
    // The shadow: the arrow's outline, softened and half transparent.
    QImage shadowAlpha = BlurAlpha(DrawArrow(true), 1, 2);
    for (int y = 0; y < shadowAlpha.height(); ++y) {
        uchar* row = shadowAlpha.scanLine(y);
        for (int x = 0; x < shadowAlpha.width(); ++x)
            row[x] = uchar(row[x] * 0.55);
    }
    QImage shadow(ArrowWidth, ArrowHeight, QImage::Format_RGB32);
    shadow.fill(QColor(4, 8, 14));

    bool ok = Save(PictureOf(face), folder, "circle.png");
    ok = Save(MaskOf(face), folder, "circlemask.png") && ok;
    ok = Save(PictureOf(arrow), folder, "arrw.png") && ok;
    ok = Save(MaskOf(arrow), folder, "arrwmask.png") && ok;
    ok = Save(shadow, folder, "arrshad.png") && ok;
    ok = Save(shadowAlpha, folder, "arrshadmask.png") && ok;
    return ok ? 0 : 1;
}
