#include "update/wAutoUpdate.h"

#include "update/cAutoUpdate.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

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
        pUpdater->CloseConnection();
        pUpdater->deleteLater();
    }
    pUpdater = updater;
    if (updater)
        updater->setParent(this);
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
