// The reference of the start-up benchmark: the least a Qt program with a main
// window of tabs does. A QMainWindow with a two-page QTabWidget, of the size
// given as the first argument (WIDTHxHEIGHT, default 1180x720), shown, and the
// event loop run until the benchmark ends it. It carries the same start-up
// probe as the program.
#include "app/StartupProbe.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTabWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InstallStartupProbe();

    int width = 1180;
    int height = 720;
    if (argc > 1) {
        const QStringList parts = QString::fromLocal8Bit(argv[1]).split(QLatin1Char('x'));
        if (parts.size() == 2) {
            width = parts[0].toInt();
            height = parts[1].toInt();
        }
    }

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    auto* tabs = new QTabWidget(&window);
    tabs->addTab(new QLabel(QStringLiteral("First page")), QStringLiteral("First"));
    tabs->addTab(new QLabel(QStringLiteral("Second page")), QStringLiteral("Second"));
    window.setCentralWidget(tabs);
    window.resize(width, height);
    window.show();
    return app.exec();
}
