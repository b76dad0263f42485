// What the connection controller needs of the window, and nothing more: the
// controls it works (the Start button and its neighbours), the status bar,
// the texts of the current language, the debug log and blocking waits. The
// window implements it (src/app/CompositionRoot.cpp); the controller never
// sees the window itself, so src/connection does not depend on src/app's
// window class.
#pragma once

#include "app/TextTable.h"
#include "connection/ConnectionState.h"

#include <QString>

#include <cstdint>
#include <string>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QTimer;
class QToolButton;
namespace platform {
class ISleeper;
}

// The controls of the window that belong to the connection. They live as
// long as the window (and the controller, a child object of the window).
struct ConnectionControls {
    QToolButton* start = nullptr; // SpeedButtonStart (checkable)
    QAbstractButton* programmerReset = nullptr;
    QAbstractButton* manualCommand = nullptr;
    QLineEdit* manualCommandText = nullptr;
    QAbstractButton* readAll = nullptr;
    QAbstractButton* writeAll = nullptr;
    QAbstractButton* viewSwitch = nullptr; // CheckBoxEasy: disabled while connecting
    QAbstractButton* testLoop = nullptr;   // shown only in the TEST variant
    QLineEdit* statusBar = nullptr;
    QComboBox* port = nullptr;
    QTimer* tick = nullptr; // the 100 ms tick
};

class IConnectionWindow {
public:
    virtual ~IConnectionWindow() = default;

    virtual const ConnectionControls& controls() const = 0;

    // ------------------------------------------------ status bar and texts
    virtual void setStatus(const QString& text, StatusColour colour) = 0;
    virtual StatusColour statusColour() const = 0;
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

    // ------------------------------------------------ waiting and the setting
    virtual void waitMs(int ms) = 0;
    virtual platform::ISleeper& sleeper() = 0;
    // The 19200-baud adapter (wake-up sequence) instead of the 9600-baud one.
    virtual bool highBaud() const = 0;
    // The Lumo view is shown (write-all writes its buttons).
    virtual bool lumoView() const = 0;
    // The TEST variant (the test loop exists).
    virtual bool testVariant() const = 0;
    // While Idle: the port list and its choice, until a port is chosen.
    virtual void idleTick() = 0;
    // The 19200-baud start shows the page a technician starts with.
    virtual void showStartPage() = 0;
    // True while a decoder shows a unit's answer in the controls.
    virtual void setShowingAnswer(bool showing) = 0;
};
