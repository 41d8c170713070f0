// SPDX-License-Identifier: GPL-3.0-or-later
// The real folders: the preferences file lives directly in $XDG_CONFIG_HOME (not in a folder
// of the program's own), the log file's default folder is the user's Documents folder.
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

class TstFolders : public QObject {
    Q_OBJECT
    QByteArray savedHome;
    QByteArray savedConfig;
    QTemporaryDir home;

private slots:
    void init() {
        savedHome = qgetenv("HOME");
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        QVERIFY(home.isValid());
        qputenv("HOME", QFile::encodeName(home.path()));
    }
    void cleanup() {
        qputenv("HOME", savedHome);
        if (savedConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", savedConfig);
    }

    void preferencesFolder_data() {
        QTest::addColumn<QString>("config"); // XDG_CONFIG_HOME below HOME; empty: unset
        QTest::addColumn<QString>("expected");
        QTest::newRow("XDG_CONFIG_HOME itself") << "elsewhere/cfg"
                                                << "elsewhere/cfg";
        QTest::newRow("~/.config without XDG_CONFIG_HOME") << ""
                                                           << ".config";
    }
    void preferencesFolder() {
        QFETCH(QString, config);
        QFETCH(QString, expected);
        if (config.isEmpty()) {
            qunsetenv("XDG_CONFIG_HOME");
        } else {
            QVERIFY(QDir(home.path()).mkpath(config));
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(config)));
        }
        QCOMPARE(platform::StandardFolders().Preferences(), home.filePath(expected));
    }

    void documentsFolder() {
        // No user-dirs.dirs in the (empty) configuration folder: the standard name below HOME.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("cfg"))));
        QCOMPARE(platform::StandardFolders().Documents(),
                 home.filePath(QStringLiteral("Documents")));
    }

    void applicationFolder() {
        QCOMPARE(platform::StandardFolders().Application(), QCoreApplication::applicationDirPath());
    }
};

QTEST_GUILESS_MAIN(TstFolders)
#include "tst_folders.moc"
