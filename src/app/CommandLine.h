// The program's command line: the switches of the original (variant, view,
// language, log file) and the options of this program (--port, files to
// open, --help, --version).
#pragma once

#include <QString>
#include <QStringList>

// The result of evaluating the command line.
struct TCommandLine {
    QString variantName = QStringLiteral("Quillon LUMO");
    bool logfileSwitch = false;
    bool lumoView = true;
    QString languageCode = QStringLiteral("DE");
    // Object name of the language menu item the switches checked
    // ("Deutsch1" when none did).
    QString checkedLanguageItem = QStringLiteral("Deutsch1");
    QString port; // --port PATH (the first one given)
    // Every --port given, in order: --production programs on each at once.
    QStringList ports;
    bool allPorts = false; // --all-ports: every adapter of the expected kind (--production)
    // A language switch or ADVANCED was given: it wins over the stored choice.
    bool languageGiven = false;
    bool viewGiven = false;
    // Files named on the command line (the desktop's "open with"): the last
    // one is loaded as a configuration once the window is shown.
    QStringList files;
    bool help = false;
    bool version = false;
    QString error; // a malformed option (e.g. --port without a path)
    // The command-line twin: one action on a unit, without the window.
    enum class Action { None, Info, Read, Write, Production, ListPorts, History, Restore };
    Action action = Action::None;
    QString actionFile; // --read / --write FILE, --production TEMPLATE
    bool asTemplate = false; // --template
    bool verify = true;      // --no-verify
    QString outputDir;       // --out DIR
    int count = 0;           // --count N (0: until stopped)
    bool anyUnit = false;    // --any-unit: a configuration of another unit is written all the same
    bool dryRun = false;     // --dry-run: the changes are listed, nothing is written
    bool json = false;       // --json: one JSON object per line instead of tab-separated fields
    QString serial;          // --history / --restore SERIAL (twelve digits)
    QString restoreAt;       // --at TIME (empty: undo of the latest write)
    QString historyDb;       // --history-db URI: the shared history server
    QString station;         // --station NAME: the station's name in the history
};
// Evaluates the arguments (without the program name).
TCommandLine EvaluateCommandLine(const QStringList& arguments);
// Whether the action works on a unit (needs --port).
bool ActionNeedsUnit(TCommandLine::Action action);
// The usage text printed by --help.
QString CommandLineUsage();
