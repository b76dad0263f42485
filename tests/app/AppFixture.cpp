/*
 * Builds the state the window tests share: one QApplication for the whole program, a temporary
 * working directory set as current for each test, a language file with DE and EN blocks, and a
 * fake sysfs tree for serial-port lookup. SetUp must run before makeForm, since it creates the
 * application and switches into the test's directory, where makeForm writes languages.xml.
 * TearDown restores the previous working directory; the temporary directory is removed when the
 * fixture is destroyed. The forms it builds hold a pointer to the fixture's sleeper, so a form
 * must not outlive its fixture.
 */
#include "AppFixture.h"

#include "app/Application.h"
#include <QFile>

#include <filesystem>

// The EN block holds keys the DE block lacks: labelStatus3, labelStatus9 and SpeedButtonStart.
const char* const kTestLanguages = R"(<?xml version="1.0" encoding="utf-8"?>
<languages>
<language name="DE">
<labelTitel>Tarvo Programmierer</labelTitel>
<labelVersion>Version</labelVersion>
<labelStatus1>Bereit</labelStatus1>
<labelStatus19>Adapter gefunden</labelStatus19>
<labelStatus20>kein Adapter</labelStatus20>
<labelStatus21>Kein Adapter gefunden</labelStatus21>
<labelSprache2>Englisch</labelSprache2>
<LabelPhrase>Sprache</LabelPhrase>
<LabelBattery>Akku</LabelBattery>
<ButtonBattery_R>Akku lesen</ButtonBattery_R>
</language>
<language name="EN">
<labelTitel>Tarvo Programmer</labelTitel>
<labelVersion>Version</labelVersion>
<labelStatus1>Ready</labelStatus1>
<labelStatus3>Disconnecting</labelStatus3>
<labelStatus9>Please fill in</labelStatus9>
<labelStatus19>Adapter found</labelStatus19>
<labelStatus20>no adapter</labelStatus20>
<labelStatus21>No adapter found</labelStatus21>
<labelSprache2>English</labelSprache2>
<LabelPhrase>Phrase</LabelPhrase>
<LabelBattery>Battery</LabelBattery>
<ButtonBattery_R>Read battery</ButtonBattery_R>
<SpeedButtonStart>Connect</SpeedButtonStart>
</language>
</languages>
)";

namespace {
// argc and argv are static because QApplication keeps references to them for its whole life. The
// application is created on the first call and never deleted.
TApplication* application() {
    static int argc = 1;
    static char name[] = "test_app";
    static char* argv[] = {name, nullptr};
    static TApplication* app = new TApplication(argc, argv);
    return app;
}
} // namespace

TApplication* testApplication() {
    return application();
}

// The application is created before any widget exists. A failed ASSERT here stops the test before
// its body runs.
void AppTest::SetUp() {
    application();
    ASSERT_TRUE(dir.isValid());
    previousDir = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
}

void AppTest::TearDown() {
    QDir::setCurrent(previousDir);
}

// On an open failure, ASSERT_TRUE returns from this function and fails the test; nothing is
// written.
void AppTest::writeFile(const QString& name, const QByteArray& text) const {
    QFile f(QDir(dir.path()).filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// The sleeper is attached after construction, so only waits made after the constructor returns are
// instant.
std::unique_ptr<TFormMain> AppTest::makeForm(const QStringList& args, bool withLanguages) {
    if (withLanguages)
        writeFile(QStringLiteral("languages.xml"), kTestLanguages);
    auto form = std::make_unique<TFormMain>(args);
    form->sleeper = &sleeper;
    return form;
}

// Matches by glob prefix, sorted by name, and lists files only.
QStringList AppTest::filesStartingWith(const QString& prefix) const {
    return QDir(dir.path()).entryList({prefix + '*'}, QDir::Files, QDir::Name);
}

QStringList AppTest::logFiles() const {
    const QDir folder(logFolderPath());
    QStringList paths;
    for (const QString& name : folder.entryList({QStringLiteral("logfile_*")}, QDir::Files, QDir::Name))
        paths << folder.filePath(name);
    return paths;
}

// QDir::filePath leaves an absolute name unchanged, so the paths from logFiles work here as well.
// A missing file and an empty file both return an empty array.
QByteArray AppTest::readFile(const QString& name) const {
    QFile f(QDir(dir.path()).filePath(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// For each tty it creates root/class/tty/<tty>. When a driver is named, it also creates
// device/driver as a symlink to root/bus/drivers/<driver>. The filesystem calls throw on error, so
// a tty listed twice with a driver fails at create_symlink.
FakeSysfs::FakeSysfs(const TtyList& ttys) {
    namespace fs = std::filesystem;
    const fs::path root = dir_.path().toStdString();
    for (const auto& [tty, driver] : ttys) {
        const fs::path ttyDir = root / "class" / "tty" / tty;
        fs::create_directories(ttyDir);
        if (driver.empty())
            continue;
        const fs::path drv = root / "bus" / "drivers" / driver;
        fs::create_directories(drv);
        fs::create_directories(ttyDir / "device");
        fs::create_symlink(drv, ttyDir / "device" / "driver");
    }
}
