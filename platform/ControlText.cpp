// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ControlText.h"

#include <QLabel>

namespace controls {

void SetTextSize(QWidget* control, int pixels, bool bold) {
    QFont font = control->font();
    if (pixels > 0)
        font.setPixelSize(pixels);
    font.setBold(bold);
    control->setFont(font);
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, const QRect& place,
                  Qt::Alignment alignment, int pixels, bool bold) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(place);
    label->setAlignment(alignment);
    label->setTextFormat(Qt::PlainText);
    if (pixels > 0 || bold)
        SetTextSize(label, pixels, bold);
    return label;
}

} // namespace controls
