/*
 * Refuses every request to set the clock, whatever the time.
 */
#include "platform/LocalClock.h"

namespace platform {

bool SetLocalClock(const struct tm&) { return false; }

} // namespace platform
