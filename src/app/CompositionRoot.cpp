// The composition root: the one place that creates the subsystem objects of
// the window, in a fixed order. Each is a child object of the window (owned
// by it) and is handed the window and the connection controller.
//
// Order matters: the connection controller first (everything registers with
// it), then the identification group, the parameter groups in the order of
// their tabs, and the configuration-file commands last (they read and set the
// controls of every group). All of them run before the view setup, so their
// change rules are connected when it sets the controls.
#include "app/UnitMain.h"
#include "config/ConfigFiles.h"
#include "connection/Connection.h"
#include "connection/IdentificationGroup.h"
#include "params/AudioGroup.h"
#include "params/CallNumbersGroup.h"
#include "params/DtmfGroup.h"
#include "params/OptionsGroup.h"
#include "params/SensorsGroup.h"
#include "params/ServiceGroup.h"
#include "params/SubscriptionGroup.h"

void TFormMain::createSubsystems() {
    connection = new CConnection(*this);
    new CIdentification(*this, *connection);
    // Parameter groups.
    new CSubscriptionGroup(*this, *connection);
    new CCallNumbersGroup(*this, *connection);
    new CAudioGroup(*this, *connection);
    new COptionsGroup(*this, *connection);
    new CSensorsGroup(*this, *connection);
    new CDtmfGroup(*this, *connection);
    new CServiceGroup(*this, *connection);
    // Configuration files.
    new CConfigFiles(*this);
    // Last: the controller watches the write buttons after every group's own
    // click handler, to know which single write it waits to see confirmed.
    connection->watchWriteButtons();
}
