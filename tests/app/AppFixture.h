// Shared fixture of the window tests: a QApplication, a temporary working
// directory per test, instant blocking waits and a small language file.
#pragma once

#include "app/UnitMain.h"
#include "transport/platform/Sleeper.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class TApplication;
// The application object of the test program.
TApplication* testApplication();

// The language file the tests use: DE and EN blocks with a few keys.
extern const char* const kTestLanguages;

class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes text to a file in the working directory.
    void writeFile(const QString& name, const QByteArray& text) const;
    // Builds the window with the arguments; the language file is written first
    // unless withLanguages is false.
    std::unique_ptr<TFormMain> makeForm(const QStringList& args = {}, bool withLanguages = true);
    // Files of the working directory whose name starts with prefix.
    QStringList filesStartingWith(const QString& prefix) const;
    QByteArray readFile(const QString& name) const;
    // The log files in the log folder (absolute paths, by name; readFile takes them).
    QStringList logFiles() const;

    QTemporaryDir dir;
    QString previousDir;
    platform::InstantSleeper sleeper;
};

// A fake sysfs tree: ttys with the given drivers ("" = no driver link).
using TtyList = std::vector<std::pair<std::string, std::string>>;
class FakeSysfs {
public:
    explicit FakeSysfs(const TtyList& ttys);
    std::string root() const { return dir_.path().toStdString(); }

private:
    QTemporaryDir dir_;
};
