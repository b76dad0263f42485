#include "params/IdentificationGroup.h"

#include "app/DebugLog.h"
#include "connection/CommandFormat.h"
#include "connection/Connection.h"
#include "connection/FunctionIds.h"
#include "connection/Identification.h"
#include "model/UnitModel.h"
#include "params/GroupToolkit.h"
#include "params/UnitContext.h"

using namespace conn;

namespace {
const std::size_t kSerialRow = *model::rowOf("serialnumber");
const std::size_t kPackageRow = *model::rowOf("feature_package");
const std::size_t kDtmfProtocolRow = *model::rowOf("dtmf_protocol");
} // namespace

CIdentificationGroup::CIdentificationGroup(IUnitContext& context, CConnection& connection, QObject* parent)
    : QObject(parent), m_context(context), m_connection(connection) {
    setObjectName(QStringLiteral("CIdentificationGroup"));
    connection.registerDecoder(FnSerialNumber, [this](const AnswerLine& l) { return serialNumberAnswer(l); });
    connection.registerDecoder(FnFeaturePack, [this](const AnswerLine& l) { return featurePackAnswer(l); });
    connection.registerDecoder(FnFactoryReset, [this](const AnswerLine& l) { return resetAnswer(l); });
    connection.registerReader(FnSerialNumber, [this] { serialNumberRead(); });
    connection.registerReader(FnFeaturePack, [this] { featurePackRead(); });
    connection.registerReader(FnFirmware, [this] { firmwareRead(); });
    connection.registerWriter(FnFeaturePack, model::kFeaturePackWriteButton, model::kFeaturePackWriteButton,
                              [this] { featurePackWrite(); });
    // A package of four digits or more, given while a unit is connected,
    // is to be written (a shorter one is not a package); not while the DTMF
    // alarm protocol is on, which the package must not be changed under.
    model::CUnitModel& unit = context.unitModel();
    connect(&unit, &model::CUnitModel::valueChanged, this, [this, &unit](int row) {
        if (static_cast<std::size_t>(row) == kPackageRow)
            unit.setMarked(model::kFeaturePackWriteButton, m_connection.state() != Conn::Idle &&
                                                               unit.text(kPackageRow).size() >= 4 &&
                                                               !unit.on(kDtmfProtocolRow));
    });
}

// ------------------------------------------------------------------ reads and writes

void CIdentificationGroup::serialNumberRead() {
    m_connection.submitCommand(cmd::SerialNumberRead, FnSerialNumber);
}

void CIdentificationGroup::firmwareRead() {
    m_connection.submitCommand(cmd::FirmwareRead, FnFirmware);
}

void CIdentificationGroup::featurePackRead() {
    m_connection.submitCommand(cmd::FeaturePackRead, FnFeaturePack);
}

void CIdentificationGroup::featurePackWrite() {
    const int32_t value = hexToInt(m_context.unitModel().text(kPackageRow));
    // The package is a 16-bit register: larger or negative numbers are not sent.
    if ((value & 1) != 0 && value != m_context.unitFeaturePackage() && value >= 0 && value <= 0xFFFF) {
        m_connection.submitCommand(formatCommand(cmd::FeaturePackWrite, {value}), FnFeaturePack);
    }
    emit featurePackWriteDone();
}

void CIdentificationGroup::factoryReset(int which) {
    static constexpr std::string_view commands[] = {cmd::FactoryResetTag, cmd::FactoryResetParam,
                                                    cmd::FactoryResetComplete};
    m_connection.submitCommand(commands[which], FnFactoryReset);
    m_resetKind = which;
    emit factoryResetSent(which);
}

// ------------------------------------------------------------------ answers

AnswerEnd CIdentificationGroup::serialNumberAnswer(const AnswerLine& line) {
    if (!isSerialNumberAnswer(line.text())) {
        // Whatever else the unit sent ("r 0" alone decodes as 000000000000),
        // it does not name the unit: nothing is taken from it. During the
        // identification after the connect answer the unit stays unidentified,
        // and that is shown. The connection stays in Connecting until the
        // answer time-out starts the next attempt. A repeated read while
        // Ready (the unit was identified on this connection) changes nothing.
        m_context.debugLog(LogLine::notSerialNumber(m_context.logTime(), m_connection.ticks(), line.text()));
        if (m_connection.state() == Conn::Connecting) {
            // The unit identified before is no longer the one on the line.
            m_context.unitModel().set(kSerialRow, std::string(), model::Origin::Unit);
            m_context.setStatus(m_context.programText("txtNotSerialNumber",
                                                      "Unit not identified: its answer is not a serial number"),
                                StatusColour::Red);
            emit notIdentified();
        }
        return AnswerEnd::Stop;
    }
    const SerialNumber sn = decodeSerialAnswer(line);

    if (m_connection.state() == Conn::Connecting) {
        if (sn.psn != m_context.unitSerialNumber()) {
            m_context.setUnitSerialNumber(sn.psn);
            emit otherUnitIdentified(sn.psn);
        } else {
            emit sameUnitIdentified();
        }
        m_connection.unitIdentified();
        emit identified();
    }
    m_context.unitModel().set(kSerialRow, serialText(sn), model::Origin::Unit);
    m_context.groupValuesShown(m_context.isLumoView() ? "ButtonSerialNumberLumo_R" : "ButtonSerialNumber_R",
                               nullptr);
    emit serialNumberShown(sn.emc == m_connection.makerEmc);
    return AnswerEnd::Done;
}

AnswerEnd CIdentificationGroup::featurePackAnswer(const AnswerLine& line) {
    const std::optional<int32_t> package = line.isSuccess() ? line.hexAt(4) : std::nullopt;
    if (!package) {
        return AnswerEnd::Stop;
    }
    // The package text (the view's change rule runs).
    m_context.unitModel().set(kPackageRow, line.field(4, 4), model::Origin::Unit);
    // The package the unit holds is nothing to write back to it.
    m_context.unitModel().setMarked(model::kFeaturePackWriteButton, false);
    // The unit's own package, and the variant an edition of the list names.
    const int32_t value = *package;
    const PackageKind kind = classifyPackage(value);
    switch (kind) {
    case PackageKind::None:
        break;
    case PackageKind::Even:
        m_context.setUnitFeaturePackage(0);
        break;
    case PackageKind::Basic:
    case PackageKind::OutOfRange:
    case PackageKind::Gap:
    case PackageKind::Orbex:
        m_context.setUnitFeaturePackage(value);
        break;
    default:
        // An edition of the list (TRIVANE, MERIDA, ZEPRA), or any other odd value.
        m_context.setUnitFeaturePackage(value);
        if (packageListIndex(kind) >= 0)
            m_context.setVariant(groupkit::fromDeviceText(packageVariantName(kind)));
        break;
    }
    emit featurePackageRead(value, kind);
    // Read-all and write-all go on from here.
    return AnswerEnd::Done;
}

AnswerEnd CIdentificationGroup::resetAnswer(const AnswerLine&) {
    emit factoryResetAnswered(m_resetKind);
    if (m_connection.state() == Conn::Ready) {
        m_connection.submitCommand(cmd::SerialNumberRead, FnSerialNumber);
    } else {
        m_context.debugLog(LogLine::resetNotReady(m_context.logTime(), m_connection.ticks(), m_connection.state(),
                                                  m_connection.outstanding().function));
    }
    return AnswerEnd::Done;
}
