// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the desktop icon (256 x 256, transparent corners) from the compass artwork: the dial face
// cut out by its mask, with the arrow pointing north-east and its soft shadow.
//
//     ventaro-make-icon <resources-folder> <icon.png>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

// `picture` with `mask`'s grey level as its alpha.
QImage Masked(const QString& folder, const QString& picture, const QString& mask) {
    QImage image =
        QImage(folder + QLatin1Char('/') + picture).convertToFormat(QImage::Format_ARGB32);
    const QImage alpha =
        QImage(folder + QLatin1Char('/') + mask).convertToFormat(QImage::Format_Grayscale8);
    if (image.isNull() || alpha.size() != image.size())
        return {};
    image.setAlphaChannel(alpha);
    return image;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <resources-folder> <icon.png>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QImage face =
        Masked(folder, QStringLiteral("circle.png"), QStringLiteral("circlemask.png"));
    const QImage arrow = Masked(folder, QStringLiteral("arrw.png"), QStringLiteral("arrwmask.png"));
    const QImage shadow =
        Masked(folder, QStringLiteral("arrshad.png"), QStringLiteral("arrshadmask.png"));
    if (face.isNull() || arrow.isNull() || shadow.isNull()) {
        std::fprintf(stderr, "the compass artwork in %s is missing or damaged\n", argv[1]);
        return 1;
    }
    const int size = 256;
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage((size - face.width()) / 2, (size - face.height()) / 2, face);
    const auto drawTurned = [&](const QImage& image, double dx, double dy) {
        painter.save();
        painter.translate(size / 2.0 + dx, size / 2.0 + dy);
        painter.rotate(45);
        painter.drawImage(QPointF(-image.width() / 2.0, -image.height() / 2.0), image);
        painter.restore();
    };
    drawTurned(shadow, 3, 3);
    drawTurned(arrow, 0, 0);
    painter.end();
    if (!icon.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "cannot save %s\n", argv[2]);
        return 1;
    }
    return 0;
}
