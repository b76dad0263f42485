// TFormMain: the port list in ComboBoxComPort and the choice of the port of
// the expected USB-to-serial adapter.
#include "app/UnitMain.h"
#include "connection/Connection.h"
#include "transport/platform/PortTable.h"

#include <QLineEdit>
#include <QPalette>
#include <QTimer>

std::vector<std::string> TFormMain::portTable() const {
    return platform::ListSerialPorts(sysfsRoot);
}

// Steps 1 and 2: refill the list; returns the index of the chosen entry or -1.
int TFormMain::fillPortList() {
    const std::vector<std::string> ports = portTable();
    ui.ComboBoxComPort->clear();
    for (const std::string& p : ports)
        ui.ComboBoxComPort->addItem(QString::fromLocal8Bit(p.c_str()));
    if (!extraPort.isEmpty()) {
        // A port given on the command line is chosen whatever the baud mode.
        ui.ComboBoxComPort->addItem(extraPort);
        return ui.ComboBoxComPort->count() - 1;
    }
    const auto match = platform::MatchAdapter(ports, highBaud);
    if (!match)
        return -1;
    // Of several adapters of the expected kind, the one of the last
    // connection while it is plugged in.
    const std::string last = settings ? settings->lastPort().toLocal8Bit().toStdString() : std::string();
    for (std::size_t i = 0; !last.empty() && i < ports.size(); ++i) {
        if (ports[i] == last && platform::MatchAdapter({ports[i]}, highBaud))
            return static_cast<int>(i);
    }
    return static_cast<int>(*match);
}

void TFormMain::choosePort(int index) {
    ui.ComboBoxComPort->setCurrentIndex(index);
    ui.ComboBoxComPort->setPalette(QPalette());
    ComboBoxComPortChange();
    portChosen = true;
    const QString found = text(TextKey::labelStatus19);
    ui.ComboBoxComPort->setToolTip(found);
    if (xmlErrorCode == 0)
        setStatus(found, StatusColour::White);
    debugLog(LogLine::portNote(found.toLocal8Bit().toStdString()));
}

void TFormMain::noPortFound() {
    QPalette red = ui.ComboBoxComPort->palette();
    red.setColor(QPalette::Text, QColor(255, 0, 0));
    red.setColor(QPalette::ButtonText, QColor(255, 0, 0));
    ui.ComboBoxComPort->setPalette(red);
    TimerTick->start();
    ui.ComboBoxComPort->addItem(text(TextKey::labelStatus20));
    ui.ComboBoxComPort->setCurrentIndex(ui.ComboBoxComPort->count() - 1);
    const QString missing = text(TextKey::labelStatus21);
    ui.ComboBoxComPort->setToolTip(missing);
    if (xmlErrorCode == 0)
        setStatus(missing, StatusColour::Red);
    debugLog(LogLine::portNote(missing.toLocal8Bit().toStdString()));
}

void TFormMain::PortListAndChoice() {
    userPickedPort_ = false;
    const int chosen = fillPortList();
    if (chosen >= 0)
        choosePort(chosen);
    else
        noPortFound();
}

bool TFormMain::PortListTick() {
    // A port the technician picked or typed is kept: refilling would throw it away.
    if (connection->state() != Conn::Idle || portChosen || userPickedPort_)
        return false;
    const int chosen = fillPortList();
    if (chosen < 0)
        return false;
    choosePort(chosen);
    TimerTick->stop();
    return true;
}

void TFormMain::ComboBoxComPortChange() {
    ui.SpeedButtonStart->setEnabled(true);
    ui.SpeedButtonStart->setProperty("hintShown", true);
    ui.ButtonProgrammerRes->setEnabled(true);
}
