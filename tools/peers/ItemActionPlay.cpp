/*
 * Keeps the last cool time list saved for each character and writes it into the login answers that
 * carry one. Keep parses a save frame and replaces the list; FillLogin later rebuilds the tail of
 * each 4/208 frame from it. One mutex guards the map.
 */
#include "tools/peers/ItemActionPlay.h"

#include <cstring>

namespace peers {

namespace {

constexpr uint16_t kCoolTimeDBSave = uint16_t(16 << 10 | 35);
constexpr uint16_t kCoolTimeWMSave = uint16_t(16 << 10 | 52);
constexpr uint16_t kCoolTimeLogin = uint16_t(4 << 10 | 208);
constexpr size_t kCoolTimeRecord = 10;
constexpr size_t kCoolTimeCountAt = 6;  // after the zone handle and the character number

template <class T>
T ItemActionField(const std::string& s, size_t at) {
    T v;
    std::memcpy(&v, s.data() + at, sizeof v);
    return v;
}

template <class T>
void ItemActionAppend(std::string& s, T v) {
    s.append(reinterpret_cast<const char*>(&v), sizeof v);
}

} // namespace

bool ItemActionPlay::Keep(const Frame& f) {
    if (f.command != kCoolTimeDBSave && f.command != kCoolTimeWMSave) return false;
    // 16/35: handle, character, count; 16/52: character, count.
    const size_t charAt = f.command == kCoolTimeDBSave ? 2 : 0;
    const size_t countAt = charAt + 4;
    if (f.body.size() < countAt + 2) return true;
    const uint16_t count = ItemActionField<uint16_t>(f.body, countAt);
    // Two entries in a 16/35 need 6 + 2 + 2 * 10 = 28 bytes. A shorter body still counts as
    // handled, and the list kept before stays.
    if (f.body.size() < countAt + 2 + count * kCoolTimeRecord) return true;
    std::vector<CoolTime> list;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = countAt + 2 + i * kCoolTimeRecord;
        list.push_back({ItemActionField<uint16_t>(f.body, at), ItemActionField<uint64_t>(f.body, at + 2)});
    }
    std::lock_guard<std::mutex> hold(lock_);
    kept_[ItemActionField<uint32_t>(f.body, charAt)] = std::move(list);
    return true;
}

void ItemActionPlay::FillLogin(std::vector<Frame>& answers, uint32_t charNo) {
    // Copied without holding lock_, because CoolTimesOf takes it and the mutex is not recursive.
    const std::vector<CoolTime> list = CoolTimesOf(charNo);
    for (Frame& f : answers) {
        if (f.command != kCoolTimeLogin || f.body.size() < kCoolTimeCountAt + 2) continue;
        // Cutting back to 6 bytes drops the count and entries the answer came with; a character
        // with nothing kept gets a count of 0.
        f.body.resize(kCoolTimeCountAt);
        ItemActionAppend<uint16_t>(f.body, uint16_t(list.size()));
        for (const CoolTime& c : list) {
            ItemActionAppend(f.body, c.actionID);
            ItemActionAppend(f.body, c.end);
        }
    }
}

std::vector<ItemActionPlay::CoolTime> ItemActionPlay::CoolTimesOf(uint32_t charNo) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = kept_.find(charNo);
    return it != kept_.end() ? it->second : std::vector<CoolTime>{};
}

void ItemActionPlay::Clear() {
    std::lock_guard<std::mutex> hold(lock_);
    kept_.clear();
}

ItemActionPlay& TheItemActionPlay() {
    static ItemActionPlay play;
    return play;
}

} // namespace peers
