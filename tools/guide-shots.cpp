// SPDX-License-Identifier: GPL-3.0-or-later
// ventaro-guide-shots: the pictures of the user guide that no other tool draws (the Home
// Automation window with example settings; the Networks, Alerts and Open on phone windows as
// they first open), drawn on the offscreen platform in an empty profile of its own.
//
//     ventaro-guide-shots OUT_FOLDER      (writes home-automation.png, networks.png,
//                                          alerts.png, open-on-phone.png)
#include "platform/Platform.h"
#include "prefs/PrefsModule.h"
#include "prefs/SettingsCatalogue.h"
#include "ui/alerts/wndAlerts.h"
#include "ui/mqtt/wndHomeAutomation.h"
#include "ui/uploads/wndNetworks.h"
#include "ui/web/wndOpenOnPhone.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>

#include <cstdio>

namespace {

template <typename T> T* Child(QWidget& window, const char* name) {
    T* child = window.findChild<T*>(QLatin1String(name));
    if (!child)
        std::fprintf(stderr, "ventaro-guide-shots: no control %s\n", name);
    return child;
}

bool Save(QWidget& window, const QDir& out, const QString& name) {
    window.show();
    QApplication::processEvents();
    const QString path = out.filePath(name);
    if (!window.grab().save(path, "PNG")) {
        std::fprintf(stderr, "ventaro-guide-shots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never the user's own preferences: an empty profile.
    QTemporaryDir profile;
    qputenv("HOME", profile.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", profile.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", profile.filePath(QStringLiteral("data")).toLocal8Bit());
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2 || args.at(1).startsWith(QLatin1Char('-'))) {
        std::fprintf(args.size() == 2 ? stdout : stderr, "usage: ventaro-guide-shots OUT_FOLDER\n");
        return args.size() == 2 ? 0 : 2;
    }
    const QDir out(args.at(1));

    wndHomeAutomation automation(nullptr);
    automation.init();
    auto* enabled = Child<QCheckBox>(automation, "chkMqttEnabled");
    auto* host = Child<QLineEdit>(automation, "edtMqttHost");
    auto* user = Child<QLineEdit>(automation, "edtMqttUser");
    auto* password = Child<QLineEdit>(automation, "edtMqttPassword");
    auto* result = Child<QLabel>(automation, "staTestResult");
    auto* interval = Child<QSpinBox>(automation, "edtMqttInterval");
    auto* discovery = Child<QCheckBox>(automation, "chkMqttDiscovery");
    auto* topic = Child<QLineEdit>(automation, "edtMqttBaseTopic");
    auto* station = Child<QLabel>(automation, "staStationID");
    auto* state = Child<QLabel>(automation, "staMqttState");
    if (!enabled || !host || !user || !password || !result || !interval || !discovery || !topic ||
        !station || !state)
        return 1;
    // What a running station with the usual settings shows (the id is made up).
    const QString id = QStringLiteral("3f9c2a7e41d0");
    interval->setValue(5);
    discovery->setChecked(true);
    topic->setPlaceholderText(QStringLiteral("ventaro/") + id);
    station->setText(id);
    state->setText(QStringLiteral("connected"));
    enabled->setChecked(true);
    host->setText(QStringLiteral("homeassistant.local"));
    user->setText(QStringLiteral("ventaro"));
    password->setText(QStringLiteral("example"));
    result->setText(QStringLiteral("connected"));
    automation.show();
    QApplication::processEvents();
    const QString path = out.filePath(QStringLiteral("home-automation.png"));
    if (!automation.grab().save(path, "PNG")) {
        std::fprintf(stderr, "ventaro-guide-shots: cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("%s\n", qPrintable(path));

    // The windows of the station's newer outputs, with their defaults.
    PrefsModule::Init(QStringLiteral("ventaroprefs.txt"), 1);
    SettingsCatalogue::InstallDefaults(platform::folders().Documents());
    SettingsCatalogue::InstallMqttDefaults();
    SettingsCatalogue::InstallUploadDefaults();
    wndNetworks networks(nullptr);
    networks.init();
    wndAlerts alerts;
    alerts.init();
    wndOpenOnPhone phone({QStringLiteral("http://192.168.1.20:8470/")}, false, QString());
    if (!Save(networks, out, QStringLiteral("networks.png")) ||
        !Save(alerts, out, QStringLiteral("alerts.png")) ||
        !Save(phone, out, QStringLiteral("open-on-phone.png")))
        return 1;
    return 0;
}
