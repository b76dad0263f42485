#pragma once
// The application object of the program. An exception that an event handler
// lets escape ends the event loop; the entry then shows it in an error box.

#include <QApplication>
#include <QString>

#include <functional>
#include <optional>

class TApplication : public QApplication {
public:
    using QApplication::QApplication;

    // The message of the first exception that left an event handler (empty
    // for a thrown object that is not a std::exception).
    std::optional<QString> failure;

    bool notify(QObject* receiver, QEvent* event) override;
    // Records a failure and ends the event loop.
    void fail(const QString& message);
};

// Turns SIGINT, SIGTERM and SIGHUP into a call of onSignal on the event loop
// (the program closes its window, so the close handler still runs and the
// log file gets its last lines). Call once, after the application object
// exists.
void InstallQuitSignals(std::function<void()> onSignal);

// The standard error box of the program.
void ShowErrorBox(const QString& message);
