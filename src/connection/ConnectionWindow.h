// What the connection controller needs of its view, and nothing more: the
// state of the controls it works (the Start button and its neighbours), the
// status bar, the marks of the groups that have something to write, the
// texts of the current language, the debug log and how long a pause lasts. The
// window implements it (src/app/CompositionRoot.cpp) and passes the clicks of
// those controls to the controller; the controller names no widget.
#pragma once

#include "app/TextTable.h"
#include "connection/ConnectionState.h"

#include <QString>

#include <cstdint>
#include <string>

class QTimer;
namespace platform {
class ISleeper;
}

class IConnectionWindow {
public:
    virtual ~IConnectionWindow() = default;

    // ------------------------------------------------ the connection's controls
    // Start is down: the technician wants a connection.
    virtual bool startDown() const = 0;
    // Start goes up (the connection ended and does not come back); its change
    // reaches the controller as any change of Start does.
    virtual void releaseStart() = 0;
    // Start pressed (true) or released from code, as a technician would: an
    // unattended run's way to connect and disconnect.
    virtual void setStartDown(bool down) = 0;
    virtual void setStartText(const QString& text) = 0;
    // Start's caption beside its icon (while connecting) or under it.
    virtual void setStartTextBeside(bool beside) = 0;
    virtual void setProgrammerResetEnabled(bool enabled) = 0;
    // The switch between the views: disabled while connecting.
    virtual void setViewSwitchEnabled(bool enabled) = 0;
    // The test loop's button is shown (the TEST variant) / the loop ended.
    virtual bool testLoopShown() const = 0;
    virtual void endTestLoop() = 0;
    // The command typed on the Console tab.
    virtual QString manualCommandText() const = 0;
    // The port chosen.
    virtual QString portName() const = 0;
    // The 100 ms tick.
    virtual QTimer& tick() = 0;

    // ------------------------------------------------ groups with something to write
    // The group of a write button (by name) has something to write; a group's
    // mark goes when no unit is connected.
    virtual bool writeMarked(const char* writeButton) const = 0;
    virtual void clearWriteMark(const char* writeButton) = 0;

    // ------------------------------------------------ status bar and texts
    virtual void setStatus(const QString& text, StatusColour colour) = 0;
    virtual StatusColour statusColour() const = 0;
    // The status bar's text, and a new text in the colour it has.
    virtual QString statusText() const = 0;
    virtual void setStatusText(const QString& text) = 0;
    virtual const QString& text(TextKey key) const = 0;
    // A program text of the current language, else the English fallback.
    virtual QString programText(const char* key, const char* fallback) const = 0;
    // The Start button's caption while disconnected.
    virtual QString startCaption() const = 0;

    // ------------------------------------------------ debug log
    // Milliseconds of the log's clock.
    virtual std::int32_t logTime() const = 0;
    // A line of the debug view (and of the log file when one is open).
    virtual void debugLog(const std::string& text) = 0;
    // A line of the manual-answer view; withLogFile: also to the log file.
    virtual void manualAnswer(const std::string& text, bool withLogFile) = 0;
    virtual void flushLog() = 0;

    // ------------------------------------------------ pauses and the setting
    // How long a pause of ms milliseconds lasts here: ms, or 0 where waits
    // are instant (the tests' sleeper, which records the wait as if it had
    // slept). The controller does not block for a pause: it sleeps on a
    // timer of its own and runs what follows the pause when it fires; a
    // pause of 0 runs it at once.
    virtual int pauseMs(int ms) = 0;
    virtual platform::ISleeper& sleeper() = 0;
    // The 19200-baud adapter (wake-up sequence) instead of the 9600-baud one.
    virtual bool highBaud() const = 0;
    // The Lumo view is shown (write-all writes its buttons).
    virtual bool lumoView() const = 0;
    // Switches the view as the view switch does (a front with one view
    // keeps it).
    virtual void setLumoView(bool lumo) = 0;
    // The TEST variant (the test loop exists).
    virtual bool testVariant() const = 0;
    // While Idle: the port list and its choice, until a port is chosen.
    virtual void idleTick() = 0;
    // The 19200-baud start shows the page a technician starts with.
    virtual void showStartPage() = 0;
    // True while a decoder shows a unit's answer in the controls.
    virtual void setShowingAnswer(bool showing) = 0;
};
