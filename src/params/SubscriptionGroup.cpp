/*
 * Binds AC, PARK and SARI to the connection. The constructor registers a decoder and a reader for
 * each function id, and writers for AC and SARI only, so the PARK is read-only. Reads and writes
 * submit commands built by the params functions. Each successful answer stores the decoded value
 * in the unit model with the unit as origin, then greys the group's buttons through
 * groupValuesShown. A model listener keeps the PARK check digit row in step with the PARK row.
 */
#include "params/SubscriptionGroup.h"

#include "connection/Connection.h"
#include "connection/FunctionIds.h"
#include "model/UnitModel.h"
#include "params/GroupToolkit.h"
#include "params/Subscription.h"
#include "params/UnitContext.h"

using namespace conn;

namespace {
// These rows are looked up once, at static initialisation; each name must exist in the element
// table for the dereference to hold.
const std::size_t kAcRow = *model::rowOf("ac");
const std::size_t kAcFactoryRow = *model::rowOf("cb_ac_factory");
const std::size_t kParkRow = *model::rowOf("editpark");
const std::size_t kParkCheckRow = *model::rowOf("editparkcs");
const std::size_t kSariOffRow = *model::rowOf("cb_sari_off");
const std::size_t kShownSariRow = *model::rowOf("showsari");
} // namespace

CSubscriptionGroup::CSubscriptionGroup(IUnitContext& context, CConnection& connection, QObject* parent)
    : QObject(parent), m_context(context), m_connection(connection) {
    setObjectName(QStringLiteral("CSubscriptionGroup"));
    connection.registerDecoder(FnAc, [this](const AnswerLine& l) { return acAnswer(l); });
    connection.registerDecoder(FnPark, [this](const AnswerLine& l) { return parkAnswer(l); });
    connection.registerDecoder(FnSari, [this](const AnswerLine& l) { return sariAnswer(l); });
    connection.registerReader(FnAc, [this] { acRead(); });
    connection.registerReader(FnPark, [this] { parkRead(); });
    connection.registerReader(FnSari, [this] { sariRead(); });
    connection.registerWriter(FnAc, "ButtonAc_W", "ButtonAc_W", [this] { acWrite(); });
    connection.registerWriter(FnSari, "ButtonSari_W", "ButtonSari_W", [this] { sariWrite(); });
    // The PARK's check digit follows the PARK, whoever changed it (the
    // unit, a file, the technician).
    model::CUnitModel& unit = context.unitModel();
    // Every change of the PARK row recomputes the check digit, including the one parkAnswer makes.
    // A PARK of fewer than 11 characters shows an empty check digit.
    connect(&unit, &model::CUnitModel::valueChanged, this, [&unit](int row) {
        if (static_cast<std::size_t>(row) == kParkRow)
            unit.show(kParkCheckRow, params::parkCheckDigit(unit.text(kParkRow)));
    });
}

// ------------------------------------------------------------------ read and write

void CSubscriptionGroup::acRead() {
    // The factory switch is read at the moment of the read, choosing between the normal and
    // factory command.
    m_connection.submitCommand(params::acReadCommand(m_context.unitModel().on(kAcFactoryRow)), FnAc);
}

void CSubscriptionGroup::acWrite() {
    const model::CUnitModel& unit = m_context.unitModel();
    const std::string ac = unit.text(kAcRow);
    // An AC that does not fit is reported through the context and no command is submitted.
    if (!params::acFits(ac)) {
        m_context.refuseRowValue(kAcRow, ac);
        return;
    }
    m_connection.submitCommand(params::acWriteCommand(unit.on(kAcFactoryRow), ac), FnAc);
}

void CSubscriptionGroup::parkRead() {
    m_connection.submitCommand(cmd::ParkRead, FnPark);
}

void CSubscriptionGroup::sariRead() {
    m_connection.submitCommand(cmd::SariRead, FnSari);
}

void CSubscriptionGroup::sariWrite() {
    const model::CUnitModel& unit = m_context.unitModel();
    const bool off = unit.on(kSariOffRow);
    const std::string shown = unit.text(kShownSariRow);
    // With the SARI off, an empty field fits and is sent as value 0 with the off flag. With it on,
    // an empty field is refused.
    if (!params::sariFits(off, shown)) {
        // An empty SARI with the SARI on would be written as SARI 0; what is
        // refused is then the typed entry that yields no SARI.
        if (shown.empty())
            emit typedSariRefused();
        else
            m_context.refuseRowValue(kShownSariRow, shown);
        return;
    }
    m_connection.submitCommand(params::sariWriteCommand(off, shown), FnSari);
}

// ------------------------------------------------------------------ answers

AnswerEnd CSubscriptionGroup::acAnswer(const AnswerLine& line) {
    // Any answer that is not a success stops the exchange and leaves the model untouched.
    if (!line.isSuccess())
        return AnswerEnd::Stop;
    m_context.unitModel().set(kAcRow, params::acFromAnswer(line), model::Origin::Unit);
    m_context.groupValuesShown("ButtonAc_R", "ButtonAc_W");
    return AnswerEnd::Done;
}

AnswerEnd CSubscriptionGroup::parkAnswer(const AnswerLine& line) {
    if (!line.isSuccess())
        return AnswerEnd::Stop;
    const params::ParkAnswer park = params::parkFromAnswer(line);
    // An answer with no PARK characters reports labelStatus8 and the model keeps its PARK.
    if (park.hex.empty()) {
        // The unit is not subscribed: the PARK shown before is left as it was.
        emit parkAnswered(m_context.text(TextKey::labelStatus8), false);
    } else {
        emit parkAnswered(groupkit::fromDeviceText(park.hex), true);
        // Setting the PARK row fires the listener above, which fills in the check digit.
        m_context.unitModel().set(kParkRow, park.octal, model::Origin::Unit);
    }
    // The buttons go grey whether or not the unit holds a PARK.
    m_context.groupValuesShown("ButtonPark_R", "ButtonPark_W");
    return AnswerEnd::Done;
}

AnswerEnd CSubscriptionGroup::sariAnswer(const AnswerLine& line) {
    if (!line.isSuccess())
        return AnswerEnd::Stop;
    model::CUnitModel& unit = m_context.unitModel();
    if (const auto shown = params::sariFromAnswer(line)) {
        // The unit holds a SARI, so it is not off: a switch still on from an
        // earlier read or a file would switch it off at the next write.
        unit.set(kSariOffRow, false, model::Origin::Unit);
        unit.set(kShownSariRow, *shown, model::Origin::Unit);
        // The check digit signal comes after both rows are set, so the model already holds the new
        // SARI.
        emit sariAnswered(false, groupkit::fromDeviceText(params::sariShownCheckDigit(*shown)));
    } else {
        unit.set(kSariOffRow, true, model::Origin::Unit);
        // The shown SARI is cleared, so the next write with the SARI off passes sariFits with an
        // empty field.
        unit.set(kShownSariRow, std::string(), model::Origin::Unit);
        emit sariAnswered(true, QString());
    }
    m_context.groupValuesShown("ButtonSari_R", "ButtonSari_W");
    return AnswerEnd::Done;
}
