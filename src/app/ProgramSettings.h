#pragma once
// What the program remembers between starts, and where the user's files go.
//
// The settings file is $XDG_CONFIG_HOME/tarvo-programmer/tarvo-programmer.conf
// (~/.config when the variable is unset), an INI file that QSettings reads and
// writes. Log files go to $XDG_STATE_HOME/tarvo-programmer/logs
// (~/.local/state), the backups of the units read to
// $XDG_DATA_HOME/tarvo-programmer/backups (~/.local/share). These places
// are looked up again at each use, so a test can point them elsewhere with
// the environment.

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <optional>

// The settings file of the user.
QString settingsFilePath();
// The folder of the log files (not created here).
QString logFolderPath();
// The folder of the automatic backups, one subfolder per unit (not created here).
QString backupFolderPath();

// The remembered window: its normal (not maximised) frame and whether it was
// maximised.
struct TWindowPlace {
    QRect frame;
    bool maximized = false;
};

// True when `frame` lies wholly inside the available area of one of the
// screens: only then is a remembered window place used again (a screen that
// was unplugged or a smaller resolution would put the window out of reach).
bool placeFitsScreens(const QRect& frame, const QList<QRect>& availableAreas);

class TProgramSettings {
public:
    // Recent configuration files kept in the File menu.
    static constexpr int kRecentFiles = 5;
    // Console commands kept between starts (the newest ones).
    static constexpr int kHistoryKept = 200;

    explicit TProgramSettings(const QString& path = settingsFilePath());

    // Language code ("DE", "EN", ...); empty when none was chosen yet.
    QString language() const;
    void setLanguage(const QString& code);
    // The Lumo view (true) or the full view (false); nothing when not stored.
    std::optional<bool> lumoView() const;
    void setLumoView(bool lumo);
    // The port of the last connection.
    QString lastPort() const;
    void setLastPort(const QString& port);
    // The folders the save and the load dialogs last used.
    QString saveFolder() const;
    void setSaveFolder(const QString& folder);
    QString loadFolder() const;
    void setLoadFolder(const QString& folder);
    // Newest first, at most kRecentFiles, no doubles.
    QStringList recentFiles() const;
    void addRecentFile(const QString& path);
    void removeRecentFile(const QString& path);
    // Oldest first, as the console's history keeps them.
    QStringList commandHistory() const;
    void setCommandHistory(const QStringList& commands);
    // Write-all: show the changes before writing, and read the written
    // groups back afterwards; both on unless turned off.
    bool showChangesBeforeWriting() const;
    void setShowChangesBeforeWriting(bool on);
    bool verifyAfterWriting() const;
    void setVerifyAfterWriting(bool on);
    // The production run's last template, output folder and verify choice.
    struct ProductionChoice {
        QString templatePath;
        QString outputDir;
        bool verify = true;
    };
    ProductionChoice productionChoice() const;
    void setProductionChoice(const ProductionChoice& choice);
    std::optional<TWindowPlace> windowPlace() const;
    void setWindowPlace(const TWindowPlace& place);

    // Writes pending changes to the file now.
    void sync() { settings_.sync(); }
    QString fileName() const { return settings_.fileName(); }

private:
    QSettings settings_;
};
