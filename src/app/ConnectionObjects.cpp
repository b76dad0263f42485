// Destruction of the three connection objects, kept where their types are
// complete so that UnitMain.h needs only their names.
#include "app/UnitMain.h"
#include "transport/DectDownload.h"

#if __has_include("transport/MyApi.h")
#include "transport/MyApi.h"
#define TARVO_HAVE_MYAPI 1
#endif
#if __has_include("transport/MyLoader.h")
#include "transport/MyLoader.h"
#define TARVO_HAVE_MYLOADER 1
#endif

void ConnectionObjectDeleter::operator()(CDectDownload* p) const {
    delete p;
}

void ConnectionObjectDeleter::operator()(CMyApi* p) const {
#ifdef TARVO_HAVE_MYAPI
    delete p;
#else
    (void)p; // the type is not built yet, so no such object exists
#endif
}

void ConnectionObjectDeleter::operator()(CMyLoader* p) const {
#ifdef TARVO_HAVE_MYLOADER
    delete p;
#else
    (void)p;
#endif
}
