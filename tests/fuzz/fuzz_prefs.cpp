// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the preferences file reader, then saves and reloads the result.
#include "SilentDialogs.h"
#include "platform/Platform.h"
#include "prefs/PrefsModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

class FuzzFolders : public platform::StandardFolders {
public:
    explicit FuzzFolders(const QString& root) : root(root) {}
    QString Preferences() const override { return root; }
    QString root;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_prefs";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static SilentDialogs dialogs;
    static QTemporaryDir dir;
    static FuzzFolders folders(dir.path());
    platform::SetDialogs(&dialogs);
    platform::SetFolders(&folders);

    const QString path = QDir(dir.path()).filePath(QStringLiteral("fuzzprefs.txt"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(bytes), static_cast<qint64>(size));
    }
    PrefsModule::Init(QStringLiteral("fuzzprefs.txt"), 1);
    PrefsModule::LoadPrefs();
    const QStringList keysBefore = PrefsModule::Keys();
    QList<QString> valuesBefore;
    for (const QString& key : keysBefore)
        valuesBefore << PrefsModule::ToText(PrefsModule::detail::GetPrefsItem(key));

    // Whatever was read must survive a save and a load unchanged.
    if (!PrefsModule::SavePrefs())
        return 0;
    PrefsModule::Init(QStringLiteral("fuzzprefs.txt"), 1);
    PrefsModule::LoadPrefs();
    for (qsizetype i = 0; i < keysBefore.size(); ++i) {
        if (PrefsModule::ToText(PrefsModule::detail::GetPrefsItem(keysBefore.at(i))) !=
            valuesBefore.at(i))
            __builtin_trap();
    }
    return 0;
}
