// The identification group on the window: the serial-number, feature-package
// and factory-reset answers, the package controls and their handlers.
#pragma once

#include "connection/AnswerLine.h"

#include <QObject>

class CConnection;
class IGroupWindow;
enum class AnswerEnd;

class CIdentificationGroup : public QObject {
    Q_OBJECT
public:
    CIdentificationGroup(IGroupWindow& window, CConnection& connection);

    // Decoders (function ids 13, 27 and 98).
    AnswerEnd serialNumberAnswer(const conn::AnswerLine& line);
    AnswerEnd featurePackAnswer(const conn::AnswerLine& line);
    AnswerEnd resetAnswer(const conn::AnswerLine& line);

    // Handlers.
    void serialNumberReadClick();
    void firmwareReadClick();
    void featurePackReadClick();
    void featurePackWriteClick();
    void featurePackComboChange();
    void featurePackEditChange();
    void serialNumberEditChange();
    void factoryResetClick(int which); // 0 TAG, 1 parameters, 2 complete

private:
    void addSelectableList();
    void enableReadButtons();

    IGroupWindow& m_form;
    CConnection& m_connection;
};
