/*
 * Plays the window's part for a session without widgets. The constructor loads the language file
 * and fills the texts and captions. attach links the 100 ms timer to the connection's tick and
 * lets the session hear of Start and status changes, and only real changes are passed on. Write
 * marks live in the front's own model. Debug lines go to the log file and to the optional sink.
 */
#include "session/HeadlessFront.h"

#include "app/DebugLog.h"
#include "app/ProgramSettings.h"
#include "config/ConfigDocument.h"
#include "connection/Connection.h"
#include "model/UnitFields.h"
#include "model/UnitModel.h"
#include "params/Audio.h"
#include "session/UnitSession.h"
#include "transport/platform/Sleeper.h"

#include <QDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {
// The ring type's row: the one list of the element table.
const std::size_t kRingTypeRow = *model::rowOf("ring_type");
} // namespace

CHeadlessFront::CHeadlessFront(const Settings& settings)
    : settings_(settings), model_(std::make_unique<model::CUnitModel>()) {
    LanguageFile file;
    const int result = file.load(findLanguageFile());
    // A failed load is not fatal: its code and text become the file note and are printed to
    // stderr.
    if (result != XmlResult::NoError) {
        // As the window says it at its start: the run goes on with the
        // English texts the program carries.
        fileNoteCode_ = result;
        fileNoteText_ = xmlResultText(result);
        std::fprintf(stderr, "languages.xml: %s\n", fileNoteText_.toLocal8Bit().constData());
    }
    block_ = file.block(settings_.languageCode);
    fillTextTable(block_, texts_);
    captions_.setLanguage(block_);
    // The status starts as labelStatus1, so a first setStatusText with that same text reports
    // nothing.
    status_ = texts_[TextKey::labelStatus1];
    // The interval is set but the timer is not started here.
    tick_.setInterval(100);
}

CHeadlessFront::~CHeadlessFront() = default;

void CHeadlessFront::attach(CUnitSession& session) {
    session_ = &session;
    // The connection is the context object, so the link ends when the connection is destroyed.
    QObject::connect(&tick_, &QTimer::timeout, &session.connection(),
                     [c = &session.connection()] { c->timerTick(); });
}

void CHeadlessFront::setStartDown(bool down) {
    if (startDown_ == down)
        return;
    startDown_ = down;
    // Before attach the flag still changes, but no session is told.
    if (session_ != nullptr)
        session_->startChanged();
}

bool CHeadlessFront::writeMarked(const char* writeButton) const {
    return model_->marked(writeButton);
}

void CHeadlessFront::clearWriteMark(const char* writeButton) {
    model_->setMarked(writeButton, false);
}

void CHeadlessFront::groupValuesShown(const char*, const char* writeButton) {
    // There are no buttons, so the read button is ignored. Only the write mark is cleared, and a
    // null write button leaves every mark as it was.
    if (writeButton != nullptr)
        model_->setMarked(writeButton, false);
}

void CHeadlessFront::setStatus(const QString& text, StatusColour colour) {
    colour_ = colour;
    setStatusText(text);
}

void CHeadlessFront::setStatusText(const QString& text) {
    // setStatus has already stored the colour, so a new colour with unchanged text is kept but not
    // reported.
    if (text == status_)
        return;
    status_ = text;
    if (session_ != nullptr)
        session_->reportStatus(text);
}

QString CHeadlessFront::programText(const char* key, const char* fallback) const {
    // A language entry with pieces wins, its pieces joined by newlines; otherwise the UTF-8
    // fallback is used.
    if (const LanguageEntry* entry = block_.find(QString::fromLatin1(key));
        entry != nullptr && !entry->pieces.isEmpty())
        return entry->pieces.join(QLatin1Char('\n'));
    return QString::fromUtf8(fallback);
}

std::int32_t CHeadlessFront::logTime() const {
    return systemTickMs();
}

void CHeadlessFront::debugLog(const std::string& text) {
    logFile_.write(text);
    if (logSink)
        logSink(text);
}

std::optional<QString> CHeadlessFront::openLogFile() {
    const QString folder = logFolderPath();
    const std::string path = uniqueLogFilePath(folder.toLocal8Bit().toStdString(), std::time(nullptr));
    // On failure, the reason is the path followed by the errno text of the failing call.
    if (!QDir().mkpath(folder) || !logFile_.open(path))
        return QString::fromLocal8Bit(path.c_str()) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    const QString revision = settings_.variant + QLatin1Char(' ') + texts_[TextKey::labelVersion] + QStringLiteral(" 3.0  ");
    debugLog(LogLine::header(logTime(), revision.toLocal8Bit().toStdString()));
    debugLog(LogLine::separator());
    return std::nullopt;
}

void CHeadlessFront::manualAnswer(const std::string& text, bool withLogFile) {
    // A manual answer is never shown, and it is logged only when asked.
    if (withLogFile)
        debugLog(text);
}

platform::ISleeper& CHeadlessFront::sleeper() {
    return settings_.sleeper != nullptr ? *settings_.sleeper : platform::DefaultSleeper();
}

int CHeadlessFront::pauseMs(int ms) {
    if (ms <= 0)
        return 0;
    // An instant sleeper records the pause and the controller waits nothing. Otherwise the full
    // time is returned for the controller's own timer.
    if (settings_.sleeper != nullptr && settings_.sleeper->instant()) {
        settings_.sleeper->SleepMs(static_cast<std::uint32_t>(ms)); // recorded, takes no time
        return 0;
    }
    return ms;
}

QString CHeadlessFront::rowCaption(std::size_t row) const {
    // The caption is looked up by the name the element table gives the row's control, so the row
    // must lie within that table.
    return captions_.caption(QLatin1String(config::elementTable()[row].control(false)));
}

QString CHeadlessFront::rowItemText(std::size_t row, int index) const {
    // Only the ring type row has items. Any other row, or an index outside 0 to kRingTypeCount -
    // 1, gives a null string.
    if (row != kRingTypeRow || index < 0 || index >= params::kRingTypeCount)
        return QString();
    return QString::fromLatin1(params::ringTypeName(index));
}

void CHeadlessFront::reportRefusal(const QString& message) {
    setStatus(message, StatusColour::Red);
    const QByteArray text = message.toLocal8Bit();
    // The tick count is 0 when no session is attached.
    debugLog(LogLine::writeRefused(logTime(), session_ != nullptr ? session_->connection().ticks() : 0,
                                   std::string_view(text.constData(), static_cast<std::size_t>(text.size()))));
}
