/*
 * Creates the one QApplication the end-to-end tests share, unless one exists.
 */
#include "SimFixture.h"

void ensureTestApplication() {
    static int argc = 1;
    static char name[] = "test_e2e";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}
