// Shared fixture of the connection tests that need the window: an offscreen
// window with instant blocking waits, a language file with a distinct text per
// key, and a scripted unit on the master side of a real pseudo-terminal pair
// whose slave the real transfer engine opens (SessionFixture.h: the unit, the
// waits and the language file, shared with the tests without a window).
#pragma once

#include "SessionFixture.h"
#include "app/UnitMain.h"
#include "connection/Connection.h"
#include "transport/platform/Sleeper.h"

#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

class ConnTest : public ::testing::Test, public ScriptedLine {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the window (after writing the language file).
    void makeForm(const QStringList& args = {});
    CConnection& conn() { return (*form->connection); }
    const QString& text(TextKey k) const { return form->text(k); }

    void tick() { form->TimerTickTimer(); }

    // Start pressed in the 9600-baud mode: Connecting, "c 9" sent.
    void startLowBaud();
    // Connect, identify (serial 0012300001, package F0FF) and read the
    // firmware until the connection is Ready with nothing outstanding.
    void bringToReady();

    std::string debugText() const;
    std::string manualText() const;

    QTemporaryDir dir;
    QString previousDir;
    platform::InstantSleeper sleeper;
    std::unique_ptr<TFormMain> form;

private:
    CConnection* lineConnection() const override { return form ? form->connection : nullptr; }
};
