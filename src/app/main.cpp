// Program entry of the Tarvo Programmer.
#include "app/LanguageFile.h"
#include "app/Picture.h"
#include "app/StartupProbe.h"
#include "app/Application.h"
#include "app/UnitMain.h"
#include "app/CommandLine.h"
#include "app/BatchRun.h"
#include "app/HistoryRun.h"
#include "app/ProgramSettings.h"
#include "session/HeadlessFront.h"
#include "session/UnitSession.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <exception>

namespace {

// A run of the command line: the port given, the language given or the one
// the window last had, the edition given. Every group of the unit's edition
// is read and written, whatever view the window last had: what a script
// reads and writes must not depend on a window setting.
CHeadlessFront::Settings headlessSettings(const TCommandLine& cl) {
    CHeadlessFront::Settings settings;
    settings.port = cl.port;
    settings.variant = cl.variantName;
    settings.languageCode = cl.languageCode;
    if (!cl.languageGiven) {
        const QString stored = TProgramSettings().language().toUpper();
        for (const char* code : {"DE", "EN", "RU", "SP", "F", "I"})
            if (stored == QLatin1String(code))
                settings.languageCode = stored;
    }
    return settings;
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
        // With the data files the program would use from here: shows at once
        // whether an installation is complete.
        QCoreApplication core(argc, argv);
        std::printf("tarvo-programmer %s\n", TARVO_VERSION);
        for (const QString& name : {QStringLiteral("languages.xml"), QStringLiteral("help.html")}) {
            const QString path = findDataFile(name);
            std::printf("%s: %s\n", name.toLocal8Bit().constData(),
                        QFileInfo(path).isFile() ? path.toLocal8Bit().constData() : "not found");
        }
        return 0;
    }
    if (!cl.error.isEmpty()) {
        std::fprintf(stderr, "tarvo-programmer: %s (see --help)\n", cl.error.toLocal8Bit().constData());
        return 2;
    }
    if (cl.action == TCommandLine::Action::ListPorts) {
        QCoreApplication core(argc, argv);
        return ListPorts(cl, stdout);
    }
    if (cl.action == TCommandLine::Action::None && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // The window cannot open here; Qt would abort on the missing platform.
        std::fputs("tarvo-programmer: no display for the window, and no action given: use --info, "
                   "--read, --write or --production with --port, or start it on a desktop (see --help)\n",
                   stderr);
        return 2;
    }

    if (cl.action != TCommandLine::Action::None) {
        // The command-line twin needs no display and loads no platform
        // plugin: the unit's session runs without a window.
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            // What Qt would fall back to, without its warning line among the
            // progress texts (a script or a service has no session).
            const QByteArray runtime = QByteArray("/tmp/runtime-") + QByteArray::number(::getuid());
            if (::mkdir(runtime.constData(), 0700) == 0 || errno == EEXIST)
                qputenv("XDG_RUNTIME_DIR", runtime);
        }
        TCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Tarvo Programmer App"));
        try {
            const bool needsHistory = cl.action == TCommandLine::Action::History ||
                                      cl.action == TCommandLine::Action::Restore;
            const std::unique_ptr<history::CUnitHistory> history = OpenHistory(cl, stderr, nullptr);
            if (needsHistory && !history)
                return 2;
            if (cl.action == TCommandLine::Action::History)
                return PrintHistory(*history, cl, stdout, stderr);
            TCommandLine run = cl;
            QTemporaryDir restoreDir;
            if (cl.action == TCommandLine::Action::Restore) {
                // What the unit held then, written as a configuration file
                // is: loaded, written and read back like --write FILE.
                QString why;
                const QDateTime at = cl.restoreAt.isEmpty() ? QDateTime() : history::parseTime(cl.restoreAt);
                const auto point = history->restorePoint(cl.serial.trimmed(), at, &why);
                if (!point) {
                    std::fprintf(stderr, "tarvo-programmer: nothing to restore: %s\n", why.toLocal8Bit().constData());
                    return 2;
                }
                QSaveFile file(restoreDir.filePath(cl.serial.trimmed() + QStringLiteral(".xml")));
                if (!restoreDir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(point->content) < 0 ||
                    !file.commit()) {
                    std::fprintf(stderr, "tarvo-programmer: the configuration to restore cannot be written: %s\n",
                                 file.errorString().toLocal8Bit().constData());
                    return 2;
                }
                std::fprintf(stderr, "tarvo-programmer: restoring unit %s as read at %s on %s\n",
                             cl.serial.trimmed().toLocal8Bit().constData(),
                             history::shownTime(point->time).toLocal8Bit().constData(),
                             point->station.toLocal8Bit().constData());
                run.action = TCommandLine::Action::Write;
                run.actionFile = file.fileName();
                run.verify = true;
            }
            if (history)
                ReportSharedState(*history, stderr);
            CHeadlessFront front(headlessSettings(run));
            if (cl.logfileSwitch) {
                // The program runs on without a log file it cannot make.
                if (const auto problem = front.openLogFile())
                    std::fprintf(stderr, "tarvo-programmer: no log file: %s\n", problem->toLocal8Bit().constData());
            }
            CUnitSession session(front, front, nullptr);
            front.attach(session);
            TBatchRun batch(session, run, stdout, stderr);
            batch.setSessionSettings(headlessSettings(run));
            int exitCode = 2;
            QObject::connect(&batch, &TBatchRun::done, &app, [&exitCode](int code) {
                exitCode = code;
                QCoreApplication::exit(code);
            });
            InstallQuitSignals([&batch] { batch.interrupt(); });
            QTimer::singleShot(0, &batch, [&batch] { batch.start(); });
            app.exec();
            // What the shared server has not got yet goes with the next run.
            if (history && history->sharedState() != history::CUnitHistory::Shared::None && !history->flush())
                std::fprintf(stderr, "tarvo-programmer: %s\n", history->statusText().toLocal8Bit().constData());
            if (app.failure) {
                // An error that ended the event loop: said here, never in a box.
                std::fprintf(stderr, "tarvo-programmer: %s\n",
                             app.failure->isEmpty() ? "unexpected error" : app.failure->toLocal8Bit().constData());
                return 2;
            }
            return exitCode;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "tarvo-programmer: %s\n", e.what());
            return 2;
        }
    }

    TApplication app(argc, argv);
    InstallStartupProbe();
    QApplication::setApplicationName(QStringLiteral("Tarvo Programmer App"));
    // The icon of the window and the task bar; the desktop entry's name lets
    // the desktop match the window to its launcher.
    QApplication::setWindowIcon(ProgramIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("tarvo-programmer"));
    try {
        // Before the window: its session records into the history.
        const std::unique_ptr<history::CUnitHistory> history = OpenHistory(cl, stderr, nullptr);
        TFormMain form(arguments);
        // The window may be gone when a signal arrives (an exception ended the
        // loop and the error box is open): then the signal closes that box.
        QPointer<TFormMain> window(&form);
        InstallQuitSignals([window] {
            if (window)
                window->close();
            else
                QApplication::closeAllWindows();
        });
        form.show();
        app.exec();
    } catch (const std::exception& e) {
        app.failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
        app.failure = QString();
    }
    if (app.failure)
        ShowErrorBox(*app.failure);
    return 0;
}
