// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QImage>
#include <QWidget>

// The round wind-direction dial: a face, an arrow turned to the direction with a drop shadow
// beneath it, and the direction as a large number. Each frame is composed off-screen in
// pBuffer and shown in one step; painting in between shows the last frame again.
// Its name is described (CONTRIBUTING.md lists it); do not rename.
class Compass : public QWidget {
    Q_OBJECT
public:
    // --- Described names: spelled as documented (CONTRIBUTING.md lists them); do not rename.
    // Redraws the whole dial for `degrees` (clockwise from the arrow as drawn in its picture).
    // A complete frame for the same degrees is kept as it is: readings often repeat them.
    void rotatearrow(double degrees);

    // Pictures with their masks applied as alpha: white in a mask shows the picture, black
    // hides it, greys blend. A picture that could not be loaded stays null and is left out.
    QImage pArrow;
    QImage pShadow;
    QImage pBuffer;

    // --- The program's own.
    static constexpr int Size = 252;
    static constexpr int ArrowWidth = 30;
    static constexpr int ArrowHeight = 175;
    // The shadow lies this many pixels right of and below the arrow.
    static constexpr int ShadowOffset = 3;
    // Baseline of the degrees text, and its shift right of the centre line.
    static constexpr int TextBaseline = 195;
    static constexpr int TextShift = 3;

    explicit Compass(QWidget* parent = nullptr);

    // The artwork, one loader per file in the resources folder. Each loads its file on first
    // use and keeps it; while the file cannot be read it returns a null image and tries again
    // at the next request.
    static QImage circle();
    static QImage circlemask();
    static QImage arrw();
    static QImage arrwmask();
    static QImage arrshad();
    static QImage arrshadmask();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Constructor();
    // The dial face with its mask applied: made once, and tried again at every frame while
    // the face or its mask is missing.
    const QImage& Face();

    QImage pFace;
    bool pFaceComplete = false;
    // The degrees of the last frame, and whether it had all its artwork.
    double pDrawnDegrees = 0;
    bool pDrawnComplete = false;
};
