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
        // The command-line twin's options: an action on a unit without the
        // window. Their values are never files to open.
        const auto valueOf = [&](const char* option, QString& into) {
            const QString name = QLatin1String(option);
            if (arg != name && !arg.startsWith(name + QLatin1Char('=')))
                return false;
            if (arg == name) {
                if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty()) {
                    cl.error = QStringLiteral("%1 needs a value").arg(name);
                    return true;
                }
                into = arguments[++i];
            } else {
                into = arg.mid(name.size() + 1);
                if (into.isEmpty())
                    cl.error = QStringLiteral("%1 needs a value").arg(name);
            }
            return true;
        };
        const auto action = [&](TCommandLine::Action a) {
            if (cl.action != TCommandLine::Action::None && cl.action != a)
                cl.error = QStringLiteral("only one of --info, --read, --write and --production may be given");
            cl.action = a;
        };
        if (arg == QLatin1String("--info")) {
            action(TCommandLine::Action::Info);
            continue;
        }
        if (valueOf("--read", cl.actionFile)) {
            action(TCommandLine::Action::Read);
            continue;
        }
        if (valueOf("--write", cl.actionFile)) {
            action(TCommandLine::Action::Write);
            continue;
        }
        if (valueOf("--production", cl.actionFile)) {
            action(TCommandLine::Action::Production);
            continue;
        }
        if (valueOf("--out", cl.outputDir))
            continue;
        QString count;
        if (valueOf("--count", count)) {
            bool ok = false;
            cl.count = count.toInt(&ok);
            if (!ok || cl.count < 1)
                cl.error = QStringLiteral("--count needs a whole number of units, at least 1");
            continue;
        }
        if (arg == QLatin1String("--template")) {
            cl.asTemplate = true;
            continue;
        }
        if (arg == QLatin1String("--no-verify")) {
            cl.verify = false;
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
    if (cl.error.isEmpty()) {
        using A = TCommandLine::Action;
        if (cl.asTemplate && cl.action != A::Write)
            cl.error = QStringLiteral("--template belongs to --write FILE");
        else if (!cl.verify && cl.action != A::Write && cl.action != A::Production)
            cl.error = QStringLiteral("--no-verify belongs to --write or --production");
        else if ((!cl.outputDir.isEmpty() || cl.count > 0) && cl.action != A::Production)
            cl.error = QStringLiteral("--out and --count belong to --production TEMPLATE");
        else if (cl.action == A::Production && cl.outputDir.isEmpty())
            cl.error = QStringLiteral("--production needs --out DIR, the folder for the units' files");
        else if (cl.action != A::None && cl.port.isEmpty())
            cl.error = QStringLiteral("--info, --read, --write and --production need --port PATH");
        else if ((cl.action == A::Write || cl.action == A::Production) && !QFileInfo(cl.actionFile).isFile())
            cl.error = QStringLiteral("%1: no such file").arg(cl.actionFile);
    }
    return cl;
}

QString CommandLineUsage() {
    return QStringLiteral("Usage: tarvo-programmer [SWITCH...] [--port PATH] [FILE]\n"
                          "       tarvo-programmer [SWITCH...] --port PATH --info | --read FILE | --write FILE\n"
                          "                        | --production TEMPLATE --out DIR\n"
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
                          "  --version       print the version and exit\n"
                          "\n"
                          "Without the window (needs --port; no display needed; progress on standard\n"
                          "error, one result line per unit on standard output):\n"
                          "  --info          identify the unit: serial number, firmware, feature\n"
                          "                  package, view\n"
                          "  --read FILE     read everything and save it to FILE, as Save would\n"
                          "  --write FILE    read everything, load FILE, write all and read back what\n"
                          "                  was written; --template: load FILE as a template;\n"
                          "                  --no-verify: do not read back\n"
                          "  --production TEMPLATE --out DIR [--count N] [--no-verify]\n"
                          "                  program unit after unit from TEMPLATE: DIR/<serial>.xml\n"
                          "                  per unit and a row in DIR/production.csv; ends after N\n"
                          "                  units, or on Ctrl+C after the current unit\n"
                          "Exit status: 0 everything done (and verified), 1 a unit refused a write,\n"
                          "failed verify, was lost or did not answer, 2 a usage or port error.\n");
}

