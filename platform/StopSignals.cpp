/*
 * Delivers SIGTERM and SIGINT to a callback on a thread of its own, which takes them with sigwait,
 * so onStop runs as ordinary code and not in a signal handler. g_lock serialises starting and
 * stopping the single listener.
 */
#include "platform/StopSignals.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace platform {
namespace {
std::mutex g_lock;
std::thread g_listener;
std::atomic<bool> g_ending{false};

sigset_t StopSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}
} // namespace

void BlockStopSignals() {
    sigset_t set = StopSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool StartStopSignalListener(std::function<void(int)> onStop) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_listener.joinable()) return false;
    // sigwait needs the signals blocked, and the new thread inherits this mask.
    BlockStopSignals();
    g_ending = false;
    try {
        g_listener = std::thread([onStop = std::move(onStop)] {
            sigset_t set = StopSet();
            for (;;) {
                int sig = 0;
                if (sigwait(&set, &sig) != 0) continue;
                if (g_ending) return;
                onStop(sig);
            }
        });
    } catch (...) {
        return false;
    }
    return true;
}

void StopSignalListener() {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_listener.joinable()) return;
    // Set before the signal is sent: the thread reads it after waking, and would otherwise pass
    // this SIGTERM to onStop.
    g_ending = true;
    pthread_kill(g_listener.native_handle(), SIGTERM);
    g_listener.join();
}

} // namespace platform
