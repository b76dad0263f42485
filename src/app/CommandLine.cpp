/*
 * Turns the program's arguments into a TCommandLine in one pass, then checks the options against
 * each other. Each argument is tried in a fixed order: help or version, --port, an action or a
 * companion option with a value, a plain flag, an unknown option, and finally a case-insensitive
 * word switch or a file to open. A problem does not stop the pass; it lands in the single error
 * text. The cross checks after the loop run only while that text is still empty. ActionNeedsUnit
 * serves those checks, and CommandLineUsage holds the help text.
 */
#include "app/CommandLine.h"

#include "history/HistoryEntry.h"
#include "history/HistoryStore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>

TCommandLine EvaluateCommandLine(const QStringList& arguments) {
    // Each language word with the object name of the menu item it checks; a null item, as for DE,
    // leaves checkedLanguageItem at its default.
    static const struct {
        const char* code;
        const char* item;
    } kLanguages[] = {{"DE", nullptr},     {"EN", "Englisch1"},  {"RU", "Russisch1"},
                      {"SP", "Spanisch1"}, {"F", "Franzsisch1"}, {"I", "Italienisch1"}};
    TCommandLine cl;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        // Help and version only set their flags; the pass goes on, so later arguments are still
        // evaluated and may still set an error.
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            cl.help = true;
            continue;
        }
        if (arg == QLatin1String("--version")) {
            cl.version = true;
            continue;
        }
        if (arg == QLatin1String("--port") || arg.startsWith(QLatin1String("--port="))) {
            // "--port=" is seven characters, so mid(7) yields the path of the joined form, e.g.
            // "--port=/dev/ttyUSB0" gives "/dev/ttyUSB0"; for the bare form it yields an empty
            // text that the next argument replaces.
            QString path = arg.mid(7);
            if (arg == QLatin1String("--port")) {
                if (i + 1 >= arguments.size()) {
                    cl.error = QStringLiteral("--port needs a port path, e.g. --port /dev/ttyUSB0");
                    continue;
                }
                // The bare form takes the next argument whatever it is, even one starting with
                // '-', and skips over it.
                path = arguments[++i];
            }
            // An empty path, joined or separate, is an error, and a path given twice is refused
            // rather than ignored.
            if (path.isEmpty()) {
                cl.error = QStringLiteral("--port needs a port path, e.g. --port /dev/ttyUSB0");
            } else if (cl.ports.contains(path)) {
                cl.error = QStringLiteral("--port %1 is given twice").arg(path);
            } else {
                // The first path is the one chosen for single-unit use; ports keeps all of them in
                // order.
                if (cl.port.isEmpty())
                    cl.port = path;
                cl.ports << path;
            }
            continue;
        }
        // The command-line twin's options: an action on a unit without the
        // window. Their values are never files to open.
        const auto valueOf = [&](const char* option, QString& into) {
            // Returns false only when arg is some other option. Otherwise it consumes the argument
            // and returns true even after setting an error, so the caller moves on: "--out DIR"
            // takes DIR and advances i, "--out=DIR" takes the part after '=', and "--out" at the
            // end leaves into untouched with an error.
            const QString name = QLatin1String(option);
            if (arg != name && !arg.startsWith(name + QLatin1Char('=')))
                return false;
            if (arg == name) {
                // An empty next argument is not taken, so i stays put and that empty argument is
                // later dropped as no file.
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
        // Naming the same action twice is allowed; a different one sets the conflict error, and
        // the later action still replaces the earlier one.
        const auto action = [&](TCommandLine::Action a) {
            if (cl.action != TCommandLine::Action::None && cl.action != a)
                cl.error = QStringLiteral("only one of --info, --read, --write, --production, --history, --restore and "
                                          "--list-ports may be given");
            cl.action = a;
        };
        if (arg == QLatin1String("--info")) {
            action(TCommandLine::Action::Info);
            continue;
        }
        // --read, --write and --production share actionFile, and --history and --restore share
        // serial, so of two such options the later value stands.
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
        if (valueOf("--history", cl.serial)) {
            action(TCommandLine::Action::History);
            continue;
        }
        if (valueOf("--restore", cl.serial)) {
            action(TCommandLine::Action::Restore);
            continue;
        }
        // The || chain stops at the first option that matches, so each argument fills at most one
        // of these fields.
        if (valueOf("--at", cl.restoreAt) || valueOf("--history-db", cl.historyDb) || valueOf("--station", cl.station))
            continue;
        if (valueOf("--out", cl.outputDir))
            continue;
        QString count;
        if (valueOf("--count", count)) {
            bool ok = false;
            // toInt leaves ok false for text that is no number: "--count=0" and "--count=ten" both
            // end in the error, while "--count 5" gives 5.
            cl.count = count.toInt(&ok);
            if (!ok || cl.count < 1)
                cl.error = QStringLiteral("--count needs a whole number of units, at least 1");
            continue;
        }
        if (arg == QLatin1String("--all-ports")) {
            cl.allPorts = true;
            continue;
        }
        if (arg == QLatin1String("--list-ports")) {
            action(TCommandLine::Action::ListPorts);
            continue;
        }
        // Options without a value: each name points at its field in cl and the value to store
        // there; --no-verify stores false into verify, the others store true.
        const struct {
            const char* name;
            bool* flag;
            bool value;
        } flags[] = {{"--template", &cl.asTemplate, true}, {"--no-verify", &cl.verify, false},
                     {"--any-unit", &cl.anyUnit, true},    {"--dry-run", &cl.dryRun, true},
                     {"--json", &cl.json, true}};
        bool isFlag = false;
        for (const auto& f : flags) {
            if (arg == QLatin1String(f.name)) {
                *f.flag = f.value;
                isFlag = true;
            }
        }
        if (isFlag)
            continue;
        // Anything else that looks like an option is a typing error: obeying
        // the rest of the line without it could write what was not meant.
        if (arg.startsWith(QLatin1Char('-'))) {
            // Only the first unknown option is named here, though an error from a later option
            // with a value or --port still replaces it.
            if (cl.error.isEmpty())
                cl.error = QStringLiteral("unknown option %1").arg(arg);
            continue;
        }
        // Word switches compare in upper case, so "test", "Test" and "TEST" match alike;
        // variantName takes the word as it was written.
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
            // ADVANCED turns off the simplified view and marks the view as given, so it wins over
            // the stored choice.
            cl.lumoView = false;
            cl.viewGiven = true;
            isSwitch = true;
        }
        // At most one language matches a word; a later language word replaces the code set by an
        // earlier one.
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
    // The cross checks run only when the pass found no error, and only the first rule broken is
    // reported, so their order decides the message.
    if (cl.error.isEmpty()) {
        using A = TCommandLine::Action;
        // Example: "--info --dry-run --no-verify" reports that --dry-run belongs to --write, not
        // the --no-verify conflict that comes later. Actions that need a unit require --port or
        // --all-ports. The existence of the --write or --production file is the last rule, checked
        // only once every option fits.
        if (cl.asTemplate && cl.action != A::Write)
            cl.error = QStringLiteral("--template belongs to --write FILE");
        else if ((cl.anyUnit || cl.dryRun) && cl.action != A::Write)
            cl.error = QStringLiteral("--any-unit and --dry-run belong to --write FILE");
        else if (cl.dryRun && !cl.verify)
            cl.error = QStringLiteral("--dry-run writes nothing: --no-verify has no meaning with it");
        else if (cl.json && (cl.action == A::None || cl.action == A::Restore))
            cl.error = QStringLiteral("--json belongs to --info, --read, --write, --production, --history or --list-ports");
        else if ((cl.action == A::History || cl.action == A::Restore) && !history::isSerialText(cl.serial))
            cl.error = QStringLiteral("%1 is no serial number: give the twelve digits the window shows").arg(cl.serial);
        else if (!cl.restoreAt.isEmpty() && cl.action != A::Restore)
            cl.error = QStringLiteral("--at belongs to --restore SERIAL");
        else if (!cl.restoreAt.isEmpty() && !history::parseTime(cl.restoreAt).isValid())
            cl.error = QStringLiteral("--at needs a time as the history shows it, e.g. \"2026-12-17 14:03:07\"");
        else if (cl.action == A::History && !cl.port.isEmpty())
            cl.error = QStringLiteral("--history takes no --port");
        else if (!cl.historyDb.isEmpty() && !history::parseServerAddress(cl.historyDb).error.isEmpty())
            cl.error = QStringLiteral("--history-db: %1").arg(history::parseServerAddress(cl.historyDb).error);
        else if (cl.action == A::ListPorts && !cl.port.isEmpty())
            cl.error = QStringLiteral("--list-ports takes no --port");
        else if (!cl.verify && cl.action != A::Write && cl.action != A::Production)
            cl.error = QStringLiteral("--no-verify belongs to --write or --production");
        else if ((!cl.outputDir.isEmpty() || cl.count > 0) && cl.action != A::Production)
            cl.error = QStringLiteral("--out and --count belong to --production TEMPLATE");
        else if (cl.action == A::Production && cl.outputDir.isEmpty())
            cl.error = QStringLiteral("--production needs --out DIR, the folder for the units' files");
        else if (cl.allPorts && cl.action != A::Production)
            cl.error = QStringLiteral("--all-ports belongs to --production TEMPLATE");
        else if (cl.allPorts && !cl.port.isEmpty())
            cl.error = QStringLiteral("--all-ports and --port exclude each other");
        else if (cl.ports.size() > 1 && cl.action != A::Production)
            cl.error = QStringLiteral("several --port belong to --production TEMPLATE; the other actions work on one unit");
        else if (ActionNeedsUnit(cl.action) && cl.port.isEmpty() && !cl.allPorts)
            cl.error = QStringLiteral("--info, --read, --write, --production and --restore need --port PATH");
        else if ((cl.action == A::Write || cl.action == A::Production) && !QFileInfo(cl.actionFile).isFile())
            cl.error = QStringLiteral("%1: no such file").arg(cl.actionFile);
    }
    // Every field is filled as far as the pass got, even when error is set; a --write whose file
    // is missing still carries action Write and its actionFile.
    return cl;
}

// The actions that talk to a unit. None, ListPorts and History give false, so the cross checks ask
// no --port of them.
bool ActionNeedsUnit(TCommandLine::Action action) {
    using A = TCommandLine::Action;
    return action == A::Info || action == A::Read || action == A::Write || action == A::Production ||
           action == A::Restore;
}

QString CommandLineUsage() {
    // A fixed text that the parser never reads: an option added to or changed in
    // EvaluateCommandLine shows here only when this text is edited too.
    return QStringLiteral(
        "Usage: tarvo-programmer [SWITCH...] [--port PATH] [FILE]\n"
        "       tarvo-programmer [SWITCH...] --port PATH ACTION [OPTION...]\n"
        "       tarvo-programmer --list-ports | --help | --version\n"
        "\n"
        "Switches (any letter case, each a whole word):\n"
        "  ADVANCED        start the window in the full view with all parameter tabs\n"
        "                  (the actions below always work on every group of the unit)\n"
        "  LOGFILE         show the debug log and write it to a log file in\n"
        "                  $XDG_STATE_HOME/tarvo-programmer/logs (~/.local/state/...)\n"
        "  TEST            test edition: offers the microphone/speaker test loop\n"
        "  DE EN RU SP F I language of the window and of the progress texts\n"
        "                  (default: the last one chosen, else DE)\n"
        "\n"
        "FILE: a configuration file, loaded into the window once it is shown.\n"
        "\n"
        "Options:\n"
        "  --port PATH     add PATH (e.g. /dev/ttyUSB0 or the simulator's pty) to the\n"
        "                  port list and choose it\n"
        "  --help          print this text and exit\n"
        "  --version       print the version and exit\n"
        "  --list-ports    print the serial ports the window offers, the expected\n"
        "                  adapter first: path, port name, 'expected' or 'other'\n"
        "\n"
        "Actions without the window (need --port; no display needed; progress on\n"
        "standard error in the chosen language, one result line per unit on\n"
        "standard output). Files and paths are checked before the unit is touched.\n"
        "  --info          identify the unit (reads everything, as Start does)\n"
        "  --read FILE     read every group and save it to FILE, as Save would\n"
        "  --write FILE    read every group, load FILE, write every value that\n"
        "                  differs from the unit, read back and compare every value\n"
        "                  of the file with what the unit holds\n"
        "      --template    load FILE as a template (only its template values)\n"
        "      --any-unit    write a configuration saved from another unit all the\n"
        "                    same (otherwise refused: result 'other unit')\n"
        "      --dry-run     list the changes (field, read from the unit, to be\n"
        "                    written) and write nothing\n"
        "      --no-verify   do not read back (result 'written')\n"
        "  --production TEMPLATE --out DIR [--count N] [--no-verify]\n"
        "                  program unit after unit from TEMPLATE: DIR/<serial>.xml\n"
        "                  per unit and a row in DIR/production.csv; ends after N\n"
        "                  units verified (written with --no-verify), or on Ctrl+C\n"
        "                  after the current unit (a second Ctrl+C interrupts it)\n"
        "      --port P1 --port P2 ...  several adapters at once, one unit on each;\n"
        "                    N counts the units of all ports together\n"
        "      --all-ports   every adapter of the expected kind that is plugged in\n"
        "                  A serial number met twice (on two ports, or again later)\n"
        "                  is not programmed: result 'duplicate serial'\n"
        "  --restore SERIAL [--at TIME]\n"
        "                  write back, with read-back, what the unit SERIAL held when\n"
        "                  read at TIME (as --history shows it, local time); without\n"
        "                  --at, what it held before the latest write to it\n"
        "  --json          one JSON object per line instead of tab-separated fields\n"
        "\n"
        "The history (no --port needed):\n"
        "  --history SERIAL  the unit's entries, newest first, one per line: time,\n"
        "                  action, result, verified, firmware, feature package,\n"
        "                  station, user, file, groups, changes, detail\n"
        "  --history-db postgresql://USER@HOST:PORT/DATABASE\n"
        "                  share the history on this PostgreSQL server (password in\n"
        "                  ~/.pgpass); default: the server of the settings, if any\n"
        "  --station NAME  this station's name in the history (default: host name)\n"
        "\n"
        "Result line: serial number, result, firmware, feature package, seconds,\n"
        "backup file, saved file, detail (tab-separated; empty where none);\n"
        "--production adds the port.\n"
        "Results:\n"
        "  read            read (and saved) without writing\n"
        "  verified        written; every value of the file read back from the unit\n"
        "  written         written and confirmed, not read back (--no-verify)\n"
        "  dry run         --dry-run: the changes are listed above the result line\n"
        "  not written     a value of the file was not written (the detail names it)\n"
        "  verify failed   the unit holds another value than written\n"
        "  write refused   the unit refused a write, or a value did not fit\n"
        "  other unit      the configuration was saved from another unit\n"
        "  file refused    the file could not be loaded\n"
        "  save failed     the unit's configuration could not be saved\n"
        "  read failed     reading every group did not complete\n"
        "  unit lost       the unit stopped answering\n"
        "  no unit         no unit answered\n"
        "  duplicate serial  --production: a unit with this serial number was\n"
        "                  programmed in this run already, or is on another port\n"
        "  interrupted     Ctrl+C: the command under way was answered, the unit was\n"
        "                  told to leave service mode; the detail names the groups\n"
        "                  written and not written\n"
        "Exit status: 0 everything done (and verified), 1 a unit was not done as\n"
        "asked (any result but read, verified, written, dry run), 2 a usage, file\n"
        "or port error (nothing was sent to the unit), 130 interrupted by Ctrl+C.\n");
}
