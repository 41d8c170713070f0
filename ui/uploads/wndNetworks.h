// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "uploads/UploadNetwork.h"

#include <QDialog>
#include <QPointer>

#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class UploadScheduler;
class UploadsOutput;

// The "Networks…" window: for each wind and weather network its settings and how it is doing,
// the station's details, "Show what would be sent" (the exact request with the password masked
// and the values with their units) and "Send now", which answers in words. Save stores the
// settings, writes the preferences file and emits saved() so the station follows them.
class wndNetworks : public QDialog {
    Q_OBJECT
public:
    // `running` is the station's uploads output, when there is one: its states are shown, and
    // the preview and Send now read the same wind history.
    explicit wndNetworks(UploadsOutput* running, QWidget* parent = nullptr);
    ~wndNetworks() override;

    // Fills the controls from the store.
    void init();
    // The settings of network `index` as the controls show them.
    UploadSettings Fields(int index) const;
    // The network whose tab is shown; -1 on the station's tab.
    int CurrentNetwork() const;

    // Handlers, public so that tests can drive them.
    void pshPreview_Action();
    void pshSendNow_Action();
    bool pshSave_Action();

signals:
    void saved();
    // Send now's outcome, in the words shown.
    void sendFinished(const QString& text);

private:
    struct Controls {
        QCheckBox* enabled = nullptr;
        QLineEdit* station = nullptr;
        QLineEdit* password = nullptr;
        QSpinBox* interval = nullptr;
        QLineEdit* url = nullptr;
        QLabel* state = nullptr;
    };
    void BuildControls();
    void ShowStates();
    UploadScheduler& Tester();

    QPointer<UploadsOutput> running_;
    std::unique_ptr<UploadScheduler> tester_;
    std::vector<Controls> nets_;
    QTabWidget* tabs = nullptr;
    QLineEdit* edtStationName = nullptr;
    QLineEdit* edtStationLatitude = nullptr;
    QLineEdit* edtStationLongitude = nullptr;
    QLineEdit* edtStationHeight = nullptr;
    QPlainTextEdit* txtPreview = nullptr;
    QLabel* staSendResult = nullptr;
    QPushButton* pshPreview = nullptr;
    QPushButton* pshSendNow = nullptr;
    QPushButton* pshCancel = nullptr;
    QPushButton* pshSave = nullptr;
};
