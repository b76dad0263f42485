#pragma once
// The history tests' event loop without a window: one QCoreApplication for
// the test program, and running its events until a condition holds.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

inline QCoreApplication& historyTestApplication() {
    static int argc = 1;
    static char name[] = "test_history";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// Runs events until done() holds or ms have passed; done()'s last answer.
inline bool runUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}
