/*
 * Holds one link data body per character between two zones: Keep stores it from the save, and
 * TakeFor hands it out and erases it, both under one mutex.
 */
#include "tools/peers/MoverPlay.h"

#include <cstring>

namespace peers {

namespace {

constexpr uint16_t kLinkDataSave = uint16_t(51 << 10 | 11);
constexpr uint16_t kLinkDataZone = uint16_t(51 << 10 | 12);
// Character number, ride cell, mover id, HP, owner, grade, ten passengers.
constexpr size_t kBody = 61;

} // namespace

bool MoverLinks::Keep(const Frame& f) {
    if (f.command != kLinkDataSave) return false;
    // A short body still counts as handled, and a record kept earlier stays.
    if (f.body.size() < kBody) return true;
    uint32_t charNo = 0;
    std::memcpy(&charNo, f.body.data(), 4);
    std::lock_guard<std::mutex> hold(lock_);
    // Bytes past the 61 are cut off.
    kept_[charNo] = f.body.substr(0, kBody);
    return true;
}

std::optional<Frame> MoverLinks::TakeFor(uint32_t charNo) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = kept_.find(charNo);
    if (it == kept_.end()) return std::nullopt;
    Frame f{kLinkDataZone, it->second};
    kept_.erase(it);
    return f;
}

MoverLinks& TheMoverLinks() {
    static MoverLinks links;
    return links;
}

} // namespace peers
