// SPDX-License-Identifier: GPL-3.0-or-later
// The compass dial: where the arrow and its shadow point, where the number stands, that each
// frame replaces the last, and that missing artwork leaves only its own part out.
#include "MainWindowRig.h"

#include "ui/main/Compass.h"

#include <QtMath>

namespace {

// The artwork files of each part of the dial.
const QStringList FaceFiles{"circle.png", "circlemask.png"};
const QStringList ArrowFiles{"arrw.png", "arrwmask.png"};
const QStringList ShadowFiles{"arrshad.png", "arrshadmask.png"};

// A resources folder holding only the named artwork files.
struct ArtworkFolder {
    TempFolders folders;
    platform::ScopedFolders scoped{&folders};
    explicit ArtworkFolder(const QStringList& files) {
        const QDir source(QStringLiteral(VENTARO_SOURCE_DIR "/resources"));
        for (const QString& name : files)
            QFile::copy(source.filePath(name), QDir(folders.Resources()).filePath(name));
    }
};

// The arrow's head is the only orange part of the arrow (both its lit and its shaded half).
bool IsArrowHead(QRgb pixel) {
    return qAlpha(pixel) > 200 && qRed(pixel) > 140 && qRed(pixel) - qGreen(pixel) > 60 &&
           qBlue(pixel) < 110;
}

// Centre of mass of the pixels that `select` picks, weighted by `weight`.
template <class Select, class Weight>
QPointF Centroid(const QImage& image, Select select, Weight weight) {
    double sx = 0, sy = 0, total = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (!select(pixel))
                continue;
            const double w = weight(pixel);
            sx += (x + 0.5) * w;
            sy += (y + 0.5) * w;
            total += w;
        }
    }
    return total > 0 ? QPointF(sx / total, sy / total) : QPointF(-1, -1);
}

QImage Frame(Compass& compass, double degrees) {
    compass.rotatearrow(degrees);
    return compass.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Bearing of `point` from the dial's centre, clockwise from up, in 0 ... 360.
double Bearing(const QPointF& point) {
    const double centre = Compass::Size / 2;
    double degrees = qRadiansToDegrees(std::atan2(point.x() - centre, centre - point.y()));
    return degrees < 0 ? degrees + 360 : degrees;
}

double AngleBetween(double a, double b) {
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360 - d);
}

} // namespace

class TestCompass : public QObject {
    Q_OBJECT

private slots:
    void arrowPoints_data();
    void arrowPoints();
    void shadowBelowRight_data();
    void shadowBelowRight();
    void numberPlacement_data();
    void numberPlacement();
    void layersInOrder_data();
    void layersInOrder();
    void frameReplacesTheLast();
    void emptyUntilFirstDirection();
    void missingFaceLeavesFaceOut();
    void loaderRetriesMissingFile();
};

void TestCompass::arrowPoints_data() {
    QTest::addColumn<double>("degrees");
    QTest::newRow("0: as drawn, up") << 0.0;
    QTest::newRow("90: a quarter turn clockwise") << 90.0;
    // (Angles whose head crosses the number, drawn over it, would hide part of the head.)
    QTest::newRow("45") << 45.0;
    QTest::newRow("300") << 300.0;
    QTest::newRow("359: one degree anticlockwise") << 359.0;
}

void TestCompass::arrowPoints() {
    QFETCH(double, degrees);
    ArtworkFolder art(ArrowFiles);
    Compass compass;
    compass.show();
    const QImage frame = Frame(compass, degrees);

    // The head's centre of mass lies on the arrow's line, and the tip (the head pixel
    // farthest from the centre) near its drawn distance of 86 pixels.
    const QPointF head = Centroid(frame, IsArrowHead, [](QRgb) { return 1.0; });
    QVERIFY2(head.x() >= 0, "no arrow head drawn");
    QVERIFY2(AngleBetween(Bearing(head), degrees) < 0.5,
             qPrintable(QStringLiteral("head at %1 degrees").arg(Bearing(head))));
    double tip = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (IsArrowHead(frame.pixel(x, y)))
                tip = std::max(tip, QLineF(QPointF(126, 126), QPointF(x + 0.5, y + 0.5)).length());
    QVERIFY2(tip > 82 && tip < 89, qPrintable(QString::number(tip)));
}

void TestCompass::shadowBelowRight_data() {
    QTest::addColumn<double>("degrees");
    // Angles at which neither the arrow nor its shadow crosses the number.
    QTest::newRow("90") << 90.0;
    QTest::newRow("270") << 270.0;
    QTest::newRow("300") << 300.0;
}

void TestCompass::shadowBelowRight() {
    QFETCH(double, degrees);
    // Coverage of one part alone: the frame's alpha less that of a frame with the number only.
    auto partOnly = [degrees](const QStringList& files) {
        QImage text, part;
        {
            ArtworkFolder none({});
            Compass compass;
            compass.rotatearrow(degrees);
            text = compass.pBuffer.convertToFormat(QImage::Format_ARGB32);
        }
        ArtworkFolder art(files);
        Compass compass;
        compass.rotatearrow(degrees);
        part = compass.pBuffer.convertToFormat(QImage::Format_ARGB32);
        double sx = 0, sy = 0, total = 0;
        for (int y = 0; y < part.height(); ++y) {
            for (int x = 0; x < part.width(); ++x) {
                const double w = qAlpha(part.pixel(x, y)) - qAlpha(text.pixel(x, y));
                sx += (x + 0.5) * w;
                sy += (y + 0.5) * w;
                total += w;
            }
        }
        return total > 0 ? QPointF(sx / total, sy / total) : QPointF(-100, -100);
    };
    const QPointF arrow = partOnly(ArrowFiles);
    const QPointF shadow = partOnly(ShadowFiles);
    // Both turn about the dial's centre, the shadow 3 pixels right of and below the arrow.
    QVERIFY2(QLineF(arrow, QPointF(126, 126)).length() < 12, "arrow not centred");
    QVERIFY2(QLineF(shadow, arrow + QPointF(3, 3)).length() < 0.5,
             qPrintable(QStringLiteral("arrow %1,%2 shadow %3,%4")
                            .arg(arrow.x())
                            .arg(arrow.y())
                            .arg(shadow.x())
                            .arg(shadow.y())));
}

void TestCompass::numberPlacement_data() {
    QTest::addColumn<double>("degrees");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0.0 << "0";
    QTest::newRow("270 without a decimal point") << 270.0 << "270";
    QTest::newRow("359") << 359.0 << "359";
}

void TestCompass::numberPlacement() {
    QFETCH(double, degrees);
    QFETCH(QString, text);
    ArtworkFolder art({}); // no artwork: only the number is drawn
    Compass compass;
    compass.rotatearrow(degrees);
    const QImage frame = compass.pBuffer.convertToFormat(QImage::Format_ARGB32);

    // The ink of the light grey bold number, centred 3 pixels right of the centre line, on
    // the baseline at 195.
    QRect ink;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (qAlpha(frame.pixel(x, y)) > 128)
                ink |= QRect(x, y, 1, 1);
    QVERIFY(!ink.isEmpty());
    // Light grey inside, a thin dark outline around it.
    int light = 0;
    int darkest = 255;
    for (int y = ink.top(); y <= ink.bottom(); ++y)
        for (int x = ink.left(); x <= ink.right(); ++x)
            if (qAlpha(frame.pixel(x, y)) == 255) {
                light += QColor(frame.pixel(x, y)) == QColor(225, 225, 225);
                darkest = std::min(darkest, qGray(frame.pixel(x, y)));
            }
    QVERIFY(light > 0);
    QVERIFY2(darkest < 100, qPrintable(QString::number(darkest)));
    // (The outline adds up to a pixel around the glyphs.)
    QVERIFY2(std::abs(ink.bottom() - 194) <= 2, qPrintable(QString::number(ink.bottom())));

    QFont font;
    font.setBold(true);
    font.setPixelSize(36);
    const QFontMetrics metrics(font, &compass);
    const int advance = metrics.horizontalAdvance(text);
    const int left = int((252 - advance) / 2.0 + 3);
    const QRect bounds = metrics.boundingRect(text).translated(left, 195);
    QVERIFY2(std::abs(ink.left() - bounds.left()) <= 2 &&
                 std::abs(ink.right() - bounds.right()) <= 2,
             qPrintable(QStringLiteral("ink %1..%2, expected %3..%4")
                            .arg(ink.left())
                            .arg(ink.right())
                            .arg(bounds.left())
                            .arg(bounds.right())));
}

void TestCompass::layersInOrder_data() {
    QTest::addColumn<double>("degrees");
    QTest::newRow("0") << 0.0;
    QTest::newRow("90") << 90.0;
    QTest::newRow("180: the arrow passes under the number") << 180.0;
    QTest::newRow("359") << 359.0;
}

void TestCompass::layersInOrder() {
    QFETCH(double, degrees);
    // Each part drawn alone, then the whole dial: face, shadow, arrow and number, in that
    // order from the bottom.
    auto frameOf = [degrees](const QStringList& files) {
        ArtworkFolder art(files);
        Compass compass;
        compass.rotatearrow(degrees);
        return compass.pBuffer.convertToFormat(QImage::Format_ARGB32);
    };
    const QImage numberOnly = frameOf({});
    const QImage arrowOnly = frameOf(ArrowFiles);
    const QImage shadowOnly = frameOf(ShadowFiles);
    const QImage whole = frameOf(FaceFiles + ArrowFiles + ShadowFiles);

    // (Every frame has the number; at 180 degrees the arrow's shaft runs under it.)
    int arrowOverShadow = 0;
    for (int y = 0; y < whole.height(); ++y) {
        for (int x = 0; x < whole.width(); ++x) {
            if (qAlpha(numberOnly.pixel(x, y)) == 255) {
                // Solid number (its fill and outline): nothing beneath shows through (but for
                // the rounding of blended edges).
                const QRgb top = numberOnly.pixel(x, y);
                const QRgb seen = whole.pixel(x, y);
                QVERIFY2(std::abs(qRed(seen) - qRed(top)) <= 2 &&
                             std::abs(qGreen(seen) - qGreen(top)) <= 2 &&
                             std::abs(qBlue(seen) - qBlue(top)) <= 2,
                         qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            } else if (qAlpha(numberOnly.pixel(x, y)) == 0 &&
                       qAlpha(arrowOnly.pixel(x, y)) == 255) {
                // Solid arrow: neither the face nor the shadow shows through.
                QCOMPARE(whole.pixel(x, y), arrowOnly.pixel(x, y));
                arrowOverShadow += qAlpha(shadowOnly.pixel(x, y)) > 0;
            }
        }
    }
    QVERIFY(arrowOverShadow > 0);
}

void TestCompass::frameReplacesTheLast() {
    ArtworkFolder art(FaceFiles + ArrowFiles + ShadowFiles);
    Compass twice;
    twice.show();
    Frame(twice, 10);
    const QImage second = Frame(twice, 200);
    Compass once;
    once.show();
    QCOMPARE(second, Frame(once, 200));
    // Painting again shows the same frame.
    QCOMPARE(twice.grab().toImage().convertToFormat(QImage::Format_ARGB32), second);
}

void TestCompass::emptyUntilFirstDirection() {
    ArtworkFolder art(FaceFiles + ArrowFiles + ShadowFiles);
    Compass compass;
    compass.show();
    QCOMPARE(compass.size(), QSize(252, 252));
    const QImage image = compass.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.pixel(126, 126), image.pixel(1, 1)); // nothing but the background
    QVERIFY(!compass.pArrow.isNull());
    QCOMPARE(compass.pArrow.size(), QSize(30, 175));
    QCOMPARE(compass.pShadow.size(), QSize(30, 175));
    QCOMPARE(compass.pBuffer.size(), QSize(252, 252));
}

void TestCompass::missingFaceLeavesFaceOut() {
    ArtworkFolder art(ArrowFiles + ShadowFiles);
    Compass compass;
    compass.show();
    const QImage frame = Frame(compass, 90);
    // No face: the corner and the left half are untouched, the arrow still shows.
    QCOMPARE(qAlpha(compass.pBuffer.pixel(20, 126)), 0);
    QVERIFY(Centroid(frame, IsArrowHead, [](QRgb) { return 1.0; }).x() > 126);
}

void TestCompass::loaderRetriesMissingFile() {
    ArtworkFolder art({});
    QVERIFY(Compass::circle().isNull());
    const QDir source(QStringLiteral(VENTARO_SOURCE_DIR "/resources"));
    QVERIFY(QFile::copy(source.filePath(QStringLiteral("circle.png")),
                        QDir(art.folders.Resources()).filePath(QStringLiteral("circle.png"))));
    QCOMPARE(Compass::circle().size(), QSize(252, 252));
    // Kept for the rest of the run.
    QVERIFY(QFile::remove(QDir(art.folders.Resources()).filePath(QStringLiteral("circle.png"))));
    QVERIFY(!Compass::circle().isNull());
}

QTEST_MAIN(TestCompass)
#include "tst_compass.moc"
