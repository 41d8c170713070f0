// SPDX-License-Identifier: GPL-3.0-or-later
// The real folders: the preferences file lives directly in $XDG_CONFIG_HOME (not in a folder
// of the program's own), the log file's default folder is the user's Documents folder.
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

class TstFolders : public QObject {
    Q_OBJECT
    QByteArray pSavedHome;
    QByteArray pSavedConfig;
    QTemporaryDir pHome;

private slots:
    void init() {
        pSavedHome = qgetenv("HOME");
        pSavedConfig = qgetenv("XDG_CONFIG_HOME");
        QVERIFY(pHome.isValid());
        qputenv("HOME", QFile::encodeName(pHome.path()));
    }
    void cleanup() {
        qputenv("HOME", pSavedHome);
        if (pSavedConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", pSavedConfig);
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
            QVERIFY(QDir(pHome.path()).mkpath(config));
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(pHome.filePath(config)));
        }
        QCOMPARE(platform::StandardFolders().Preferences(), pHome.filePath(expected));
    }

    void documentsFolder() {
        // No user-dirs.dirs in the (empty) configuration folder: the standard name below HOME.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(pHome.filePath(QStringLiteral("cfg"))));
        QCOMPARE(platform::StandardFolders().Documents(),
                 pHome.filePath(QStringLiteral("Documents")));
    }

    void applicationFolder() {
        QCOMPARE(platform::StandardFolders().Application(), QCoreApplication::applicationDirPath());
    }
};

QTEST_GUILESS_MAIN(TstFolders)
#include "tst_folders.moc"
