#pragma once
// SIGTERM and SIGINT as service stop requests. BlockStopSignals must run in the
// main thread before any other thread starts, so that every thread inherits the
// block and only the listener receives them.
#include <functional>

namespace platform {

void BlockStopSignals();
// Starts a thread that calls onStop(signal number) for each SIGTERM or SIGINT;
// false when it cannot start. Stopped by StopSignalListener.
bool StartStopSignalListener(std::function<void(int)> onStop);
void StopSignalListener();

} // namespace platform
