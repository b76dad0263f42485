// The service functions on the window: firmware, battery and temperature
// displays, the speech phrase with its rule, restart and the test loop
// (params/ServiceGroup).
#pragma once

#include <QObject>
#include <QString>

class CServiceGroup;
class IGroupWindow;

class CServiceView : public QObject {
    Q_OBJECT
public:
    CServiceView(IGroupWindow& window, CServiceGroup& group);

private:
    void phraseEditChange();
    void markPhraseField(bool wrong);
    void phrasesMissing(const QString& hint);
    void restorePhraseControls();

    IGroupWindow& m_form;
    bool m_phraseMarked = false; // EditPhrase shows a value that is not a number
    QString m_notAvailableHint;  // the hint the unit's refusal put on the phrase labels
};
