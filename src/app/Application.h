#pragma once
// The application object of the window. An exception that an event handler
// lets escape ends the event loop; the entry then shows it in an error box.

#include "app/CatchingApplication.h"

#include <QApplication>
#include <QString>

class TApplication : public TCatchingApplication<QApplication> {
public:
    using TCatchingApplication::TCatchingApplication;
};

void ShowErrorBox(const QString& message);
