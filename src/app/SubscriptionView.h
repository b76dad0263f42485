// The subscription group on the window: the AC, PARK and SARI fields with
// their read and write buttons, the typed SARI and its derived fields, and
// the change rules of the fields (params/SubscriptionGroup).
#pragma once

#include <QObject>

class CSubscriptionGroup;
class IGroupWindow;

class CSubscriptionView : public QObject {
    Q_OBJECT
public:
    CSubscriptionView(IGroupWindow& window, CSubscriptionGroup& group);

private:
    void acEditChange();
    void acFactoryClick();
    void parkEditChange();
    void sariEditChange();
    void sariOffClick();
    void shownSariChange();
    void showPark(const QString& hexText, bool subscribed);
    void showSariParts(bool off, const QString& checkDigit);

    IGroupWindow& m_form;
};
