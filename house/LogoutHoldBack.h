#pragma once
// How long a busy house or gamble seat may hold its player's logout back:
// from the first refused ask, 50 ticks; then the logout goes on.
#include <cstdint>

class LogoutHoldBack {
public:
    static constexpr uint32_t kHoldTicks = 50;

    // True when the logout may go on now.
    bool lhb_Ask(bool busy, uint32_t now) {
        if (!busy) {
            asked_ = false;
            return true;
        }
        if (!asked_) {
            asked_ = true;
            firstAsk_ = now;
            return false;
        }
        return int32_t(now - firstAsk_) >= int32_t(kHoldTicks);
    }
    void lhb_Reset() { asked_ = false; }

private:
    uint32_t firstAsk_ = 0;
    bool asked_ = false;
};
