#pragma once
// An application object (QCoreApplication or QApplication) that turns an
// exception leaving an event handler into a recorded failure and the end of
// the event loop, instead of the end of the process. The caller says the
// failure where it belongs (a box, or standard error without a window).
// Also the quit signals (SIGINT, SIGTERM, SIGHUP), handled on the event loop.

#include <QCoreApplication>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

template <class Base>
class TCatchingApplication : public Base {
public:
    using Base::Base;

    // The message of the first exception that left an event handler (empty
    // for a thrown object that is not a std::exception).
    std::optional<QString> failure;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return Base::notify(receiver, event);
        } catch (const std::exception& e) {
            fail(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            fail(QString());
        }
        return false;
    }
    // Records a failure and ends the event loop.
    void fail(const QString& message) {
        if (!failure)
            failure = message;
        Base::exit(0);
    }
};

// The application of a run without a window: no platform plugin is loaded.
using TCoreApplication = TCatchingApplication<QCoreApplication>;

// onSignal runs on the event loop when one of the quit signals arrives.
void InstallQuitSignals(std::function<void()> onSignal);
