/*
 * Keeps the charged effects of each character between logins. Zone frames pass through Keep, which
 * adds or erases one effect by character and slot, and FillLogin later writes the kept effects
 * into the login's 4/50 frame. Both paths share kept_ under lock_. WorldTimeAt stands apart and
 * builds a time frame from its argument alone.
 */
#include "tools/peers/ChargedPlay.h"

#include <cstring>

namespace peers {

namespace {

// A command word holds its first number above the 10 bits of the second: 36/1 is 36 * 1024 + 1 =
// 36865.
constexpr uint16_t kStarted = uint16_t(36 << 10 | 1);
constexpr uint16_t kEnded = uint16_t(36 << 10 | 2);
constexpr uint16_t kLoginList = uint16_t(4 << 10 | 50);
constexpr uint16_t kWorldTime = uint16_t(2 << 10 | 33);
constexpr size_t kStartedBody = 32, kEndedBody = 14;
constexpr size_t kLoginCount = 6;  // after the zone handle and the character number

// Copied bytewise because offsets such as 14 are not aligned for T; the caller checks the length
// first.
template <class T>
T ChargedField(const std::string& s, size_t at) {
    T v;
    std::memcpy(&v, s.data() + at, sizeof v);
    return v;
}

template <class T>
void ChargedAppend(std::string& s, T v) {
    s.append(reinterpret_cast<const char*>(&v), sizeof v);
}

} // namespace

bool ChargedPlay::Keep(const Frame& f) {
    if (f.command != kStarted && f.command != kEnded) return false;
    std::lock_guard<std::mutex> hold(lock_);
    if (f.command == kStarted) {
        if (f.body.size() < kStartedBody) return true;
        Effect e;
        const uint32_t charNo = ChargedField<uint32_t>(f.body, 0);
        e.slot = ChargedField<uint32_t>(f.body, 14);
        e.effectID = ChargedField<uint16_t>(f.body, 18);
        e.start = ChargedField<uint32_t>(f.body, 20);
        e.end = ChargedField<uint32_t>(f.body, 24);
        // A second start for the same slot replaces the first.
        kept_[charNo][e.slot] = e;
    } else {
        if (f.body.size() < kEndedBody) return true;
        const uint32_t charNo = ChargedField<uint32_t>(f.body, 0);
        kept_[charNo].erase(ChargedField<uint32_t>(f.body, 4));
    }
    return true;
}

void ChargedPlay::FillLogin(std::vector<Frame>& answers, uint32_t charNo) {
    // EffectsOf takes lock_ itself, and the mutex is not recursive, so this method must not hold
    // it.
    const std::vector<Effect> effects = EffectsOf(charNo);
    for (Frame& f : answers) {
        if (f.command != kLoginList || f.body.size() < kLoginCount + 2) continue;
        // Drops the old count and list. Each effect then adds 14 bytes, so two give a body of 6 +
        // 2 + 28 = 36.
        f.body.resize(kLoginCount);
        ChargedAppend<uint16_t>(f.body, uint16_t(effects.size()));
        for (const Effect& e : effects) {
            ChargedAppend(f.body, e.slot);
            ChargedAppend(f.body, e.effectID);
            ChargedAppend(f.body, e.start);
            ChargedAppend(f.body, e.end);
        }
    }
}

std::vector<ChargedPlay::Effect> ChargedPlay::EffectsOf(uint32_t charNo) {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<Effect> out;
    auto it = kept_.find(charNo);
    if (it != kept_.end())
        for (const auto& [slot, e] : it->second) out.push_back(e);
    return out;
}

void ChargedPlay::Clear() {
    std::lock_guard<std::mutex> hold(lock_);
    kept_.clear();
}

ChargedPlay& TheChargedPlay() {
    static ChargedPlay play;
    return play;
}

Frame WorldTimeAt(const struct tm& t) {
    const int32_t fields[9] = {t.tm_sec, t.tm_min, t.tm_hour, t.tm_mday, t.tm_mon, t.tm_year, t.tm_wday, t.tm_yday,
                               t.tm_isdst};
    Frame f;
    f.command = kWorldTime;
    f.body.assign(reinterpret_cast<const char*>(fields), sizeof fields);
    return f;
}

} // namespace peers
