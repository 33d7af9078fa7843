#pragma once
// Setting the machine's clock. The zone server runs as an unprivileged
// service and the host keeps its own time: the setter never moves the
// clock and answers false. Callers keep the wanted time as an offset.
#include <ctime>

namespace platform {

// Always false: the host clock is not ours to set.
bool SetLocalClock(const struct tm& wanted);

} // namespace platform
