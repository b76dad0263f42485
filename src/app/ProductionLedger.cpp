#include "app/ProductionLedger.h"

#include "history/UnitHistory.h"

#include <QDir>
#include <QFile>

#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QString csvField(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))) {
        return text;
    }
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Writes all of bytes (a short write of a regular file is retried).
bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

TProductionLedger::TProductionLedger(const QString& outputDir, int count, QObject* parent)
    : QObject(parent), m_outputDir(outputDir), m_count(count) {}

QString TProductionLedger::csvPath() const {
    return QDir(m_outputDir).filePath(QStringLiteral("production.csv"));
}

TUnitRound::Admit TProductionLedger::admit(const QString& serial, const QString& port, bool again) {
    using Admit = TUnitRound::Admit;
    if (!again) {
        // Left on the adapter after its round: waited out, not recorded again.
        if (m_lastOnPort.value(port) == serial &&
            (m_ended.contains(serial) || m_underWay.contains(serial) || m_elsewhere.contains(serial)))
            return Admit::Wait;
        if (m_underWay.contains(serial) || m_ended.contains(serial))
            return Admit::Duplicate;
        // Programmed by another station: the shared history knows (a station
        // without one, or whose server is away, cannot tell).
        if (history::CUnitHistory* history = history::CUnitHistory::installed()) {
            if (const auto there = history->programmedElsewhere(serial)) {
                m_elsewhere.insert(serial, {there->station, history::shownTime(there->time)});
                return Admit::Duplicate;
            }
        }
    }
    // The units under way would reach the count: this one waits for a place.
    if (m_count > 0 && m_done + m_underWay.size() >= m_count)
        return Admit::Wait;
    m_underWay.insert(serial, port);
    m_lastOnPort.remove(port);
    return Admit::Program;
}

void TProductionLedger::release(const QString& serial, const QString& port, bool ended, bool counted) {
    if (m_underWay.value(serial) == port)
        m_underWay.remove(serial);
    if (ended) {
        m_ended.insert(serial, port);
        m_lastOnPort.insert(port, serial);
    }
    if (counted) {
        const bool before = countDone();
        m_done += 1;
        if (!before && countDone())
            emit countReached();
    }
}

std::optional<std::pair<QString, QString>> TProductionLedger::programmedElsewhere(const QString& serial) const {
    const auto it = m_elsewhere.constFind(serial);
    if (it == m_elsewhere.cend())
        return std::nullopt;
    return *it;
}

QString TProductionLedger::portOf(const QString& serial) const {
    return m_underWay.contains(serial) ? m_underWay.value(serial) : m_ended.value(serial);
}

void TProductionLedger::turnedAway(const QString& serial, const QString& port) {
    m_lastOnPort.insert(port, serial);
}

QString TProductionLedger::csvHeader(bool withPort) {
    return withPort ? QStringLiteral("date_time,serial_number,firmware,feature_package,result,seconds,port\n")
                    : QStringLiteral("date_time,serial_number,firmware,feature_package,result,seconds\n");
}

QString TProductionLedger::csvLine(const Record& r, bool withPort) {
    QStringList fields{csvField(r.when),
                       csvField(r.identity.serial),
                       csvField(r.identity.firmware),
                       csvField(r.identity.featurePackage),
                       csvField(TUnitRound::resultWord(r.result)),
                       QString::number(r.seconds, 'f', 1)};
    if (withPort)
        fields << csvField(r.port);
    return fields.join(QLatin1Char(',')) + QLatin1Char('\n');
}

bool TProductionLedger::append(const Record& record) {
    const QByteArray path = QFile::encodeName(csvPath());
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0)
        return false;
    // Another program appending to the same file (a second station on a
    // shared folder) waits for this row, and this one for its.
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd);
            return false;
        }
    }
    QByteArray bytes;
    bool withPort = true;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (size == 0) {
        bytes += csvHeader().toUtf8();
    } else {
        // A file begun by an older program has no port column: its rows go
        // on without one, so that the file stays one table.
        const QByteArray old = csvHeader(false).toUtf8();
        QByteArray head(old.size(), '\0');
        if (::pread(fd, head.data(), static_cast<size_t>(head.size()), 0) == head.size() && head == old)
            withPort = false;
    }
    bytes += csvLine(record, withPort).toUtf8();
    // One write per row: rows of an interrupted run are whole or absent.
    const bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    ::flock(fd, LOCK_UN);
    return ::close(fd) == 0 && ok;
}
