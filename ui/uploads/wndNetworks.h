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

// The "Networks…" window: for each wind and weather network (one tab each, in the order of the
// networks' list) its settings and how it is doing, and the "Station" page with the station's
// name and position; "Show what would be sent" (the exact request with the password masked and
// the values with their units) and "Send now", which shows the request it sent and answers in
// words, in "Last result:" too. Save refuses a network switched on without a field it needs,
// naming the field as its label reads; otherwise it stores the settings, writes the preferences
// file and emits saved() so the station follows them. Every tab shows at the window's size.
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
    // Shows the "Station" page (where the station's name is set) with the name field focused.
    void ShowStationPage();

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
        const settings::NetworkRow* row = nullptr;
        QCheckBox* enabled = nullptr;
        QLineEdit* station = nullptr;
        QLineEdit* password = nullptr;
        QSpinBox* interval = nullptr;
        QLineEdit* url = nullptr;
        QLabel* state = nullptr;
        QString sentByHand; // Send now's last words, until the station's own next result
    };
    void BuildControls();
    void ShowStates();
    // The network `i`'s first missing field, in words for the warning, and its control.
    QString MissingField(int i, QWidget** field) const;
    UploadScheduler& Tester();

    QPointer<UploadsOutput> pRunning;
    std::unique_ptr<UploadScheduler> pTester;
    std::vector<Controls> pNets;
    QTabWidget* pTabs = nullptr;
    QWidget* pStationPage = nullptr;
    QLineEdit* pEdtStationName = nullptr;
    QLineEdit* pEdtStationLatitude = nullptr;
    QLineEdit* pEdtStationLongitude = nullptr;
    QLineEdit* pEdtStationHeight = nullptr;
    QPlainTextEdit* pTxtPreview = nullptr;
    QLabel* pStaSendResult = nullptr;
    QPushButton* pPshPreview = nullptr;
    QPushButton* pPshSendNow = nullptr;
    QPushButton* pshCancel = nullptr;
    QPushButton* pshSave = nullptr;
};
