// Destruction of the three connection objects, kept where their types are
// complete so that UnitMain.h needs only their names.
#include "app/UnitMain.h"
#include "transport/DectDownload.h"
#include "transport/MyApi.h"
#include "transport/MyLoader.h"

void ConnectionObjectDeleter::operator()(CDectDownload* p) const {
    delete p;
}

void ConnectionObjectDeleter::operator()(CMyApi* p) const {
    delete p;
}

void ConnectionObjectDeleter::operator()(CMyLoader* p) const {
    delete p;
}
