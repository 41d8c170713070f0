// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/update/wAutoUpdate.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <limits>

namespace {
QPointer<wAutoUpdate> gInstance;
} // namespace

wAutoUpdate* wAutoUpdate::Instance() {
    if (!gInstance) {
        gInstance = new wAutoUpdate(); // deletes itself on close
        gInstance->show();
    }
    return gInstance;
}

wAutoUpdate* wAutoUpdate::Existing() {
    return gInstance;
}

void wAutoUpdate::Follow(cAutoUpdate* checker) {
    connect(checker, &cAutoUpdate::downloadStarted, checker,
            [checker] { Instance()->Associate(checker); });
}

wAutoUpdate::wAutoUpdate()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint),
      stTitle(new QLabel(this)), pbDownload(new QProgressBar(this)), stProgress(new QLabel(this)),
      btnCancel(new QPushButton(QStringLiteral("Cancel"), this)) {
    setObjectName(QStringLiteral("wAutoUpdate"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(400, 121);

    stTitle->setObjectName(QStringLiteral("stTitle"));
    stTitle->setGeometry(20, 17, 360, 20);
    // The name comes from the update page: never let it be read as rich text.
    stTitle->setTextFormat(Qt::PlainText);
    QFont bold = stTitle->font();
    bold.setBold(true);
    stTitle->setFont(bold);

    pbDownload->setObjectName(QStringLiteral("pbDownload"));
    pbDownload->setGeometry(20, 49, 360, 20);
    pbDownload->setRange(0, 100);
    pbDownload->setValue(0);

    stProgress->setObjectName(QStringLiteral("stProgress"));
    stProgress->setGeometry(20, 70, 253, 20);
    stProgress->setTextFormat(Qt::PlainText);
    // Size 10 in the window's unit, the points of a 72-dpi screen (one point, one pixel), as the
    // Preferences and About windows size their texts: smaller than the system's standard.
    QFont small = stProgress->font();
    small.setPixelSize(10);
    stProgress->setFont(small);

    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(300, 81, 80, 20);
    connect(btnCancel, &QPushButton::clicked, this, &wAutoUpdate::btnCancel_Action);
}

void wAutoUpdate::Associate(cAutoUpdate* updater) {
    if (pUpdater == updater)
        return;
    if (pUpdater) {
        pUpdater->disconnect(this);
        pUpdater->CloseConnection();
        pUpdater->deleteLater();
    }
    pUpdater = updater;
    if (!updater)
        return;
    updater->setParent(this);
    // Every connection has this window as its context: releasing a checker cuts them all.
    const auto showTitle = [this](const QString& text) { stTitle->setText(text); };
    connect(updater, &cAutoUpdate::titleChanged, this, showTitle);
    connect(updater, &cAutoUpdate::failed, this, showTitle);
    connect(updater, &cAutoUpdate::progressChanged, this, &wAutoUpdate::ShowProgress);
    connect(updater, &cAutoUpdate::finished, this, &QWidget::close);
}

void wAutoUpdate::ShowProgress(qint64 received, qint64 total, const QString& text) {
    // The bar takes int: beyond 2 GiB both numbers are scaled alike so the bar still fills
    // in proportion; the text always shows the true figures.
    qint64 value = received;
    qint64 maximum = total;
    while (std::max(value < 0 ? -value : value, maximum < 0 ? -maximum : maximum) >
           std::numeric_limits<int>::max()) {
        value /= 2;
        maximum /= 2;
    }
    pbDownload->setMaximum(int(maximum));
    pbDownload->setValue(int(value));
    stProgress->setText(text);
}

void wAutoUpdate::btnCancel_Action() {
    if (pUpdater)
        pUpdater->CloseConnection();
    close();
}

void wAutoUpdate::closeEvent(QCloseEvent* event) {
    // However the window closes (Cancel, its close box, the end of the download), a transfer
    // still under way ends with it; the checker goes with the window.
    if (pUpdater)
        pUpdater->CloseConnection();
    // A closed window is on its way out: the next Instance() makes a fresh one.
    if (gInstance == this)
        gInstance = nullptr;
    event->accept();
}
