// The Debian package as Debian users expect it: built from this build with CPack into a
// temporary folder, its binaries stripped, the copyright file and the compressed changelog in
// place, the service and its user unit installed, and lintian reporting no error.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Result {
    int code = -1;
    QByteArray output;
};

Result Run(const QString& program, const QStringList& arguments, int timeoutMs = 240000) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Result result;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        result.output = "timed out";
        return result;
    }
    result.output = process.readAll();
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
    void lintianFindsNoError();

private:
    QTemporaryDir work;
    QString deb;
    QString unpacked;
};

void TestPackage::initTestCase() {
    QVERIFY(work.isValid());
    const Result packed =
        Run(QStringLiteral(VENTARO_CPACK),
            {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
             QStringLiteral(VENTARO_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"),
             work.path()});
    QVERIFY2(packed.code == 0, packed.output.constData());
    const QStringList debs =
        QDir(work.path()).entryList({QStringLiteral("ventaro_*.deb")}, QDir::Files);
    QCOMPARE(debs.size(), 1);
    deb = QDir(work.path()).filePath(debs.first());
    unpacked = QDir(work.path()).filePath(QStringLiteral("root"));
    const Result extracted = Run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, unpacked});
    QVERIFY2(extracted.code == 0, extracted.output.constData());
}

void TestPackage::holdsWhatDebianExpects_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("contains");
    QTest::newRow("copyright") << "usr/share/doc/ventaro/copyright"
                               << QByteArray("Upstream-Name: Ventaro");
    QTest::newRow("user unit naming the installed service")
        << "usr/lib/systemd/user/ventaro.service"
        << QByteArray("\nExecStart=/usr/bin/ventaro-service\n");
    QTest::newRow("system-wide example")
        << "usr/share/doc/ventaro/examples/ventaro-system.service"
        << QByteArray(
               "\nExecStart=/usr/bin/ventaro-service --config /etc/ventaro/ventaroprefs.txt\n");
    QTest::newRow("service notes") << "usr/share/doc/ventaro/README.service"
                                   << QByteArray("systemctl --user enable --now ventaro");
    QTest::newRow("service executable") << "usr/bin/ventaro-service"
                                        << QByteArray("\x7f"
                                                      "ELF");
}

void TestPackage::holdsWhatDebianExpects() {
    QFETCH(QString, path);
    QFETCH(QByteArray, contains);
    QFile file(QDir(unpacked).filePath(path));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path + " is missing"));
    QVERIFY(file.readAll().contains(contains));
}

void TestPackage::binariesAreStripped() {
    // The changelog is compressed the Debian way and names the packaged version first.
    const Result changelog =
        Run(QStringLiteral("gzip"),
            {QStringLiteral("-dc"), QDir(unpacked).filePath("usr/share/doc/ventaro/changelog.gz")});
    QVERIFY2(changelog.code == 0, changelog.output.constData());
    QVERIFY2(changelog.output.startsWith("ventaro (" VENTARO_VERSION ") "),
             changelog.output.constData());

    int elfFiles = 0;
    QDirIterator files(unpacked, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.read(4) != "\x7f"
                                                               "ELF")
            continue;
        ++elfFiles;
        const Result sections = Run(QStringLiteral("readelf"), {QStringLiteral("-S"), path});
        QCOMPARE(sections.code, 0);
        QVERIFY2(!sections.output.contains(".debug_info") && !sections.output.contains(".symtab"),
                 qPrintable(path + " is not stripped"));
    }
    QVERIFY(elfFiles >= 2); // the window and the service at least
}

void TestPackage::lintianFindsNoError() {
    const QString lintian = QStandardPaths::findExecutable(QStringLiteral("lintian"));
    QVERIFY2(!lintian.isEmpty(), "lintian is missing (make deps installs it)");
    const Result checked =
        Run(lintian, {QStringLiteral("--tag-display-limit"), QStringLiteral("0"), deb});
    QStringList errors;
    for (const QByteArray& line : checked.output.split('\n'))
        if (line.startsWith("E: "))
            errors << QString::fromUtf8(line);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    // lintian exits non-zero for errors only (warnings are reported and allowed).
    QVERIFY2(checked.code == 0, checked.output.constData());
}

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
