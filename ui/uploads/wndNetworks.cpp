// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/uploads/wndNetworks.h"

#include "platform/Platform.h"
#include "prefs/PrefsModule.h"
#include "prefs/Settings.h"
#include "uploads/UploadsOutput.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

template <typename T> T* Named(T* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

struct Keys {
    const char* name; // as in the settings: "Windy"
    settings::FlagKey enabled;
    settings::Key station, password;
    settings::NumberKey interval;
    settings::Key url;
    const char* stationLabel;
    const char* passwordLabel;
};

const Keys kKeys[] = {
    {"Windy", settings::WindyEnabled, settings::WindyStation, settings::WindyPassword,
     settings::WindyInterval, settings::WindyUrl, "Station ID:", "Station password:"},
    {"Windguru", settings::WindguruEnabled, settings::WindguruStation, settings::WindguruPassword,
     settings::WindguruInterval, settings::WindguruUrl, "Station UID:", "Station password:"},
    {"Wu", settings::WuEnabled, settings::WuStation, settings::WuPassword, settings::WuInterval,
     settings::WuUrl, "Station ID:", "Station key:"},
    {"Pws", settings::PwsEnabled, settings::PwsStation, settings::PwsPassword,
     settings::PwsInterval, settings::PwsUrl, "Station ID:", "API key:"},
    {"Wow", settings::WowEnabled, settings::WowStation, settings::WowPassword,
     settings::WowInterval, settings::WowUrl, "Site ID:", "Authentication key:"},
    {"Cwop", settings::CwopEnabled, settings::CwopStation, settings::CwopPassword,
     settings::CwopInterval, settings::CwopUrl, "Call sign:", "Password:"},
};

} // namespace

wndNetworks::wndNetworks(UploadsOutput* running, QWidget* parent)
    : QDialog(parent), running_(running) {
    setObjectName(QStringLiteral("wndNetworks"));
    setWindowTitle(QStringLiteral("Networks"));
    setMinimumWidth(520);
    BuildControls();
    if (running_)
        connect(&running_->Scheduler(), &UploadScheduler::statusChanged, this,
                &wndNetworks::ShowStates);
}

wndNetworks::~wndNetworks() = default;

UploadScheduler& wndNetworks::Tester() {
    if (!tester_) {
        tester_ = std::make_unique<UploadScheduler>();
        tester_->automatic = false; // only Send now
        connect(tester_.get(), &UploadScheduler::sendFinished, this,
                [this](int, const QString& words) {
                    staSendResult->setText(words);
                    emit sendFinished(words);
                });
    }
    if (running_) {
        tester_->SetHistoryPath(running_->Scheduler().HistoryPath());
        tester_->SetMeasuring(running_->Scheduler().Measuring());
    }
    return *tester_;
}

void wndNetworks::BuildControls() {
    tabs = Named(new QTabWidget, QStringLiteral("tabNetworks"));
    UploadScheduler names;
    for (int i = 0; i < names.Count(); ++i) {
        const UploadNetwork& net = names.Network(i);
        const QString n = QString::fromLatin1(kKeys[i].name);
        Controls c;
        c.enabled = Named(new QCheckBox(QStringLiteral("Send to ") + net.Name()),
                          QStringLiteral("chk%1Enabled").arg(n));
        c.station = Named(new QLineEdit, QStringLiteral("edt%1Station").arg(n));
        c.password = Named(new QLineEdit, QStringLiteral("edt%1Password").arg(n));
        c.password->setEchoMode(QLineEdit::Password);
        c.interval = Named(new QSpinBox, QStringLiteral("edt%1Interval").arg(n));
        c.interval->setRange(net.MinimumInterval(), 24 * 3600);
        c.interval->setSuffix(QStringLiteral(" s"));
        c.url = Named(new QLineEdit, QStringLiteral("edt%1Url").arg(n));
        c.url->setPlaceholderText(net.DefaultUrl());
        c.state = Named(new QLabel, QStringLiteral("sta%1State").arg(n));
        auto* page = new QWidget;
        auto* form = new QFormLayout(page);
        form->addRow(c.enabled);
        form->addRow(QString::fromLatin1(kKeys[i].stationLabel), c.station);
        if (net.NeedsPassword()) {
            form->addRow(QString::fromLatin1(kKeys[i].passwordLabel), c.password);
        } else {
            // Kept (the window reads every network alike) but not shown; the page owns it.
            c.password->setParent(page);
            c.password->hide();
        }
        form->addRow(QStringLiteral("Every:"), c.interval);
        form->addRow(QStringLiteral("Address:"), c.url);
        form->addRow(QStringLiteral("Last result:"), c.state);
        tabs->addTab(page, net.Name());
        nets_.push_back(c);
    }
    edtStationName = Named(new QLineEdit, QStringLiteral("edtStationName"));
    edtStationLatitude = Named(new QLineEdit, QStringLiteral("edtStationLatitude"));
    edtStationLatitude->setPlaceholderText(QStringLiteral("decimal degrees, north positive"));
    edtStationLongitude = Named(new QLineEdit, QStringLiteral("edtStationLongitude"));
    edtStationLongitude->setPlaceholderText(QStringLiteral("decimal degrees, east positive"));
    edtStationHeight = Named(new QLineEdit, QStringLiteral("edtStationHeight"));
    edtStationHeight->setPlaceholderText(QStringLiteral("m of the anemometer above ground"));
    auto* station = new QWidget;
    auto* sform = new QFormLayout(station);
    sform->addRow(QStringLiteral("Name:"), edtStationName);
    sform->addRow(QStringLiteral("Latitude:"), edtStationLatitude);
    sform->addRow(QStringLiteral("Longitude:"), edtStationLongitude);
    sform->addRow(QStringLiteral("Height:"), edtStationHeight);
    tabs->addTab(station, QStringLiteral("Station"));

    txtPreview = Named(new QPlainTextEdit, QStringLiteral("txtPreview"));
    txtPreview->setReadOnly(true);
    txtPreview->setMinimumHeight(140);
    staSendResult = Named(new QLabel, QStringLiteral("staSendResult"));
    staSendResult->setWordWrap(true);
    pshPreview = Named(new QPushButton(QStringLiteral("Show what would be sent")),
                       QStringLiteral("pshPreview"));
    pshSendNow = Named(new QPushButton(QStringLiteral("Send now")), QStringLiteral("pshSendNow"));
    pshCancel = Named(new QPushButton(QStringLiteral("Cancel")), QStringLiteral("pshCancel"));
    pshSave = Named(new QPushButton(QStringLiteral("Save")), QStringLiteral("pshSave"));
    pshSave->setDefault(true);

    auto* actions = new QHBoxLayout;
    actions->addWidget(pshPreview);
    actions->addWidget(pshSendNow);
    actions->addWidget(staSendResult, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(pshCancel);
    buttons->addWidget(pshSave);
    auto* all = new QVBoxLayout(this);
    all->addWidget(tabs);
    all->addLayout(actions);
    all->addWidget(txtPreview);
    all->addLayout(buttons);

    connect(pshPreview, &QPushButton::clicked, this, &wndNetworks::pshPreview_Action);
    connect(pshSendNow, &QPushButton::clicked, this, &wndNetworks::pshSendNow_Action);
    connect(pshSave, &QPushButton::clicked, this, &wndNetworks::pshSave_Action);
    connect(pshCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(tabs, &QTabWidget::currentChanged, this, [this] {
        const bool net = CurrentNetwork() >= 0;
        pshPreview->setEnabled(net);
        pshSendNow->setEnabled(net);
        txtPreview->clear();
        staSendResult->clear();
    });
}

void wndNetworks::init() {
    UploadScheduler names;
    for (size_t i = 0; i < nets_.size(); ++i) {
        const Keys& k = kKeys[i];
        const Controls& c = nets_[i];
        c.enabled->setChecked(k.enabled.Boolean());
        c.station->setText(k.station.Text());
        c.password->setText(k.password.Text());
        const int interval = k.interval.Int32();
        c.interval->setValue(interval > 0 ? interval : names.Network(int(i)).DefaultInterval());
        c.url->setText(k.url.Text());
    }
    edtStationName->setText(settings::StationName.Text());
    edtStationLatitude->setText(settings::StationLatitude.Text());
    edtStationLongitude->setText(settings::StationLongitude.Text());
    edtStationHeight->setText(settings::StationHeight.Text());
    ShowStates();
}

int wndNetworks::CurrentNetwork() const {
    const int i = tabs->currentIndex();
    return i >= 0 && size_t(i) < nets_.size() ? i : -1;
}

UploadSettings wndNetworks::Fields(int index) const {
    const Controls& c = nets_[size_t(index)];
    UploadSettings s;
    s.enabled = c.enabled->isChecked();
    s.station = c.station->text().trimmed();
    s.password = c.password->text();
    s.interval = c.interval->value();
    s.url = c.url->text().trimmed();
    bool latOk = false, lonOk = false;
    s.latitude = edtStationLatitude->text().trimmed().toDouble(&latOk);
    s.longitude = edtStationLongitude->text().trimmed().toDouble(&lonOk);
    s.havePosition = latOk && lonOk && std::abs(s.latitude) <= 90 && std::abs(s.longitude) <= 180 &&
                     !(s.latitude == 0 && s.longitude == 0);
    return s;
}

void wndNetworks::ShowStates() {
    for (size_t i = 0; i < nets_.size(); ++i) {
        QString words = QStringLiteral("off");
        if (running_) {
            const OutputHealth h = running_->Scheduler().Health(int(i));
            if (h.enabled && !h.state.isEmpty())
                words = h.state;
        }
        nets_[i].state->setText(words);
    }
}

void wndNetworks::pshPreview_Action() {
    const int i = CurrentNetwork();
    if (i < 0)
        return;
    UploadScheduler& t = Tester();
    UploadSettings s = Fields(i);
    s.enabled = true;
    t.Configure(i, s);
    txtPreview->setPlainText(t.Preview(i));
}

void wndNetworks::pshSendNow_Action() {
    const int i = CurrentNetwork();
    if (i < 0)
        return;
    UploadScheduler& t = Tester();
    UploadSettings s = Fields(i);
    s.enabled = true;
    t.Configure(i, s);
    staSendResult->setText(QStringLiteral("sending…"));
    t.SendNow(i);
}

bool wndNetworks::pshSave_Action() {
    const QString lat = edtStationLatitude->text().trimmed();
    const QString lon = edtStationLongitude->text().trimmed();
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
    for (size_t i = 0; i < nets_.size(); ++i) {
        const Keys& k = kKeys[i];
        const Controls& c = nets_[i];
        k.enabled.Set(c.enabled->isChecked());
        k.station.Set(c.station->text().trimmed());
        k.password.Set(c.password->text());
        k.interval.Set(qint32(c.interval->value()));
        k.url.Set(c.url->text().trimmed());
    }
    settings::StationName.Set(edtStationName->text().trimmed());
    settings::StationLatitude.Set(lat);
    settings::StationLongitude.Set(lon);
    settings::StationHeight.Set(edtStationHeight->text().trimmed());
    if (!PrefsModule::SavePrefs())
        platform::dialogs().Message(QStringLiteral("Your preferences could not be saved to ") +
                                        PrefsModule::FilePath(),
                                    this);
    emit saved();
    accept();
    return true;
}
