// The identification of a unit: its serial number (which makes a connection
// ready), its feature package, the firmware read, the factory resets, and the
// writing of a package. The values live in the unit model and the session's
// facts (the unit's serial number, package and the program variant) in the
// unit context; the window's package controls and what it shows of a new unit
// are app/IdentificationView.
#pragma once

#include "connection/AnswerLine.h"

#include <QObject>

class CConnection;
class IUnitContext;
enum class AnswerEnd;
namespace conn {
enum class PackageKind;
}

class CIdentificationGroup : public QObject {
    Q_OBJECT
public:
    CIdentificationGroup(IUnitContext& context, CConnection& connection, QObject* parent);

    // Decoders (function ids 13, 27 and 98).
    AnswerEnd serialNumberAnswer(const conn::AnswerLine& line);
    AnswerEnd featurePackAnswer(const conn::AnswerLine& line);
    AnswerEnd resetAnswer(const conn::AnswerLine& line);

    // Reads, the package write, and the factory reset of kind which (0 TAG,
    // 1 parameters, 2 complete; asked and confirmed by the caller).
    void serialNumberRead();
    void firmwareRead();
    void featurePackRead();
    void featurePackWrite();
    void factoryReset(int which);

signals:
    // The identification answer named no unit while connecting.
    void notIdentified();
    // The unit identified itself while connecting: another unit than the last
    // one (its serial number is the context's now), or the same again.
    void otherUnitIdentified(int serialNumber);
    void sameUnitIdentified();
    // ... and the connection is ready.
    void identified();
    // The serial number is shown (EMC: whether the maker made the unit).
    void serialNumberShown(bool makersUnit);
    // The package answer was taken: what the package stands for.
    void featurePackageRead(int package, conn::PackageKind kind);
    // The package write was sent or passed by: nothing more to write.
    void featurePackWriteDone();
    // A factory reset of kind which was sent, and the unit answered it.
    void factoryResetSent(int which);
    void factoryResetAnswered(int which);

private:
    IUnitContext& m_context;
    CConnection& m_connection;
    int m_resetKind = 0; // the kind of the last factory reset sent
};
