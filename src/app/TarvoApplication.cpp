/*
 * Catches exceptions thrown while an event is delivered, keeps the first one's message in failure,
 * and ends the event loop.
 */
#include "app/TarvoApplication.h"

#include <QMessageBox>

#include <exception>

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        fail(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        fail(QString());
    }
    return false;
}

void TApplication::fail(const QString& message) {
    // A later failure never replaces the message already kept.
    if (!failure)
        failure = message;
    exit(0);
}

void ShowErrorBox(const QString& message) {
    QMessageBox::critical(nullptr, QStringLiteral("Tarvo Programmer App"), message);
}
