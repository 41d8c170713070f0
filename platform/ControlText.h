// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QRect>
#include <QString>
#include <Qt>

class QLabel;
class QWidget;

// Text sizes and labels for the windows, which are laid out in pixels: a text size is a pixel
// size too, so the texts fit their controls whatever the screen's resolution or the user's
// font settings, without changing the environment of programs the application starts.
namespace controls {

// Sets the pixel size (0 keeps the inherited size) and the weight of a control's font.
void SetTextSize(QWidget* control, int pixels, bool bold = false);

// A plain-text label named `name`, placed at `place` in its parent, with `alignment` and a
// text size in pixels (0 keeps the inherited size).
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, const QRect& place,
                  Qt::Alignment alignment, int pixels, bool bold = false);

} // namespace controls
