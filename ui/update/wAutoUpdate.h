// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "update/cAutoUpdate.h"

#include <QPointer>
#include <QWidget>

class QCloseEvent;
class QLabel;
class QProgressBar;
class QPushButton;

// The download progress window: the update's name, a progress bar, the megabytes received
// and Cancel. One shared instance: Instance() finds the open window or creates and shows one.
// It shows what its checker emits; while open it owns the downloading checker (as its Qt
// child), so the checker lives exactly as long as the window; the window deletes itself when
// closed.
// Its name is described (CONTRIBUTING.md lists it); do not rename.
class wAutoUpdate : public QWidget {
    Q_OBJECT
public:
    // --- Described names: spelled as documented (CONTRIBUTING.md lists them); do not rename.
    // Makes `updater` the downloading checker this window keeps alive and shows. A different
    // checker held before is stopped and released.
    void Associate(cAutoUpdate* updater);
    cAutoUpdate* Updater() const { return pUpdater; }

    QLabel* stTitle;
    QProgressBar* pbDownload;
    QLabel* stProgress;
    QPushButton* btnCancel;

    // --- The program's own.
    static wAutoUpdate* Instance();
    // The open window, or nullptr; never creates one.
    static wAutoUpdate* Existing();
    // Makes the window follow `checker`: when its download starts, the shared window is taken
    // (created and shown when none is open) and associated with it.
    static void Follow(cAutoUpdate* checker);

public slots:
    // --- Described names: spelled as documented (CONTRIBUTING.md lists them); do not rename.
    // Stops the download, if any, and closes the window.
    void btnCancel_Action();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    wAutoUpdate();
    void ShowProgress(qint64 received, qint64 total, const QString& text);

    QPointer<cAutoUpdate> pUpdater;
};
