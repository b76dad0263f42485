/*
 * Shows a message in a modal critical box that has no parent window.
 */
#include "app/Application.h"

#include <QMessageBox>

void ShowErrorBox(const QString& message) {
    QMessageBox::critical(nullptr, QStringLiteral("Tarvo Programmer App"), message);
}
