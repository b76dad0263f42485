// The installation: everything lands under any prefix where the program finds
// it, the installed program and simulator start, the desktop entry is valid,
// the adapter rule matches the adapters the program looks for, and the Debian
// package holds the same files and depends on what the program links.
#include <gtest/gtest.h>

#include "transport/platform/PortTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace {

struct ProcResult {
    int exitCode = -1;
    bool finished = false;
    QString out;
    QString err;
};

ProcResult run(const QString& program, const QStringList& args, const QString& cwd = {},
               int timeoutMs = 120000) {
    QProcess p;
    if (!cwd.isEmpty())
        p.setWorkingDirectory(cwd);
    p.start(program, args);
    ProcResult r;
    if (!p.waitForStarted(10000))
        return r;
    r.finished = p.waitForFinished(timeoutMs);
    if (!r.finished) {
        p.kill();
        p.waitForFinished();
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file below root, as paths relative to it, one per line in order
// (readable when a comparison fails).
std::string filesBelow(const QString& root) {
    QStringList files;
    QDir dir(root);
    QStringList pending{root};
    while (!pending.isEmpty()) {
        const QDir d(pending.takeFirst());
        for (const QFileInfo& fi : d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (fi.isDir() && !fi.isSymLink())
                pending << fi.filePath();
            else
                files << dir.relativeFilePath(fi.filePath());
        }
    }
    files.sort();
    return files.join('\n').toStdString();
}

std::string listed(const QStringList& files, const QString& folder = {}) {
    QStringList paths;
    for (const QString& f : files)
        paths << folder + f;
    paths.sort();
    return paths.join('\n').toStdString();
}

// What an installation holds, relative to its prefix.
const QStringList kInstalled = {
    "bin/tarvo-programmer",
    "bin/quillon-sim",
    "share/tarvo-programmer/languages.xml",
    "share/tarvo-programmer/help.html",
    "share/tarvo-programmer/help_de.html",
    "share/tarvo-programmer/help_es.html",
    "share/tarvo-programmer/help_fr.html",
    "share/tarvo-programmer/help_it.html",
    "share/tarvo-programmer/help_ru.html",
    "share/applications/tarvo-programmer.desktop",
    "share/icons/hicolor/scalable/apps/tarvo-programmer.svg",
    "share/metainfo/org.tarvo.Programmer.metainfo.xml",
    "share/mime/packages/tarvo-programmer.xml",
    "share/man/man1/tarvo-programmer.1.gz",
    "share/man/man1/quillon-sim.1.gz",
    "share/doc/tarvo-programmer/copyright",
    "share/doc/tarvo-programmer/changelog.gz",
    "share/lintian/overrides/tarvo-programmer",
    "lib/udev/rules.d/60-tarvo-programmer.rules",
};

// Runs a tool that may be missing; finished is false when it did not start.
ProcResult runIfInstalled(const QString& program, const QStringList& args) {
    if (QStandardPaths::findExecutable(program).isEmpty())
        return {};
    return run(program, args);
}

class Installed : public ::testing::Test {
protected:
    // One installation for all cases, into a prefix with a blank in its path.
    static void SetUpTestSuite() {
        root_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(root_->isValid());
        prefix_ = root_->filePath(QStringLiteral("tarvo prefix"));
        installRun_ = run(QStringLiteral(TARVO_CMAKE),
                          {"--install", QStringLiteral(TARVO_BUILD_DIR), "--prefix", prefix_});
    }
    static void TearDownTestSuite() { root_.reset(); }
    void SetUp() override {
        ASSERT_EQ(installRun_.exitCode, 0) << installRun_.out.toStdString() << installRun_.err.toStdString();
    }
    static QString at(const QString& relative) { return QDir(prefix_).filePath(relative); }
    static QString emptyFolder(const QString& name) {
        const QString path = root_->filePath(name);
        QDir().mkpath(path);
        return path;
    }

    static inline std::unique_ptr<QTemporaryDir> root_;
    static inline QString prefix_;
    static inline ProcResult installRun_;
};

TEST_F(Installed, EveryFileLandsUnderThePrefix) {
    EXPECT_EQ(filesBelow(prefix_), listed(kInstalled));
    for (const char* program : {"bin/tarvo-programmer", "bin/quillon-sim"})
        EXPECT_TRUE(QFileInfo(at(program)).isExecutable()) << program;
    EXPECT_EQ(readFile(at("share/tarvo-programmer/languages.xml")),
              readFile(QStringLiteral(TARVO_SOURCE_DIR "/data/languages.xml")));
}

TEST_F(Installed, ProgramFindsItsTextsAndHelpBesideItself) {
    // From a folder without a languages.xml, so only the installed one serves.
    const QString cwd = emptyFolder(QStringLiteral("version"));
    const ProcResult version = run(at("bin/tarvo-programmer"), {"--version"}, cwd);
    ASSERT_EQ(version.exitCode, 0) << version.err.toStdString();
    const QString data = QDir::cleanPath(at("share/tarvo-programmer"));
    EXPECT_EQ(
        version.out,
        QStringLiteral("tarvo-programmer 3.0\nlanguages.xml: %1/languages.xml\nhelp.html: %1/help.html\n")
            .arg(data));
}

// The window opens (offscreen), reads the installed language file, writes its
// log file into the user's state folder, closes on SIGTERM through its close
// handler, which ends the log file, and says nothing on standard error.
TEST_F(Installed, ProgramStartsWithItsTextsAndClosesCleanly) {
    const QString cwd = emptyFolder(QStringLiteral("start"));
    const QString home = emptyFolder(QStringLiteral("home"));
    const QString logs = home + QStringLiteral("/state/tarvo-programmer/logs");
    QProcess program;
    program.setWorkingDirectory(cwd);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_STATE_HOME", home + "/state");
    program.setProcessEnvironment(env);
    program.start(at("bin/tarvo-programmer"), {"LOGFILE"});
    ASSERT_TRUE(program.waitForStarted(10000));
    // The log file is made when the window is built; it is shown just after.
    QString log;
    for (int waited = 0; waited < 60000 && log.isEmpty(); waited += 100) {
        program.waitForFinished(100);
        ASSERT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().toStdString();
        const QStringList found = QDir(logs).entryList({"logfile_*.txt"}, QDir::Files);
        if (!found.isEmpty())
            log = QDir(logs).filePath(found.first());
    }
    ASSERT_FALSE(log.isEmpty()) << "no log file";
    program.waitForFinished(1500);
    ASSERT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().toStdString();
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_FALSE(err.contains("languages.xml")) << err.toStdString();
    EXPECT_TRUE(QDir(cwd).isEmpty()) << "nothing in the working folder";
    // The settings were written on closing.
    EXPECT_TRUE(QFileInfo::exists(home + "/config/tarvo-programmer/tarvo-programmer.conf"));

    // The port message in the log is the German text of the installed file
    // (no adapter, or one found), not an English fallback.
    const QString languages = QString::fromUtf8(readFile(at("share/tarvo-programmer/languages.xml")));
    QStringList german;
    for (const char* key : {"labelStatus19", "labelStatus21"}) {
        const auto m = QRegularExpression(QStringLiteral("<%1>([^<]*)</%1>").arg(key)).match(languages);
        ASSERT_TRUE(m.hasMatch()) << key;
        german << m.captured(1).trimmed();
    }
    const QString logText = QString::fromLocal8Bit(readFile(log));
    EXPECT_TRUE(logText.contains(german[0]) || logText.contains(german[1])) << logText.toStdString();
    EXPECT_TRUE(logText.contains("closed by user (ButtonCloseClick)!")) << logText.toStdString();
}

TEST_F(Installed, SimulatorStartsAndOffersItsPort) {
    QProcess sim;
    sim.start(at("bin/quillon-sim"), {});
    ASSERT_TRUE(sim.waitForStarted(10000));
    ASSERT_TRUE(sim.waitForReadyRead(30000));
    const QString path = QString::fromLocal8Bit(sim.readLine()).trimmed();
    EXPECT_TRUE(path.startsWith("/dev/pts/")) << path.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(30000));
    EXPECT_EQ(sim.exitCode(), 0);
}

TEST_F(Installed, DesktopEntryIsValidAndNamesTheInstalledProgramAndIcon) {
    const QString entry = at("share/applications/tarvo-programmer.desktop");
    const ProcResult validate = run(QStringLiteral("desktop-file-validate"), {entry});
    ASSERT_TRUE(validate.finished) << "desktop-file-validate (package desktop-file-utils) did not run";
    EXPECT_EQ(validate.exitCode, 0);
    EXPECT_EQ(validate.out + validate.err, QString()); // no warnings either

    const QString text = QString::fromUtf8(readFile(entry));
    // The prefix has a blank: the command is quoted. A file opened from the
    // file manager is handed over; configuration files name their MIME type.
    EXPECT_TRUE(text.contains("\nExec=\"" + at("bin/tarvo-programmer") + "\" %f\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nMimeType=application/x-tarvo-configuration;\n")) << text.toStdString();
    const QString mime = QString::fromUtf8(readFile(at("share/mime/packages/tarvo-programmer.xml")));
    EXPECT_TRUE(mime.contains("type=\"application/x-tarvo-configuration\"")) << mime.toStdString();
    const auto icon = QRegularExpression(QStringLiteral("\nIcon=([^\n]*)\n")).match(text);
    ASSERT_TRUE(icon.hasMatch());
    EXPECT_TRUE(QFileInfo::exists(at("share/icons/hicolor/scalable/apps/" + icon.captured(1) + ".svg")));
}

// One rule per adapter kind the program looks for. A key written with the
// wrong operator is a silent fault in udev (GROUP=="dialout" only compares),
// so every key is checked with its operator.
TEST_F(Installed, UdevRuleGivesDialoutTheAdaptersAndKeepsModemManagerAway) {
    const QString rules = QString::fromUtf8(readFile(at("lib/udev/rules.d/60-tarvo-programmer.rules")));
    const QRegularExpression pair(
        QStringLiteral(R"re(^\s*([A-Z_]+(?:\{[A-Za-z_]+\})?)\s*(==|!=|\+=|:=|=)\s*"([^"]*)"\s*$)re"));
    QMap<QString, QMap<QString, QString>> byDriver; // driver -> "KEY op" -> value
    for (const QString& line : rules.split('\n')) {
        if (line.trimmed().isEmpty() || line.trimmed().startsWith('#'))
            continue;
        QMap<QString, QString> keys;
        for (const QString& item : line.split(',')) {
            const auto m = pair.match(item);
            ASSERT_TRUE(m.hasMatch()) << "not a udev key: " << item.toStdString();
            keys.insert(m.captured(1) + ' ' + m.captured(2), m.captured(3));
        }
        ASSERT_TRUE(keys.contains("DRIVERS ==")) << line.toStdString();
        byDriver.insert(keys.value("DRIVERS =="), keys);
    }
    const QString cp210x = QString::fromLatin1(platform::AdapterDriver(true));
    const QString cdcAcm = QString::fromLatin1(platform::AdapterDriver(false));
    EXPECT_EQ(byDriver.keys(), (QStringList{cdcAcm, cp210x}));
    for (const QString& driver : byDriver.keys()) {
        const QMap<QString, QString>& keys = byDriver[driver];
        EXPECT_EQ(keys.value("SUBSYSTEM =="), "tty") << driver.toStdString();
        EXPECT_EQ(keys.value("GROUP ="), "dialout") << driver.toStdString();
        EXPECT_EQ(keys.value("MODE ="), "0660") << driver.toStdString();
        EXPECT_EQ(keys.value("TAG +="), "uaccess") << driver.toStdString();
        EXPECT_EQ(keys.value("ENV{ID_MM_DEVICE_IGNORE} ="), "1") << driver.toStdString();
    }
    EXPECT_EQ(byDriver[cp210x].value("KERNEL =="), "ttyUSB[0-9]*");
    EXPECT_EQ(byDriver[cdcAcm].value("KERNEL =="), "ttyACM[0-9]*");
}

// The packages that hold a library, by its file name (dpkg's database).
QStringList packagesOf(const QString& soname) {
    const ProcResult owner = run(QStringLiteral("dpkg"), {"-S", "*/" + soname});
    QStringList packages;
    for (const QString& line : owner.out.split('\n', Qt::SkipEmptyParts)) {
        const int colon = line.indexOf(QStringLiteral(": "));
        if (colon < 0 || !line.endsWith('/' + soname))
            continue;
        for (QString p : line.left(colon).split(',')) {
            p = p.trimmed();
            packages << p.left(p.indexOf(':') < 0 ? p.size() : p.indexOf(':'));
        }
    }
    return packages;
}

TEST_F(Installed, DebianPackageHoldsTheInstallationAndDependsOnWhatTheProgramLinks) {
    const QString out = emptyFolder(QStringLiteral("package"));
    const ProcResult cpack =
        run(QStringLiteral(TARVO_CPACK),
            {"--config", QStringLiteral(TARVO_BUILD_DIR "/CPackConfig.cmake"), "-B", out}, {}, 240000);
    ASSERT_EQ(cpack.exitCode, 0) << cpack.out.toStdString() << cpack.err.toStdString();
    const QStringList debs = QDir(out).entryList({"tarvo-programmer_*.deb"}, QDir::Files);
    ASSERT_EQ(debs.size(), 1);
    const QString deb = QDir(out).filePath(debs.first());

    // The files: the installation under /usr, nothing else.
    const QString unpacked = emptyFolder(QStringLiteral("unpacked"));
    ASSERT_EQ(run("dpkg-deb", {"-x", deb, unpacked}).exitCode, 0);
    EXPECT_EQ(filesBelow(unpacked), listed(kInstalled, "usr/"));
    EXPECT_TRUE(readFile(unpacked + "/usr/share/applications/tarvo-programmer.desktop")
                    .contains("\nExec=/usr/bin/tarvo-programmer %f\n"));

    // The control fields and the script that applies the rule at once.
    const ProcResult fields = run("dpkg-deb", {"-f", deb, "Package", "Depends"});
    EXPECT_TRUE(fields.out.startsWith("Package: tarvo-programmer\n")) << fields.out.toStdString();
    const QString maintainer = run("dpkg-deb", {"-f", deb, "Maintainer"}).out.trimmed();
    EXPECT_FALSE(maintainer.contains("localhost")) << maintainer.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^[^<>]+ <[^<>@\s]+@[^<>@\s]+\.[a-z]+>$)")).match(maintainer).hasMatch())
        << maintainer.toStdString();
    // The summary once, then the text as paragraphs (one blank in front of
    // each line, never two: that would be preformatted text).
    const QStringList description =
        run("dpkg-deb", {"-f", deb, "Description"}).out.split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(description.size(), 3);
    EXPECT_EQ(description.filter("Quillon DECT emergency-call units").size(), 1) << description.join('|').toStdString();
    for (const QString& line : description.mid(1)) {
        EXPECT_TRUE(line.startsWith(' ') && !line.startsWith("  ")) << line.toStdString();
        EXPECT_LE(line.size(), 80) << line.toStdString();
    }
    const QString depends = fields.out.section("Depends: ", 1);
    QSet<QString> dependsOn;
    for (const QString& d : depends.split(','))
        dependsOn << d.trimmed().section(' ', 0, 0);
    // The platform plugins that open the window: no library names them.
    EXPECT_TRUE(dependsOn.contains("qt6-qpa-plugins")) << depends.toStdString();
    // The SQLite driver of the unit history, a plugin too.
    EXPECT_TRUE(dependsOn.contains("libqt6sql6-sqlite")) << depends.toStdString();
    const QString control = emptyFolder(QStringLiteral("control"));
    ASSERT_EQ(run("dpkg-deb", {"-e", deb, control}).exitCode, 0);
    EXPECT_TRUE(QFileInfo(control + "/postinst").isExecutable());

    // Every library the two programs link directly comes from a package the
    // package depends on (the sanitizer runtimes of a test build aside).
    for (const char* program : {"usr/bin/tarvo-programmer", "usr/bin/quillon-sim"}) {
        const ProcResult dump = run("objdump", {"-p", unpacked + '/' + program});
        ASSERT_EQ(dump.exitCode, 0);
        const auto needed = QRegularExpression(QStringLiteral(R"(NEEDED\s+(\S+))")).globalMatch(dump.out);
        int count = 0;
        for (auto it = needed; it.hasNext();) {
            const QString soname = it.next().captured(1);
            ++count;
            if (soname.startsWith("libasan") || soname.startsWith("libubsan") || soname.startsWith("libtsan"))
                continue;
            const QStringList owners = packagesOf(soname);
            ASSERT_FALSE(owners.isEmpty()) << soname.toStdString();
            bool covered = false;
            for (const QString& p : owners)
                covered = covered || dependsOn.contains(p);
            EXPECT_TRUE(covered) << program << " links " << soname.toStdString() << " from "
                                 << owners.join(' ').toStdString()
                                 << ", not in Depends: " << depends.toStdString();
        }
        EXPECT_GT(count, 3) << program;
    }

    // Lintian, where it is installed: no errors. Warnings that are meant
    // carry an override with its reason in the package.
    const ProcResult lintian = runIfInstalled("lintian", {"--no-tag-display-limit", deb});
    if (lintian.finished) {
        const QStringList errors = lintian.out.split('\n').filter(QRegularExpression("^E: "));
        EXPECT_TRUE(errors.isEmpty()) << lintian.out.toStdString();
    }
}

TEST_F(Installed, AppStreamMetainfoIsValid) {
    const ProcResult validate =
        runIfInstalled("appstreamcli", {"validate", "--no-net", at("share/metainfo/org.tarvo.Programmer.metainfo.xml")});
    if (!validate.finished)
        GTEST_SKIP() << "appstreamcli (package appstream) is not installed";
    EXPECT_EQ(validate.exitCode, 0) << validate.out.toStdString() << validate.err.toStdString();
}

} // namespace
