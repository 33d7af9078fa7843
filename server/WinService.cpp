/*
 * Runs a start and a stop callback as a foreground service. ws_Run opens the stop event, starts
 * the signal listener and stays in ws_ServiceMain until a stop or shutdown control.
 * ws_ControlHandler leaves the control code under lock_ and wakes that loop. The state is a
 * separate atomic, so queries read it without taking the lock.
 */
#include "server/WinService.h"

#include <cerrno>
#include <cstdio>

#include "foundation/CallTrace.h"
#include "foundation/DebugMessage.h"
#include "platform/ServiceUnit.h"
#include "platform/StopSignals.h"

void ShowMessageBox(const char* caption, const char* text) {
    printf("%s: %s\n", caption ? caption : "", text ? text : "");
    fflush(stdout);
    DebugMessage("%s: %s", caption ? caption : "", text ? text : "");
}

// The singleton's first use: a stopped service with no stop event yet.
void WinService::Setup() {
    std::lock_guard<std::mutex> hold(lock_);
    eventValid_ = false;
    eventSet_ = false;
    lastControl_ = 0;
    status_.store(kStopped, std::memory_order_release);
}

bool WinService::ws_Run(const char* name, StartCallback start, StopCallback stop) {
    FUNCTION_TRACE("WinService::ws_Run");
    start_ = start;
    stop_ = stop;
    name_ = name ? name : "";
    {
        // The stop event exists before the first signal can arrive.
        std::lock_guard<std::mutex> hold(lock_);
        eventValid_ = true;
        eventSet_ = false;
    }
    if (!platform::StartStopSignalListener([this](int) { ws_ControlHandler(kControlStop); })) return false;
    ws_ServiceMain();
    platform::StopSignalListener();
    return true;
}

bool WinService::ws_Install(const char* binaryPath, const char* displayName, const char* serviceName) {
    return platform::InstallServiceUnit(binaryPath ? binaryPath : "", displayName ? displayName : "",
                                        serviceName ? serviceName : "");
}

bool WinService::ws_Remove(const char* serviceName) {
    return platform::RemoveServiceUnit(serviceName ? serviceName : "");
}

bool WinService::ws_QueryStatus(uint32_t* state, const char*, const char* serviceName) {
    if (!platform::ServiceUnitExists(serviceName ? serviceName : "")) {
        // ENOENT is an errno value, not a State, and its 2 equals kStartPending: check the return
        // value before reading state.
        if (state) *state = ENOENT;
        return false;
    }
    // Installed: this process is the one that runs it, when it runs at all.
    if (state) *state = status_.load(std::memory_order_acquire);
    return true;
}

void WinService::Report(uint32_t state) { status_.store(state, std::memory_order_release); }

void WinService::ws_ServiceMain() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        // ws_Run has done this already; a direct call needs it, because ws_ControlHandler wakes
        // nobody while the event is invalid.
        eventValid_ = true;
    }
    Report(kStartPending);
    if (!start_ || !start_()) {
        // The stop callback also runs after a failed start, so it must cope with a start that got
        // only part of the way.
        ws_OnStop();
        return;
    }
    Report(kRunning);
    for (;;) {
        uint32_t code;
        {
            std::unique_lock<std::mutex> hold(lock_);
            // The predicate catches a control that came while start_ was still running: eventSet_
            // is already true and the wait returns at once.
            signalled_.wait(hold, [this] { return eventSet_; });
            eventSet_ = false; // auto-reset
            code = lastControl_;
        }
        if (code == kControlStop || code == kControlShutdown) break;
    }
    ws_OnStop();
}

void WinService::ws_ControlHandler(uint32_t code) {
    std::lock_guard<std::mutex> hold(lock_);
    lastControl_ = code;
    if (!eventValid_) return;
    eventSet_ = true;
    signalled_.notify_all();
}

void WinService::ws_OnStop() {
    Report(kStopPending);
    // Called without lock_, so a control arriving during a long stop does not block its sender.
    if (stop_) stop_();
    Report(kStopped);
    std::lock_guard<std::mutex> hold(lock_);
    eventValid_ = false;
    eventSet_ = false;
}
