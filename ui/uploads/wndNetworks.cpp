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
    : QDialog(parent), running_(running) {
    setObjectName(QStringLiteral("wndNetworks"));
    setWindowTitle(QStringLiteral("Networks"));
    setMinimumWidth(520);
    BuildControls();
    if (running_)
        connect(&running_->Scheduler(), &UploadScheduler::statusChanged, this, [this](int index) {
            // The station's own result is newer than Send now's.
            const QString key = running_->Scheduler().Network(index).Key();
            for (Controls& c : nets_)
                if (QString::fromLatin1(c.row->key) == key)
                    c.sentByHand.clear();
            ShowStates();
        });
}

wndNetworks::~wndNetworks() = default;

UploadScheduler& wndNetworks::Tester() {
    if (!tester_) {
        tester_ = std::make_unique<UploadScheduler>();
        tester_->automatic = false; // only Send now
        connect(tester_.get(), &UploadScheduler::sendFinished, this,
                [this](int index, const QString& words) {
                    staSendResult->setText(words);
                    const QString key = tester_->Network(index).Key();
                    for (Controls& c : nets_)
                        if (QString::fromLatin1(c.row->key) == key)
                            c.sentByHand = words;
                    ShowStates();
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
    // Every tab in sight: the window is never narrower than its tabs (no scroll arrows hiding
    // the last ones).
    tabs->setUsesScrollButtons(false);
    tabs->tabBar()->setExpanding(false);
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
        tabs->addTab(page, TabName(row));
        tabs->setTabToolTip(tabs->count() - 1, net->Name());
        nets_.push_back(c);
    }
    edtStationName = Named(new QLineEdit, QStringLiteral("edtStationName"));
    edtStationLatitude = Named(new QLineEdit, QStringLiteral("edtStationLatitude"));
    edtStationLatitude->setPlaceholderText(QStringLiteral("decimal degrees, north positive"));
    edtStationLongitude = Named(new QLineEdit, QStringLiteral("edtStationLongitude"));
    edtStationLongitude->setPlaceholderText(QStringLiteral("decimal degrees, east positive"));
    edtStationHeight = Named(new QLineEdit, QStringLiteral("edtStationHeight"));
    edtStationHeight->setPlaceholderText(QStringLiteral("m of the anemometer above ground"));
    stationPage = new QWidget;
    stationPage->setObjectName(QStringLiteral("pageStation"));
    auto* sform = new QFormLayout(stationPage);
    edtStationName->setPlaceholderText(QStringLiteral("the title of the web page, and the device "
                                                      "in Home Assistant"));
    sform->addRow(QStringLiteral("Name:"), edtStationName);
    sform->addRow(QStringLiteral("Latitude:"), edtStationLatitude);
    sform->addRow(QStringLiteral("Longitude:"), edtStationLongitude);
    sform->addRow(QStringLiteral("Height:"), edtStationHeight);
    tabs->addTab(stationPage, QStringLiteral("Station"));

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
    for (const Controls& c : nets_) {
        const settings::NetworkRow& row = *c.row;
        c.enabled->setChecked(row.enabled.Boolean());
        c.station->setText(row.station.Text());
        c.password->setText(row.password.Text());
        const int interval = row.interval.Int32();
        c.interval->setValue(interval > 0 ? interval : row.defaultInterval);
        c.url->setText(row.url.Text());
    }
    edtStationName->setText(settings::StationName.Text());
    edtStationLatitude->setText(settings::StationLatitude.Text());
    edtStationLongitude->setText(settings::StationLongitude.Text());
    edtStationHeight->setText(settings::StationHeight.Text());
    ShowStates();
}

void wndNetworks::ShowStationPage() {
    tabs->setCurrentWidget(stationPage);
    edtStationName->setFocus();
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
    for (Controls& c : nets_) {
        QString words = QStringLiteral("off");
        if (running_) {
            UploadScheduler& scheduler = running_->Scheduler();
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
    const Controls& c = nets_[size_t(i)];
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
    *field = edtStationLatitude;
    return QStringLiteral("the station's Latitude and Longitude (on the Station page)");
}

void wndNetworks::pshPreview_Action() {
    const int i = CurrentNetwork();
    if (i < 0)
        return;
    UploadScheduler& t = Tester();
    const int n = t.IndexOf(QString::fromLatin1(nets_[size_t(i)].row->key));
    UploadSettings s = Fields(i);
    s.enabled = true;
    t.Configure(n, s);
    txtPreview->setPlainText(t.Preview(n));
}

void wndNetworks::pshSendNow_Action() {
    const int i = CurrentNetwork();
    if (i < 0)
        return;
    UploadScheduler& t = Tester();
    const int n = t.IndexOf(QString::fromLatin1(nets_[size_t(i)].row->key));
    UploadSettings s = Fields(i);
    s.enabled = true;
    t.Configure(n, s);
    staSendResult->setText(QStringLiteral("sending…"));
    txtPreview->clear();
    t.SendNow(n);
    // What went out, exactly (secrets masked), not what a fresh preview would build.
    if (t.Busy(n))
        txtPreview->setPlainText(QStringLiteral("Sent:\n") + t.SentText(n));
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
        if (!nets_[i].enabled->isChecked())
            continue;
        QWidget* field = nullptr;
        const QString missing = MissingField(int(i), &field);
        if (missing.isEmpty())
            continue;
        tabs->setCurrentIndex(field == edtStationLatitude ? tabs->indexOf(stationPage) : int(i));
        field->setFocus();
        const QString name = QString::fromUtf8(nets_[i].row->name);
        platform::dialogs().Message(
            QStringLiteral("%1 is switched on without %2. Fill it in, or switch %1 off.")
                .arg(name, missing),
            this);
        return false;
    }
    for (const Controls& c : nets_) {
        const settings::NetworkRow& row = *c.row;
        row.enabled.Set(c.enabled->isChecked());
        row.station.Set(c.station->text().trimmed());
        row.password.Set(c.password->text());
        row.interval.Set(qint32(c.interval->value()));
        row.url.Set(c.url->text().trimmed());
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
