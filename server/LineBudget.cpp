/*
 * Counts the log lines of one source in windows of a minute and keeps the number refused for the
 * next line let through. PacketLineScope makes a budget current for its thread, and
 * PacketLineAllowed charges that one.
 */
#include "server/LineBudget.h"

#include "foundation/AssertClass.h"
#include "platform/Clock.h"

bool LineBudget::lb_Take(uint32_t now, uint32_t* held) {
    // Unsigned subtraction keeps the age right when the millisecond clock wraps past zero.
    if (!started_ || now - windowStart_ >= kWindowMs) {
        started_ = true;
        windowStart_ = now;
        written_ = 0;
    }
    if (written_ >= kLinesPerWindow) {
        // Of 11 lines in one window 8 pass and 3 are held; the first line of the next window
        // reports 3.
        ++held_;
        return false;
    }
    ++written_;
    if (held != nullptr) *held = lb_TakeHeld();
    return true;
}

uint32_t LineBudget::lb_TakeHeld() {
    uint32_t held = held_;
    held_ = 0;
    return held;
}

namespace {
// Packets are handled on the main thread only; thread_local keeps a test
// or tool that parses elsewhere apart.
thread_local LineBudget* t_current = nullptr;
} // namespace

PacketLineScope::PacketLineScope(LineBudget& budget) : previous_(t_current) { t_current = &budget; }

PacketLineScope::~PacketLineScope() { t_current = previous_; }

bool PacketLineAllowed() {
    if (t_current == nullptr) return true;
    uint32_t held = 0;
    if (!t_current->lb_Take(platform::NowMs(), &held)) return false;
    if (held != 0) g_Assert.ac_AssertFail("Packet lines held back", int(held > 0x7fffffff ? 0x7fffffff : held));
    return true;
}
