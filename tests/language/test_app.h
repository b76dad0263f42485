#pragma once
// The one application object of the test program (widgets need one).
#include <QApplication>

inline QApplication& testApp() {
    static int argc = 1;
    static char name[] = "test_language";
    static char* argv[] = {name, nullptr};
    static QApplication instance(argc, argv);
    return instance;
}
