/*
 * Sets up and tears down the windowed connection fixture. SetUp creates one shared QApplication,
 * moves into a fresh temporary directory holding the test language file, and opens a scripted
 * unit; makeForm then builds the window aimed at that unit's pseudo-terminal. startLowBaud and
 * bringToReady press the window's Start button and reuse the shared line helpers to reach Ready.
 * TearDown closes any open connection before destroying the window, then the unit, and finally
 * restores the working directory.
 */
#include "ConnFixture.h"

#include "transport/Exchange.h"
#include "vartype/VTVector.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Only one application object may exist per process, so it is created on the first call and kept
// for every test; argc and argv are static because Qt keeps referring to them.
QApplication* application() {
    static int argc = 1;
    static char name[] = "test_connection";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}
} // namespace

// ------------------------------------------------------------------ fixture

void ConnTest::SetUp() {
    application();
    ASSERT_TRUE(dir.isValid());
    previousDir = QDir::currentPath();
    // The working directory becomes the temporary directory where the language file is written
    // next; TearDown switches back to previousDir.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    writeTestLanguages(dir.filePath(QStringLiteral("languages.xml")));
    unit = std::make_unique<ScriptedUnit>();
}

void ConnTest::TearDown() {
    // The connection is closed while the window still exists, since conn() reaches it through
    // form.
    if (form) {
        conn().closeConnection();
        form.reset();
    }
    unit.reset();
    QDir::setCurrent(previousDir);
}

void ConnTest::makeForm(const QStringList& args) {
    form = std::make_unique<TFormMain>(args);
    form->sleeper = &sleeper;
    form->portChosen = true; // the port list must not replace the pty path
    form->ui.ComboBoxComPort->setEnabled(true);
    // The slave path is typed into the port box so that pressing Start opens the scripted unit's
    // line.
    form->ui.ComboBoxComPort->setEditText(QString::fromStdString(unit->path()));
    form->ui.SpeedButtonStart->setEnabled(true);
    // The technician confirms every factory reset (no modal dialog in tests).
    form->confirmReset = [](const TResetQuestion&) { return true; };
}

void ConnTest::startLowBaud() {
    // With highBaud false, Start must leave the connection Connecting with an exchange object, and
    // the first command the unit reads is c 9.
    form->highBaud = false;
    form->ui.SpeedButtonStart->click();
    ASSERT_EQ(form->connection->state(), Conn::Connecting);
    ASSERT_TRUE(form->connection->exchange() != nullptr);
    expectCommand("c 9");
}

void ConnTest::bringToReady() {
    startLowBaud();
    answerUntilReady();
}

std::string ConnTest::debugText() const {
    return form->ui.RichEditDebug->toPlainText().toStdString();
}

std::string ConnTest::manualText() const {
    return form->ui.RichEditManualAnswer->toPlainText().toStdString();
}
