// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/Compass.h"

#include "platform/Platform.h"

#include <QDir>
#include <QHash>
#include <QPainter>

#include <algorithm>

namespace {

// Loads `fileName` from the resources folder once and keeps it. Pictures are cached by full
// path, so a different resources folder (another installation, a test) is read afresh; a
// failed read is not cached, so the next request tries again.
QImage LoadArtwork(const QString& fileName) {
    static QHash<QString, QImage> cache;
    const QString path = QDir(platform::folders().Resources()).filePath(fileName);
    const auto found = cache.constFind(path);
    if (found != cache.constEnd())
        return *found;
    // Named as PNG, so the reader does not load every image plug-in to guess the format.
    QImage image(path, "PNG");
    if (image.isNull())
        return {};
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    cache.insert(path, image);
    return image;
}

// A picture of `size` showing `picture` drawn unscaled at (0, 0), with `mask` as its alpha.
// Without a mask the picture shows in full; without a picture the result is null.
QImage Masked(const QImage& picture, const QImage& mask, const QSize& size) {
    if (picture.isNull())
        return {};
    QImage result(size, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, picture);
    if (!mask.isNull()) {
        // The mask's grey level becomes the coverage; beyond the mask nothing shows.
        const QImage grey = mask.convertToFormat(QImage::Format_Grayscale8);
        QImage alpha(size, QImage::Format_Alpha8);
        alpha.fill(0);
        const int rows = qMin(size.height(), grey.height());
        const int columns = qMin(size.width(), grey.width());
        for (int y = 0; y < rows; ++y)
            std::copy_n(grey.constScanLine(y), columns, alpha.scanLine(y));
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.drawImage(0, 0, alpha);
    }
    painter.end();
    return result;
}

} // namespace

QImage Compass::circle() {
    return LoadArtwork(QStringLiteral("circle.png"));
}
QImage Compass::circlemask() {
    return LoadArtwork(QStringLiteral("circlemask.png"));
}
QImage Compass::arrw() {
    return LoadArtwork(QStringLiteral("arrw.png"));
}
QImage Compass::arrwmask() {
    return LoadArtwork(QStringLiteral("arrwmask.png"));
}
QImage Compass::arrshad() {
    return LoadArtwork(QStringLiteral("arrshad.png"));
}
QImage Compass::arrshadmask() {
    return LoadArtwork(QStringLiteral("arrshadmask.png"));
}

Compass::Compass(QWidget* parent) : QWidget(parent) {
    Constructor();
}

void Compass::Constructor() {
    setFixedSize(Size, Size);
    setFocusPolicy(Qt::NoFocus);
    const QSize arrowSize(ArrowWidth, ArrowHeight);
    pShadow = Masked(arrshad(), arrshadmask(), arrowSize);
    pArrow = Masked(arrw(), arrwmask(), arrowSize);
    pBuffer = QImage(Size, Size, QImage::Format_ARGB32_Premultiplied);
    pBuffer.fill(Qt::transparent);
}

const QImage& Compass::Face() {
    if (!pFaceComplete) {
        const QImage face = circle();
        const QImage mask = circlemask();
        pFace = Masked(face, mask, QSize(Size, Size));
        pFaceComplete = !face.isNull() && !mask.isNull();
    }
    return pFace;
}

void Compass::rotatearrow(double degrees) {
    // Artwork that was missing when the dial was made may have arrived since.
    if (pArrow.isNull() || pShadow.isNull()) {
        const QSize arrowSize(ArrowWidth, ArrowHeight);
        if (pShadow.isNull())
            pShadow = Masked(arrshad(), arrshadmask(), arrowSize);
        if (pArrow.isNull())
            pArrow = Masked(arrw(), arrwmask(), arrowSize);
    }

    // Text is measured and drawn at the screen's resolution, as in the rest of the window.
    const int dpmX = qRound(logicalDpiX() / 0.0254);
    const int dpmY = qRound(logicalDpiY() / 0.0254);
    const bool sameResolution = pBuffer.dotsPerMeterX() == dpmX && pBuffer.dotsPerMeterY() == dpmY;
    if (!sameResolution) {
        pBuffer.setDotsPerMeterX(dpmX);
        pBuffer.setDotsPerMeterY(dpmY);
    }

    const QImage& face = Face();
    const bool complete = pFaceComplete && !pArrow.isNull() && !pShadow.isNull();
    if (complete && pDrawnComplete && sameResolution && degrees == pDrawnDegrees)
        return; // pBuffer already holds this frame
    pDrawnDegrees = degrees;
    pDrawnComplete = complete;

    QPainter painter(&pBuffer);
    // The face covers the whole previous frame; without a face the frame starts empty.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (face.isNull())
        pBuffer.fill(Qt::transparent);
    else
        painter.drawImage(0, 0, face);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    // Shadow then arrow, each turned clockwise about its own centre; the arrow is centred on
    // the dial, the shadow a few pixels right of and below it.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int centre = int(width() / 2.0);
    const QPointF half(ArrowWidth / 2.0, ArrowHeight / 2.0);
    auto drawTurned = [&](const QImage& picture, double offset) {
        if (picture.isNull())
            return;
        painter.save();
        painter.translate(centre + offset, centre + offset);
        painter.rotate(degrees);
        painter.drawImage(-half, picture);
        painter.restore();
    };
    drawTurned(pShadow, ShadowOffset);
    drawTurned(pArrow, 0);

    // The direction as a large light number, centred a little right of the centre line, with a
    // thin dark outline so it stays readable where it lies over the arrow's light tail.
    // (The outline is the text drawn dark one pixel off in four directions: glyphs come from
    // the font cache, far cheaper per frame than stroking the outline's path.)
    QFont font;
    font.setBold(true);
    font.setPixelSize(36);
    painter.setFont(font);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QString text = QString::number(degrees);
    const int w = int(painter.fontMetrics().horizontalAdvance(text));
    const QPoint at(int((Size - w) / 2.0 + TextShift), TextBaseline);
    painter.setPen(QColor(40, 40, 40));
    for (const QPoint& off : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)})
        painter.drawText(at + off, text);
    painter.setPen(QColor(225, 225, 225));
    painter.drawText(at, text);
    painter.end();

    // One copy to the screen.
    update();
}

void Compass::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, pBuffer);
}
