// SPDX-License-Identifier: GPL-3.0-or-later
// The Debian packages as Debian users expect them: built from this build with CPack into a
// temporary folder; the station without a display (ventaro-service, no GUI libraries) and the
// window that depends on it (ventaro); binaries stripped, the copyright file and the compressed
// changelog in each, the service and its user unit installed, a manual page for each program on
// the PATH, and lintian reporting neither error nor warning.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// code stays -1 when the program timed out, failed to start or crashed, so each check for code 0
// fails in all three cases.
struct Result {
    int code = -1;
    QByteArray output;
};

// Standard error is merged into the output so failure texts show all the tool printed; the default
// four-minute limit leaves room for a full CPack run.
Result Run(const QString& program, const QStringList& arguments, int timeoutMs = 240000) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Result result;
    // waitForFinished also returns false when the program could not be started, which is then
    // reported as a timeout.
    if (!process.waitForFinished(timeoutMs)) {
        // Killed and waited for, so no process is left running when the test goes on.
        process.kill();
        process.waitForFinished();
        result.output = "timed out";
        return result;
    }
    result.output = process.readAll();
    // A crash gives -1 rather than whatever exit code QProcess holds.
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

} // namespace

class TestPackage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void holdsWhatDebianExpects_data();
    void holdsWhatDebianExpects();
    void binariesAreStripped();
    void headlessPackageNeedsNoGui();
    void programsOnThePath();
    void lintianFindsNothing();

private:
    // Each package is unpacked into its own folder under pUnpacked, named after the package, so
    // paths in the tests are relative to that folder.
    QString Root(const QString& package) const { return QDir(pUnpacked).filePath(package); }
    QString Field(const QString& package, const char* field) const;

    QTemporaryDir pWork;
    QMap<QString, QString> pDebs; // package name -> file
    QString pUnpacked;            // one folder per package
};

// dpkg-deb -f prints one control field; trimmed output, or empty text if dpkg-deb fails or the
// package is unknown, in which case the callers' contains checks fail and print the empty field.
QString TestPackage::Field(const QString& package, const char* field) const {
    const Result shown =
        Run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), pDebs.value(package), field});
    return shown.code == 0 ? QString::fromUtf8(shown.output).trimmed() : QString();
}

void TestPackage::initTestCase() {
    QVERIFY(pWork.isValid());
    // The macros come from the build, so the packages are made from the current build tree; -B
    // puts them in the temporary folder, which goes with pWork.
    const Result packed =
        Run(QStringLiteral(VENTARO_CPACK),
            {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
             QStringLiteral(VENTARO_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"),
             pWork.path()});
    QVERIFY2(packed.code == 0, packed.output.constData());
    // Two packages: the station without a display, and the window that depends on it.
    const QStringList files =
        QDir(pWork.path()).entryList({QStringLiteral("ventaro*.deb")}, QDir::Files);
    QCOMPARE(files.size(), 2);
    // root sits beside the .deb files; the file list above was taken before it existed.
    pUnpacked = QDir(pWork.path()).filePath(QStringLiteral("root"));
    for (const QString& file : files) {
        const QString path = QDir(pWork.path()).filePath(file);
        // Debian names a package file name_version_arch.deb, so the text before the first
        // underscore is the package name.
        const QString package = file.section(QLatin1Char('_'), 0, 0);
        pDebs.insert(package, path);
        QVERIFY(QDir().mkpath(Root(package)));
        // dpkg-deb -x only writes the data files into the folder; no maintainer script runs.
        const Result extracted =
            Run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), path, Root(package)});
        QVERIFY2(extracted.code == 0, extracted.output.constData());
    }
    // QMap keeps its keys sorted, so the list is compared in alphabetical order.
    QCOMPARE(pDebs.keys(), (QStringList{"ventaro", "ventaro-service"}));
}

// Each row names a package, a path inside its unpacked folder and bytes that file must contain.
void TestPackage::holdsWhatDebianExpects_data() {
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("contains");
    QTest::newRow("copyright of the service")
        << "ventaro-service"
        << "usr/share/doc/ventaro-service/copyright" << QByteArray("Upstream-Name: Ventaro");
    QTest::newRow("copyright of the window")
        << "ventaro"
        << "usr/share/doc/ventaro/copyright" << QByteArray("License: GPL-3+");
    // The newlines on both sides make the ExecStart text match only as a whole line.
    QTest::newRow("user unit naming the installed service")
        << "ventaro-service"
        << "usr/lib/systemd/user/ventaro.service"
        << QByteArray("\nExecStart=/usr/bin/ventaro-service\n");
    QTest::newRow("system-wide example")
        << "ventaro-service"
        << "usr/share/doc/ventaro-service/examples/ventaro-system.service"
        << QByteArray(
               "\nExecStart=/usr/bin/ventaro-service --config /etc/ventaro/ventaroprefs.txt\n");
    QTest::newRow("service notes") << "ventaro-service"
                                   << "usr/share/doc/ventaro-service/README.service"
                                   << QByteArray("systemctl --user enable --now ventaro");
    // Executables are checked only by their opening bytes, the same four bytes binariesAreStripped
    // uses to pick out ELF files.
    QTest::newRow("service executable") << "ventaro-service"
                                        << "usr/bin/ventaro-service"
                                        << QByteArray("\x7f"
                                                      "ELF");
    QTest::newRow("window executable in its own folder") << "ventaro"
                                                         << "usr/lib/ventaro/ventaro"
                                                         << QByteArray("\x7f"
                                                                       "ELF");
    // Under usr/lib rather than usr/bin; programsOnThePath fails if it turns up on the PATH.
    QTest::newRow("simulator beside the window, off the PATH")
        << "ventaro"
        << "usr/lib/ventaro/ventaro-board-sim"
        << QByteArray("\x7f"
                      "ELF");
    QTest::newRow("history generator beside the window") << "ventaro"
                                                         << "usr/lib/ventaro/ventaro-make-history"
                                                         << QByteArray("\x7f"
                                                                       "ELF");
    QTest::newRow("history picture beside the window") << "ventaro"
                                                       << "usr/lib/ventaro/ventaro-history-shot"
                                                       << QByteArray("\x7f"
                                                                     "ELF");
}

void TestPackage::holdsWhatDebianExpects() {
    QFETCH(QString, package);
    QFETCH(QString, path);
    QFETCH(QByteArray, contains);
    QFile file(QDir(Root(package)).filePath(path));
    // A missing file fails with its path rather than with an unclear read.
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path + " is missing"));
    QVERIFY(file.readAll().contains(contains));
}

void TestPackage::binariesAreStripped() {
    // Each package's changelog is compressed the Debian way and names the packaged version first.
    for (const QString& package : pDebs.keys()) {
        // gzip -dc writes the decompressed text to the output and leaves the file alone; it must
        // begin with the fixed name and this build's version in parentheses.
        const Result changelog =
            Run(QStringLiteral("gzip"),
                {QStringLiteral("-dc"),
                 QDir(Root(package)).filePath("usr/share/doc/" + package + "/changelog.gz")});
        QVERIFY2(changelog.code == 0, changelog.output.constData());
        QVERIFY2(changelog.output.startsWith("ventaro (" VENTARO_VERSION ") "),
                 changelog.output.constData());
    }

    int elfFiles = 0;
    // Every file of both unpacked packages is visited, so no binary escapes the check whatever its
    // folder.
    QDirIterator files(pUnpacked, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        // Files that cannot be opened or do not start with the ELF bytes are skipped.
        if (!file.open(QIODevice::ReadOnly) || file.read(4) != "\x7f"
                                                               "ELF")
            continue;
        ++elfFiles;
        // readelf -S lists the section headers; a stripped binary keeps neither the .debug_info
        // section nor the .symtab symbol table.
        const Result sections = Run(QStringLiteral("readelf"), {QStringLiteral("-S"), path});
        QCOMPARE(sections.code, 0);
        QVERIFY2(!sections.output.contains(".debug_info") && !sections.output.contains(".symtab"),
                 qPrintable(path + " is not stripped"));
    }
    // The lower bound makes the test fail if the walk finds no binaries at all.
    QVERIFY(elfFiles >= 2); // the window and the service at least
}

void TestPackage::headlessPackageNeedsNoGui() {
    const QString service = Field(QStringLiteral("ventaro-service"), "Depends");
    // The service must depend on the Qt core library but on none of the GUI, widget, OpenGL or X11
    // libraries listed, so it installs on a machine without a display.
    QVERIFY2(service.contains(QLatin1String("libqt6core6")), qPrintable(service));
    for (const char* gui : {"libqt6gui6", "libqt6widgets6", "libgl", "libx11"})
        QVERIFY2(!service.contains(QLatin1String(gui)), qPrintable(service));
    const QString window = Field(QStringLiteral("ventaro"), "Depends");
    // The window must depend on the service at exactly this build's version; the match stops at
    // the version, so anything after it is allowed.
    QVERIFY2(window.contains(QStringLiteral("ventaro-service (= " VENTARO_VERSION)),
             qPrintable(window));
    QVERIFY2(window.contains(QLatin1String("libqt6widgets6")), qPrintable(window));
    // Both descriptions say what the station does beyond the live wind.
    for (const QString& package : pDebs.keys()) {
        const QString description = Field(package, "Description");
        for (const char* word : {"history", "MQTT", "Home Assistant"})
            QVERIFY2(description.contains(QLatin1String(word)), qPrintable(description));
    }
}

void TestPackage::programsOnThePath() {
    // Only the window and the service are on the PATH, each with its manual page.
    QStringList programs;
    for (const QString& package : pDebs.keys()) {
        const QDir bin(QDir(Root(package)).filePath(QStringLiteral("usr/bin")));
        // Every entry in a package's usr/bin needs a gzipped section-1 manual page of the same
        // name in the same package.
        for (const QString& program : bin.entryList(QDir::Files | QDir::System)) {
            programs << program;
            QVERIFY2(QFile::exists(
                         QDir(Root(package)).filePath("usr/share/man/man1/" + program + ".1.gz")),
                     qPrintable(program + " has no manual page in " + package));
        }
    }
    // Sorted so the result does not depend on the order of the packages.
    programs.sort();
    QCOMPARE(programs, (QStringList{"ventaro", "ventaro-service"}));
}

void TestPackage::lintianFindsNothing() {
    // findExecutable searches the PATH and returns empty text when lintian is absent.
    const QString lintian = QStandardPaths::findExecutable(QStringLiteral("lintian"));
    QVERIFY2(!lintian.isEmpty(), "lintian is missing (make deps installs it)");
    for (const QString& deb : pDebs) {
        // --tag-display-limit 0 lifts lintian's cap on repeated tags, so every finding is listed.
        const Result checked =
            Run(lintian, {QStringLiteral("--tag-display-limit"), QStringLiteral("0"), deb});
        QStringList findings;
        // Lines starting "E: " and "W: " are lintian's errors and warnings; other tags are
        // allowed.
        for (const QByteArray& line : checked.output.split('\n'))
            if (line.startsWith("E: ") || line.startsWith("W: "))
                findings << QString::fromUtf8(line);
        // All findings are printed together before the exit code is checked, so one failure shows
        // every problem.
        QVERIFY2(findings.isEmpty(), qPrintable(findings.join('\n')));
        QVERIFY2(checked.code == 0, checked.output.constData());
    }
}

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
