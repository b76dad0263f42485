#include "session/UnitSession.h"

#include "history/UnitHistory.h"
#include "session/HistoryRecorder.h"

#include "config/ConfigFiles.h"
#include "config/ConfigWindow.h"
#include "config/UnitBackups.h"
#include "config/WriteCheck.h"
#include "connection/Connection.h"
#include "connection/ConnectionWindow.h"
#include "connection/Identification.h"
#include "model/UnitModel.h"
#include "params/AudioGroup.h"
#include "params/CallNumbersGroup.h"
#include "params/DtmfGroup.h"
#include "params/GroupToolkit.h"
#include "params/IdentificationGroup.h"
#include "params/OptionsGroup.h"
#include "params/SensorsGroup.h"
#include "params/ServiceGroup.h"
#include "params/SubscriptionGroup.h"

namespace {
// The identity's rows of the element table.
constexpr std::size_t kSerialRow = 0;
constexpr std::size_t kFirmwareRow = 1;
constexpr std::size_t kPackageRow = 2;
} // namespace

// The order of creation is the order in which each object connects to the
// controller's signals, and so the order in which they hear of an answer:
// the identification first, the groups in the order of their tabs, then the
// file commands, the backups and write-all's checks, which look at what the
// groups made of the answer.
CUnitSession::CUnitSession(std::unique_ptr<IConnectionWindow> line, IConfigWindow& context, QObject* parent)
    : QObject(parent), line_(line.get()), context_(context) {
    connection_ = new CConnection(std::move(line), this);
    createParts();
}

CUnitSession::CUnitSession(IConnectionWindow& line, IConfigWindow& context, QObject* parent)
    : QObject(parent), line_(&line), context_(context) {
    connection_ = new CConnection(line, this);
    createParts();
}

void CUnitSession::createParts() {
    IConfigWindow& context = context_;
    identification_ = new CIdentificationGroup(context, *connection_, this);
    subscription_ = new CSubscriptionGroup(context, *connection_, this);
    callNumbers_ = new CCallNumbersGroup(context, *connection_, this);
    audio_ = new CAudioGroup(context, *connection_, this);
    options_ = new COptionsGroup(context, *connection_, this);
    sensors_ = new CSensorsGroup(context, *connection_, this);
    dtmf_ = new CDtmfGroup(context, *connection_, this);
    service_ = new CServiceGroup(context, *connection_, this);
    files_ = new CConfigFiles(context, this);
    backups_ = new CUnitBackups(context, *connection_, *files_, this);
    check_ = new CWriteCheck(context, *connection_, *files_, this);
    // Last: the history hears of a read-all after its backup was saved.
    if (history::CUnitHistory* history = history::CUnitHistory::installed())
        new CHistoryRecorder(*this, *history, this);
}

CUnitSession::~CUnitSession() = default;

model::CUnitModel& CUnitSession::model() {
    return context_.unitModel();
}

void CUnitSession::startChanged() {
    connection_->startClick();
    check_->forgetUnit();
}

CUnitSession::Identity CUnitSession::identity() {
    const model::CUnitModel& unit = model();
    Identity id;
    id.serial = QString::fromStdString(unit.text(kSerialRow)).trimmed();
    if (const auto digit = conn::ipeiCheckDigit(groupkit::deviceText(id.serial)))
        id.checkDigit = QString(QChar::fromLatin1(*digit));
    id.firmware = QString::fromStdString(unit.text(kFirmwareRow)).trimmed();
    id.featurePackage = QString::fromStdString(unit.text(kPackageRow)).trimmed();
    id.fullView = !context_.isLumoView();
    return id;
}
