#pragma once
// CUnitSession: one unit on one port, without a widget. It holds the
// connection controller, the cores of the parameter groups, the file
// commands, the automatic backups and write-all's checks, all working on the
// unit model of its context. Whoever shows the session gives it two sides:
// the line (what the controller needs: Start, status, ticks, waits) and the
// context (the model, the unit's facts, texts, files). The window gives its
// own and adds views; a run without a window gives a CHeadlessFront.
//
// Several sessions live in one process side by side: each has its own
// port, controller, timer and model.

#include "config/WriteChanges.h"

#include <QObject>
#include <QString>

#include <memory>

class CAudioGroup;
class CCallNumbersGroup;
class CConfigFiles;
class CConnection;
class CDtmfGroup;
class CIdentificationGroup;
class COptionsGroup;
class CSensorsGroup;
class CServiceGroup;
class CSubscriptionGroup;
class CUnitBackups;
class CWriteCheck;
class IConfigWindow;
class IConnectionWindow;
namespace model {
class CUnitModel;
}

class CUnitSession : public QObject {
    Q_OBJECT
public:
    CUnitSession(std::unique_ptr<IConnectionWindow> line, IConfigWindow& context, QObject* parent);
    // The line lives as long as the session, owned elsewhere.
    CUnitSession(IConnectionWindow& line, IConfigWindow& context, QObject* parent);
    ~CUnitSession() override;

    IConnectionWindow& line() { return *line_; }
    IConfigWindow& context() { return context_; }
    model::CUnitModel& model();
    CConnection& connection() { return *connection_; }
    CConfigFiles& files() { return *files_; }
    CUnitBackups& backups() { return *backups_; }
    CWriteCheck& writeCheck() { return *check_; }

    CIdentificationGroup& identification() { return *identification_; }
    CSubscriptionGroup& subscription() { return *subscription_; }
    CCallNumbersGroup& callNumbers() { return *callNumbers_; }
    CAudioGroup& audio() { return *audio_; }
    COptionsGroup& options() { return *options_; }
    CSensorsGroup& sensors() { return *sensors_; }
    CDtmfGroup& dtmf() { return *dtmf_; }
    CServiceGroup& service() { return *service_; }

    // Start changed (pressed or released): the controller connects or
    // disconnects, and what was known of the last unit is forgotten (the
    // next one may be another unit).
    void startChanged();

    // What a technician sees of the unit: the model's serial number,
    // firmware and package, and the serial number's check digit.
    struct Identity {
        QString serial;
        QString checkDigit;
        QString firmware;
        QString featurePackage;
        bool fullView = false;
    };
    Identity identity();

    // The status as it changes (the window's status bar, or a run's
    // progress lines): whoever shows the status reports it here.
    void reportStatus(const QString& text) { emit statusShown(text); }

signals:
    void statusShown(const QString& text);

private:
    void createParts();

    IConnectionWindow* line_; // owned by the controller
    IConfigWindow& context_;
    CConnection* connection_ = nullptr;
    CIdentificationGroup* identification_ = nullptr;
    CSubscriptionGroup* subscription_ = nullptr;
    CCallNumbersGroup* callNumbers_ = nullptr;
    CAudioGroup* audio_ = nullptr;
    COptionsGroup* options_ = nullptr;
    CSensorsGroup* sensors_ = nullptr;
    CDtmfGroup* dtmf_ = nullptr;
    CServiceGroup* service_ = nullptr;
    CConfigFiles* files_ = nullptr;
    CUnitBackups* backups_ = nullptr;
    CWriteCheck* check_ = nullptr;
};
