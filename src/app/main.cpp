// Program entry of the Tarvo Programmer.
#include "app/UnitMain.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <exception>
#include <optional>

namespace {

// Catches what an event handler throws: the event loop ends and the entry
// shows the message in an error box.
class TApplication : public QApplication {
public:
    using QApplication::QApplication;
    std::optional<QString> failure;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            fail(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            fail(QString());
        }
        return false;
    }

private:
    void fail(const QString& message) {
        if (!failure)
            failure = message;
        exit(0);
    }
};

void showError(const QString& message) {
    QMessageBox::critical(nullptr, QStringLiteral("Tarvo Programmer App"), message);
}

} // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const TCommandLine cl = EvaluateCommandLine(arguments);
    if (cl.help) {
        std::fputs(CommandLineUsage().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (cl.version) {
        std::printf("tarvo-programmer %s\n", TARVO_VERSION);
        return 0;
    }
    if (!cl.error.isEmpty()) {
        std::fprintf(stderr, "tarvo-programmer: %s\n\n%s", cl.error.toLocal8Bit().constData(),
                     CommandLineUsage().toLocal8Bit().constData());
        return 2;
    }

    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvo Programmer App"));
    try {
        TFormMain form(arguments);
        form.show();
        app.exec();
    } catch (const std::exception& e) {
        app.failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
        app.failure = QString();
    }
    if (app.failure)
        showError(*app.failure);
    return 0;
}
