#include "app/CommandLine.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>

TCommandLine EvaluateCommandLine(const QStringList& arguments) {
    static const struct {
        const char* code;
        const char* item;
    } kLanguages[] = {{"DE", nullptr},     {"EN", "Englisch1"},  {"RU", "Russisch1"},
                      {"SP", "Spanisch1"}, {"F", "Franzsisch1"}, {"I", "Italienisch1"}};
    TCommandLine cl;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            cl.help = true;
            continue;
        }
        if (arg == QLatin1String("--version")) {
            cl.version = true;
            continue;
        }
        if (arg == QLatin1String("--port") || arg.startsWith(QLatin1String("--port="))) {
            QString path = arg.mid(7);
            if (arg == QLatin1String("--port")) {
                if (i + 1 >= arguments.size()) {
                    cl.error = QStringLiteral("--port needs a port path, e.g. --port /dev/ttyUSB0");
                    continue;
                }
                path = arguments[++i];
            }
            if (path.isEmpty())
                cl.error = QStringLiteral("--port needs a port path, e.g. --port /dev/ttyUSB0");
            else
                cl.port = path;
            continue;
        }
        const QString upper = arg.toUpper();
        bool isSwitch = false;
        if (upper == QLatin1String("TEST")) {
            cl.variantName = arg;
            isSwitch = true;
        }
        if (upper == QLatin1String("LOGFILE")) {
            cl.logfileSwitch = true;
            isSwitch = true;
        }
        if (upper == QLatin1String("ADVANCED")) {
            cl.lumoView = false;
            cl.viewGiven = true;
            isSwitch = true;
        }
        for (const auto& lang : kLanguages) {
            if (upper == QLatin1String(lang.code)) {
                cl.languageCode = QLatin1String(lang.code);
                cl.languageGiven = true;
                isSwitch = true;
                if (lang.item)
                    cl.checkedLanguageItem = QLatin1String(lang.item);
                break;
            }
        }
        // Any other word that names a file (the desktop's "open with", a
        // file given in a terminal) is a configuration to load.
        if (!isSwitch) {
            const QString path = arg.startsWith(QLatin1String("file://")) ? QUrl(arg).toLocalFile() : arg;
            if (!path.isEmpty() && QFileInfo(path).isFile())
                cl.files << path;
        }
    }
    return cl;
}

QString CommandLineUsage() {
    return QStringLiteral("Usage: tarvo-programmer [SWITCH...] [--port PATH] [FILE]\n"
                          "\n"
                          "Switches (any letter case, each a whole word):\n"
                          "  ADVANCED        start in the full view with all parameter tabs\n"
                          "  LOGFILE         show the debug log and write it to a log file in\n"
                          "                  $XDG_STATE_HOME/tarvo-programmer/logs (~/.local/state/...)\n"
                          "  TEST            test edition: offers the microphone/speaker test loop\n"
                          "  DE EN RU SP F I language of the window (default: the last one chosen,\n"
                          "                  else DE)\n"
                          "\n"
                          "FILE: a configuration file, loaded into the window once it is shown.\n"
                          "\n"
                          "Options:\n"
                          "  --port PATH     add PATH (e.g. /dev/ttyUSB0 or the simulator's pty) to the\n"
                          "                  port list and choose it\n"
                          "  --help          print this text and exit\n"
                          "  --version       print the version and exit\n");
}

