/*
 * Gives the loader base its destructor and a default Init that records the run's start tick.
 */
#include "transport/Loader.h"

#include "transport/platform/Clock.h"

CLoader::~CLoader() = default;

void CLoader::Init() {
    startTime = platform::TickCountMs();
}
