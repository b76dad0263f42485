/*
 * Works out the program's per-user folders from the XDG variables on every call, and wraps one
 * INI-format QSettings file in typed getters and setters. The write options and the production
 * verify flag are stored as the words "true" and "false", and their getters treat only "false" as
 * off, so a missing key reads as on. The recent-file list is cleaned on every read, and adding or
 * removing a file rewrites that cleaned list. The command history is trimmed when written, and a
 * window place reads back only when a valid rectangle was stored.
 */
#include "app/ProgramSettings.h"

#include <QDir>

namespace {

// An XDG base folder: the variable when it holds an absolute path (the
// XDG base-directory rules ignore relative ones), else the fallback below $HOME.
QString xdgFolder(const char* variable, const char* fallbackBelowHome) {
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    // cleanPath drops doubled or trailing slashes, so a HOME of /home/u with ".config" gives
    // /home/u/.config.
    return QDir::cleanPath(QDir::homePath() + QLatin1Char('/') + QLatin1String(fallbackBelowHome));
}

constexpr const char* kProgramFolder = "tarvo-programmer";

} // namespace

QString settingsFilePath() {
    // Both %1 take the folder name, so an XDG_CONFIG_HOME of /tmp/c gives
    // /tmp/c/tarvo-programmer/tarvo-programmer.conf.
    return xdgFolder("XDG_CONFIG_HOME", ".config") + QStringLiteral("/%1/%1.conf").arg(QLatin1String(kProgramFolder));
}

QString logFolderPath() {
    return xdgFolder("XDG_STATE_HOME", ".local/state") + QStringLiteral("/%1/logs").arg(QLatin1String(kProgramFolder));
}

QString backupFolderPath() {
    return xdgFolder("XDG_DATA_HOME", ".local/share") + QStringLiteral("/%1/backups").arg(QLatin1String(kProgramFolder));
}

bool placeFitsScreens(const QRect& frame, const QList<QRect>& availableAreas) {
    // An empty or inverted frame never fits, and neither does any frame when no areas are given.
    if (!frame.isValid())
        return false;
    for (const QRect& area : availableAreas) {
        // contains() lets the frame touch the area's edges, but the frame must lie within a single
        // screen; spanning two screens does not count.
        if (area.contains(frame))
            return true;
    }
    return false;
}

TProgramSettings::TProgramSettings(const QString& path) : settings_(path, QSettings::IniFormat) {}

QString TProgramSettings::language() const {
    return settings_.value(QStringLiteral("window/language")).toString();
}

void TProgramSettings::setLanguage(const QString& code) {
    settings_.setValue(QStringLiteral("window/language"), code);
}

std::optional<bool> TProgramSettings::lumoView() const {
    const QString view = settings_.value(QStringLiteral("window/view")).toString();
    // Any other text, including the empty string of a missing key, gives nullopt so the caller
    // picks its own default.
    if (view == QLatin1String("lumo"))
        return true;
    if (view == QLatin1String("full"))
        return false;
    return std::nullopt;
}

void TProgramSettings::setLumoView(bool lumo) {
    settings_.setValue(QStringLiteral("window/view"), lumo ? QStringLiteral("lumo") : QStringLiteral("full"));
}

// Anything but the word "false" keeps them on.
bool TProgramSettings::showChangesBeforeWriting() const {
    return settings_.value(QStringLiteral("writing/showChanges")).toString() != QLatin1String("false");
}

void TProgramSettings::setShowChangesBeforeWriting(bool on) {
    // Stored as words because the getter compares text, so a stored "0" would read back as on.
    settings_.setValue(QStringLiteral("writing/showChanges"), on ? QStringLiteral("true") : QStringLiteral("false"));
}

bool TProgramSettings::verifyAfterWriting() const {
    return settings_.value(QStringLiteral("writing/verify")).toString() != QLatin1String("false");
}

void TProgramSettings::setVerifyAfterWriting(bool on) {
    settings_.setValue(QStringLiteral("writing/verify"), on ? QStringLiteral("true") : QStringLiteral("false"));
}

TProgramSettings::ProductionChoice TProgramSettings::productionChoice() const {
    ProductionChoice choice;
    choice.templatePath = settings_.value(QStringLiteral("production/template")).toString();
    choice.outputDir = settings_.value(QStringLiteral("production/output")).toString();
    // A missing key reads as true, which matches the struct's default.
    choice.verify = settings_.value(QStringLiteral("production/verify")).toString() != QLatin1String("false");
    return choice;
}

void TProgramSettings::setProductionChoice(const ProductionChoice& choice) {
    settings_.setValue(QStringLiteral("production/template"), choice.templatePath);
    settings_.setValue(QStringLiteral("production/output"), choice.outputDir);
    settings_.setValue(QStringLiteral("production/verify"),
                       choice.verify ? QStringLiteral("true") : QStringLiteral("false"));
}

QString TProgramSettings::lastPort() const {
    return settings_.value(QStringLiteral("connection/lastPort")).toString();
}

void TProgramSettings::setLastPort(const QString& port) {
    settings_.setValue(QStringLiteral("connection/lastPort"), port);
}

QString TProgramSettings::saveFolder() const {
    return settings_.value(QStringLiteral("files/saveFolder")).toString();
}

void TProgramSettings::setSaveFolder(const QString& folder) {
    settings_.setValue(QStringLiteral("files/saveFolder"), folder);
}

QString TProgramSettings::loadFolder() const {
    return settings_.value(QStringLiteral("files/loadFolder")).toString();
}

void TProgramSettings::setLoadFolder(const QString& folder) {
    settings_.setValue(QStringLiteral("files/loadFolder"), folder);
}

QStringList TProgramSettings::recentFiles() const {
    QStringList files = settings_.value(QStringLiteral("files/recent")).toStringList();
    // Empty entries are dropped, and removeDuplicates keeps the first copy, which is the newest
    // one.
    files.removeAll(QString());
    files.removeDuplicates();
    while (files.size() > kRecentFiles)
        files.removeLast();
    return files;
}

void TProgramSettings::addRecentFile(const QString& path) {
    // Going through recentFiles cleans and trims the stored list before the change; adding c to
    // [a,b,c,d,e] gives [c,a,b,d,e], and adding f gives [f,a,b,c,d].
    QStringList files = recentFiles();
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > kRecentFiles)
        files.removeLast();
    settings_.setValue(QStringLiteral("files/recent"), files);
}

void TProgramSettings::removeRecentFile(const QString& path) {
    QStringList files = recentFiles();
    // A path that is not in the list still rewrites the cleaned list.
    files.removeAll(path);
    settings_.setValue(QStringLiteral("files/recent"), files);
}

QStringList TProgramSettings::commandHistory() const {
    return settings_.value(QStringLiteral("console/history")).toStringList();
}

void TProgramSettings::setCommandHistory(const QStringList& commands) {
    // Only the newest kHistoryKept commands are kept, so of 250 commands mid(50) keeps the last
    // 200, and a shorter list is stored whole.
    settings_.setValue(QStringLiteral("console/history"), commands.mid(qMax<qsizetype>(0, commands.size() - kHistoryKept)));
}

std::optional<TWindowPlace> TProgramSettings::windowPlace() const {
    const QRect frame = settings_.value(QStringLiteral("window/frame")).toRect();
    // A missing key converts to a null QRect, which is invalid, so no place is returned; a missing
    // maximized flag reads as false.
    if (!frame.isValid())
        return std::nullopt;
    return TWindowPlace{frame, settings_.value(QStringLiteral("window/maximized")).toBool()};
}

void TProgramSettings::setWindowPlace(const TWindowPlace& place) {
    settings_.setValue(QStringLiteral("window/frame"), place.frame);
    settings_.setValue(QStringLiteral("window/maximized"), place.maximized);
}
