/*
 * Automatic backups of each unit's configuration. Each backup is named by its local time stamp
 * plus a number, and the three functions in the config namespace build, parse and order those
 * names. CUnitBackups listens for the end of a complete read-all and then gets the save bytes from
 * CConfigFiles. It creates the unit's folder and picks the first unused name for the current
 * second before writing the file atomically. Each attempt leaves a note (text, path as tip,
 * failure flag) and emits noteChanged for the window.
 */
#include "config/UnitBackups.h"

#include "app/DebugLog.h"
#include "app/ProgramSettings.h"
#include "config/ConfigWindow.h"
#include "config/AtomicFile.h"
#include "config/ConfigFiles.h"
#include "connection/Connection.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace config {

namespace {

// "YYYY-MM-DD_HH-MM-SS": 19 characters, digits and the separators below.
constexpr std::string_view kStampShape = "dddd-dd-dd_dd-dd-dd";

// Only the shape is checked, not the ranges: "9999-99-99_99-99-99" passes.
bool isStamp(std::string_view text) {
    if (text.size() != kStampShape.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (kStampShape[i] == 'd' ? (c < '0' || c > '9') : c != kStampShape[i])
            return false;
    }
    return true;
}

} // namespace

// Any number of 1 or less gives the plain name; number 3 gives "<stamp>_3.xml".
std::string backupFileName(std::time_t when, int number) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[64];
    const std::size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
    std::string name(stamp, n);
    if (number > 1)
        name += "_" + std::to_string(number);
    return name + ".xml";
}

bool parseBackupFileName(std::string_view name, std::string& stamp, int& number) {
    // The shortest backup name is the 19-character stamp plus ".xml", which is 23 characters. rest
    // is whatever lies between the two.
    if (name.size() < kStampShape.size() + 4 || !name.ends_with(".xml"))
        return false;
    const std::string_view head = name.substr(0, kStampShape.size());
    std::string_view rest = name.substr(kStampShape.size(), name.size() - kStampShape.size() - 4);
    if (!isStamp(head))
        return false;
    int n = 1;
    if (!rest.empty()) {
        // "_<n>" with n from 2 on, no leading zero.
        if (rest.size() < 2 || rest.size() > 10 || rest[0] != '_' || rest[1] == '0')
            return false;
        n = 0;
        for (const char c : rest.substr(1)) {
            if (c < '0' || c > '9')
                return false;
            n = n * 10 + (c - '0');
            // The limit keeps int from overflowing, so in practice at most eight digits pass. On
            // false, stamp and number keep whatever they held before.
            if (n > 99999999)
                return false;
        }
        if (n < 2)
            return false;
    }
    stamp.assign(head);
    number = n;
    return true;
}

bool backupMadeBefore(std::string_view a, std::string_view b) {
    std::string stampA, stampB;
    int numberA = 0, numberB = 0;
    const bool isA = parseBackupFileName(a, stampA, numberA);
    const bool isB = parseBackupFileName(b, stampB, numberB);
    if (isA != isB)
        return !isA; // other names sort first: they are never the last backup
    if (!isA)
        return a < b;
    // Stamps compare as text because their fields are fixed-width and ordered from year down to
    // second. Numbers compare as integers, so "_10" comes after "_9", the reverse of text order.
    return stampA != stampB ? stampA < stampB : numberA < numberB;
}

} // namespace config

namespace {

// Serial 1234 gives the folder "0001234".
QString serialFolderName(int serialNumber) {
    // As in the name a save proposes (config_%07d.xml).
    return QString::asprintf("%07d", serialNumber);
}

} // namespace

CUnitBackups::CUnitBackups(IConfigWindow& form, CConnection& connection, CConfigFiles& files, QObject* parent)
    : QObject(parent), form_(form), files_(files) {
    setObjectName(QStringLiteral("CUnitBackups"));
    // An incomplete read-all leaves no backup, and the returned path is not used.
    connect(&connection, &CConnection::readAllEnded, this, [this](bool complete) {
        if (complete)
            saveBackup();
    });
}

void CUnitBackups::clearNote() {
    if (!noteShown_)
        return;
    noteShown_ = false;
    emit noteChanged();
}

QString CUnitBackups::unitFolder(int serialNumber) {
    return backupFolderPath() + QLatin1Char('/') + serialFolderName(serialNumber);
}

QString CUnitBackups::lastBackup(int serialNumber) {
    // A folder that does not exist lists no files, so the result is empty.
    const QDir folder(unitFolder(serialNumber));
    QString newest;
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
        const std::string name = file.fileName().toStdString();
        std::string stamp;
        int number = 0;
        if (!config::parseBackupFileName(name, stamp, number))
            continue;
        // newest holds an absolute path, so only its file name is passed in for the comparison.
        if (newest.isEmpty() || config::backupMadeBefore(QFileInfo(newest).fileName().toStdString(), name))
            newest = file.absoluteFilePath();
    }
    return newest;
}

QString CUnitBackups::saveBackup() {
    // The bytes are taken first, because bytesToSave also puts the options word into the window's
    // edit, just as a manual save does.
    const std::string bytes = files_.bytesToSave();
    const QString folder = unitFolder(form_.unitSerialNumber());
    const std::string dir = folder.toLocal8Bit().toStdString();

    std::error_code made;
    // The error_code form does not throw, and a folder that already exists is not an error.
    std::filesystem::create_directories(dir, made);
    std::string path;
    QString reason;
    // When the folder cannot be made, no file is attempted: the folder itself is reported as the
    // path, with the system's message as the reason.
    if (made) {
        path = dir;
        reason = QString::fromLocal8Bit(made.message().c_str());
    } else {
        // Never over an earlier backup: the first free number of this second.
        const std::time_t now = std::time(nullptr);
        for (int n = 1;; ++n) {
            path = dir + "/" + config::backupFileName(now, n);
            // A name counts as free when access reports it missing, so n = 1, the plain name, is
            // tried first.
            if (::access(path.c_str(), F_OK) != 0)
                break;
        }
        // errno is cleared and read right after the write, so the system message attached to the
        // reason belongs to this write only.
        errno = 0;
        const int code = config::writeFileAtomically(path, bytes);
        const int error = errno;
        if (code != config::SaveOk) {
            reason = code == config::SaveCannotWrite
                         ? form_.programText("txtSaveCannotWrite", config::saveResultText(code))
                         : form_.programText("txtSaveCannotOpen", config::saveResultText(code));
            if (error != 0)
                reason += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
        }
    }
    // On failure lastPath_ keeps the last successful backup, and the caller gets an empty text.
    if (!reason.isEmpty()) {
        lastSucceeded_ = false;
        form_.debugLog(LogLine::backupFailed(form_.logTime(), path, reason.toLocal8Bit().toStdString()));
        show(form_.programText("txtBackupFailed", "Backup failed: %1").arg(reason),
             QString::fromLocal8Bit(path.c_str()), true);
        return {};
    }
    lastSucceeded_ = true;
    form_.debugLog(LogLine::backupSaved(form_.logTime(), path));
    const QString saved = QString::fromLocal8Bit(path.c_str());
    show(form_.programText("txtBackupSaved", "Backup saved"), saved, false);
    lastPath_ = saved;
    return saved;
}

// All four fields are set before the single emit, so listeners never see a note that is half
// updated.
void CUnitBackups::show(const QString& text, const QString& tip, bool failed) {
    note_ = text;
    noteTip_ = tip;
    noteFailed_ = failed;
    noteShown_ = true;
    emit noteChanged();
}
