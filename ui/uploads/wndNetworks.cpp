// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/uploads/wndNetworks.h"

#include "platform/Platform.h"
#include "prefs/Networks.h"
#include "prefs/PrefsModule.h"
#include "prefs/Settings.h"
#include "uploads/UploadNetworks.h"
#include "uploads/UploadsOutput.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

template <typename T> T* Named(T* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

// The network's name as its tab shows it: short enough for every tab to fit.
QString TabName(const settings::NetworkRow& row) {
    const QString name = QString::fromUtf8(row.name);
    return name.size() <= 10 ? name : QString::fromLatin1(row.tag).toUpper();
}

} // namespace

wndNetworks::wndNetworks(UploadsOutput* running, QWidget* parent)
    : QDialog(parent), pRunning(running) {
    setObjectName(QStringLiteral("wndNetworks"));
    setWindowTitle(QStringLiteral("Networks"));
    setMinimumWidth(520);
    BuildControls();
    if (pRunning)
        connect(&pRunning->Scheduler(), &UploadScheduler::statusChanged, this, [this](int index) {
            // The station's own result is newer than Send now's.
            const QString key = pRunning->Scheduler().Network(index).Key();
            for (Controls& c : pNets)
                if (QString::fromLatin1(c.row->key) == key)
                    c.sentByHand.clear();
            ShowStates();
        });
}

wndNetworks::~wndNetworks() = default;

UploadScheduler& wndNetworks::Tester() {
    if (!pTester) {
        pTester = std::make_unique<UploadScheduler>();
        pTester->automatic = false; // only Send now
        connect(pTester.get(), &UploadScheduler::sendFinished, this,
                [this](int index, const QString& words) {
                    pStaSendResult->setText(words);
                    const QString key = pTester->Network(index).Key();
                    for (Controls& c : pNets)
                        if (QString::fromLatin1(c.row->key) == key)
                            c.sentByHand = words;
                    ShowStates();
                    emit sendFinished(words);
                });
    }
    if (pRunning) {
        pTester->SetHistoryPath(pRunning->Scheduler().HistoryPath());
        pTester->SetMeasuring(pRunning->Scheduler().Measuring());
    }
    return *pTester;
}

void wndNetworks::BuildControls() {
    pTabs = Named(new QTabWidget, QStringLiteral("tabNetworks"));
    // Every tab in sight: the window is never narrower than its tabs (no scroll arrows hiding
    // the last ones).
    pTabs->setUsesScrollButtons(false);
    pTabs->tabBar()->setExpanding(false);
    for (const settings::NetworkRow& row : settings::Networks) {
        const auto net = MakeUpload(row.id);
        const QString n = QString::fromLatin1(row.tag);
        Controls c;
        c.row = &row;
        c.enabled = Named(new QCheckBox(QStringLiteral("Send to ") + net->Name()),
                          QStringLiteral("chk%1Enabled").arg(n));
        c.station = Named(new QLineEdit, QStringLiteral("edt%1Station").arg(n));
        c.password = Named(new QLineEdit, QStringLiteral("edt%1Password").arg(n));
        c.password->setEchoMode(QLineEdit::Password);
        c.interval = Named(new QSpinBox, QStringLiteral("edt%1Interval").arg(n));
        c.interval->setRange(net->MinimumInterval(), 24 * 3600);
        c.interval->setSuffix(QStringLiteral(" s"));
        c.url = Named(new QLineEdit, QStringLiteral("edt%1Url").arg(n));
        c.url->setPlaceholderText(net->DefaultUrl());
        c.state = Named(new QLabel, QStringLiteral("sta%1State").arg(n));
        c.state->setWordWrap(true);
        auto* page = new QWidget;
        auto* form = new QFormLayout(page);
        form->addRow(c.enabled);
        form->addRow(QString::fromUtf8(row.stationLabel), c.station);
        if (row.NeedsPassword()) {
            form->addRow(QString::fromUtf8(row.passwordLabel), c.password);
        } else {
            // Kept (the window reads every network alike) but not shown; the page owns it.
            c.password->setParent(page);
            c.password->hide();
        }
        form->addRow(QStringLiteral("Every:"), c.interval);
        form->addRow(QStringLiteral("Address:"), c.url);
        if (row.needsPosition)
            form->addRow(new QLabel(QStringLiteral("Sends the latitude and longitude of the "
                                                   "Station page.")));
        form->addRow(QStringLiteral("Last result:"), c.state);
        // Short names on the tabs; the full one in the box and the tip.
        pTabs->addTab(page, TabName(row));
        pTabs->setTabToolTip(pTabs->count() - 1, net->Name());
        pNets.push_back(c);
    }
    pEdtStationName = Named(new QLineEdit, QStringLiteral("edtStationName"));
    pEdtStationLatitude = Named(new QLineEdit, QStringLiteral("edtStationLatitude"));
    pEdtStationLatitude->setPlaceholderText(QStringLiteral("decimal degrees, north positive"));
    pEdtStationLongitude = Named(new QLineEdit, QStringLiteral("edtStationLongitude"));
    pEdtStationLongitude->setPlaceholderText(QStringLiteral("decimal degrees, east positive"));
    pEdtStationHeight = Named(new QLineEdit, QStringLiteral("edtStationHeight"));
    pEdtStationHeight->setPlaceholderText(QStringLiteral("m of the anemometer above ground"));
    pStationPage = new QWidget;
    pStationPage->setObjectName(QStringLiteral("pageStation"));
    auto* sform = new QFormLayout(pStationPage);
    pEdtStationName->setPlaceholderText(QStringLiteral("the title of the web page, and the device "
                                                       "in Home Assistant"));
    sform->addRow(QStringLiteral("Name:"), pEdtStationName);
    sform->addRow(QStringLiteral("Latitude:"), pEdtStationLatitude);
    sform->addRow(QStringLiteral("Longitude:"), pEdtStationLongitude);
    sform->addRow(QStringLiteral("Height:"), pEdtStationHeight);
    pTabs->addTab(pStationPage, QStringLiteral("Station"));

    pTxtPreview = Named(new QPlainTextEdit, QStringLiteral("txtPreview"));
    pTxtPreview->setReadOnly(true);
    pTxtPreview->setMinimumHeight(140);
    pStaSendResult = Named(new QLabel, QStringLiteral("staSendResult"));
    pStaSendResult->setWordWrap(true);
    pPshPreview = Named(new QPushButton(QStringLiteral("Show what would be sent")),
                        QStringLiteral("pshPreview"));
    pPshSendNow = Named(new QPushButton(QStringLiteral("Send now")), QStringLiteral("pshSendNow"));
    pshCancel = Named(new QPushButton(QStringLiteral("Cancel")), QStringLiteral("pshCancel"));
    pshSave = Named(new QPushButton(QStringLiteral("Save")), QStringLiteral("pshSave"));
    pshSave->setDefault(true);

    auto* actions = new QHBoxLayout;
    actions->addWidget(pPshPreview);
    actions->addWidget(pPshSendNow);
    actions->addWidget(pStaSendResult, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(pshCancel);
    buttons->addWidget(pshSave);
    auto* all = new QVBoxLayout(this);
    all->addWidget(pTabs);
    all->addLayout(actions);
    all->addWidget(pTxtPreview);
    all->addLayout(buttons);

    connect(pPshPreview, &QPushButton::clicked, this, &wndNetworks::pshPreview_Action);
    connect(pPshSendNow, &QPushButton::clicked, this, &wndNetworks::pshSendNow_Action);
    connect(pshSave, &QPushButton::clicked, this, &wndNetworks::pshSave_Action);
    connect(pshCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(pTabs, &QTabWidget::currentChanged, this, [this] {
        const bool net = CurrentNetwork() >= 0;
        pPshPreview->setEnabled(net);
        pPshSendNow->setEnabled(net);
        pTxtPreview->clear();
        pStaSendResult->clear();
    });
}

void wndNetworks::init() {
    for (const Controls& c : pNets) {
        const settings::NetworkRow& row = *c.row;
        c.enabled->setChecked(row.enabled.Boolean());
        c.station->setText(row.station.Text());
        c.password->setText(row.password.Text());
        const int interval = row.interval.Int32();
        c.interval->setValue(interval > 0 ? interval : row.defaultInterval);
        c.url->setText(row.url.Text());
    }
    pEdtStationName->setText(settings::StationName.Text());
    pEdtStationLatitude->setText(settings::StationLatitude.Text());
    pEdtStationLongitude->setText(settings::StationLongitude.Text());
    pEdtStationHeight->setText(settings::StationHeight.Text());
    ShowStates();
}

void wndNetworks::ShowStationPage() {
    pTabs->setCurrentWidget(pStationPage);
    pEdtStationName->setFocus();
}

int wndNetworks::CurrentNetwork() const {
    const int i = pTabs->currentIndex();
    return i >= 0 && size_t(i) < pNets.size() ? i : -1;
}

UploadSettings wndNetworks::Fields(int index) const {
    const Controls& c = pNets[size_t(index)];
    UploadSettings s;
    s.enabled = c.enabled->isChecked();
    s.station = c.station->text().trimmed();
    s.password = c.password->text();
    s.interval = c.interval->value();
    s.url = c.url->text().trimmed();
    bool latOk = false, lonOk = false;
    s.latitude = pEdtStationLatitude->text().trimmed().toDouble(&latOk);
    s.longitude = pEdtStationLongitude->text().trimmed().toDouble(&lonOk);
    s.havePosition = latOk && lonOk && std::abs(s.latitude) <= 90 && std::abs(s.longitude) <= 180 &&
                     !(s.latitude == 0 && s.longitude == 0);
    return s;
}

void wndNetworks::ShowStates() {
    for (Controls& c : pNets) {
        QString words = QStringLiteral("off");
        if (pRunning) {
            UploadScheduler& scheduler = pRunning->Scheduler();
            const OutputHealth h =
                scheduler.Health(scheduler.IndexOf(QString::fromLatin1(c.row->key)));
            if (h.enabled && !h.state.isEmpty())
                words = h.state;
        }
        // Send now's answer stands until the station's own next one.
        c.state->setText(c.sentByHand.isEmpty() ? words
                                                : c.sentByHand + QStringLiteral(" (Send now)"));
    }
}

QString wndNetworks::MissingField(int i, QWidget** field) const {
    const Controls& c = pNets[size_t(i)];
    const UploadSettings s = Fields(i);
    const auto net = MakeUpload(c.row->id);
    const QString label = net->MissingLabel(s);
    if (label.isEmpty())
        return {};
    QString words = label;
    words.chop(words.endsWith(QLatin1Char(':')) ? 1 : 0);
    if (s.station.trimmed().isEmpty()) {
        *field = c.station;
        return QStringLiteral("its ") + words;
    }
    if (net->NeedsPassword() && s.password.isEmpty()) {
        *field = c.password;
        return QStringLiteral("its ") + words;
    }
    *field = pEdtStationLatitude;
    return QStringLiteral("the station's Latitude and Longitude (on the Station page)");
}

void wndNetworks::pshPreview_Action() {
    const int i = CurrentNetwork();
    if (i < 0)
        return;
    UploadScheduler& t = Tester();
    const int n = t.IndexOf(QString::fromLatin1(pNets[size_t(i)].row->key));
    UploadSettings s = Fields(i);
    s.enabled = true;
    t.Configure(n, s);
    pTxtPreview->setPlainText(t.Preview(n));
}

void wndNetworks::pshSendNow_Action() {
    const int i = CurrentNetwork();
    if (i < 0)
        return;
    UploadScheduler& t = Tester();
    const int n = t.IndexOf(QString::fromLatin1(pNets[size_t(i)].row->key));
    UploadSettings s = Fields(i);
    s.enabled = true;
    t.Configure(n, s);
    pStaSendResult->setText(QStringLiteral("sending…"));
    pTxtPreview->clear();
    t.SendNow(n);
    // What went out, exactly (secrets masked), not what a fresh preview would build.
    if (t.Busy(n))
        pTxtPreview->setPlainText(QStringLiteral("Sent:\n") + t.SentText(n));
}

bool wndNetworks::pshSave_Action() {
    const QString lat = pEdtStationLatitude->text().trimmed();
    const QString lon = pEdtStationLongitude->text().trimmed();
    bool latOk = lat.isEmpty(), lonOk = lon.isEmpty();
    if (!lat.isEmpty())
        latOk = std::abs(lat.toDouble(&latOk)) <= 90 && latOk;
    if (!lon.isEmpty())
        lonOk = std::abs(lon.toDouble(&lonOk)) <= 180 && lonOk;
    if (!latOk || !lonOk) {
        platform::dialogs().Message(
            QStringLiteral("The latitude and longitude are decimal degrees, such as 52.5123 "
                           "and -1.5 (north and east positive)."),
            this);
        return false;
    }
    for (size_t i = 0; i < pNets.size(); ++i) {
        if (!pNets[i].enabled->isChecked())
            continue;
        QWidget* field = nullptr;
        const QString missing = MissingField(int(i), &field);
        if (missing.isEmpty())
            continue;
        pTabs->setCurrentIndex(field == pEdtStationLatitude ? pTabs->indexOf(pStationPage)
                                                            : int(i));
        field->setFocus();
        const QString name = QString::fromUtf8(pNets[i].row->name);
        platform::dialogs().Message(
            QStringLiteral("%1 is switched on without %2. Fill it in, or switch %1 off.")
                .arg(name, missing),
            this);
        return false;
    }
    for (const Controls& c : pNets) {
        const settings::NetworkRow& row = *c.row;
        row.enabled.Set(c.enabled->isChecked());
        row.station.Set(c.station->text().trimmed());
        row.password.Set(c.password->text());
        row.interval.Set(qint32(c.interval->value()));
        row.url.Set(c.url->text().trimmed());
    }
    settings::StationName.Set(pEdtStationName->text().trimmed());
    settings::StationLatitude.Set(lat);
    settings::StationLongitude.Set(lon);
    settings::StationHeight.Set(pEdtStationHeight->text().trimmed());
    if (!PrefsModule::SavePrefs())
        platform::dialogs().Message(QStringLiteral("Your preferences could not be saved to ") +
                                        PrefsModule::FilePath(),
                                    this);
    emit saved();
    accept();
    return true;
}
