#pragma once
// A MiniHouseFurnitureObjEffect row read by its columns: what the effect
// does and whom it reaches, who may set it off and what it costs.
#include <cstdint>
#include <cstring>
#include <string>

#include "house/HouseTableRows.h"

namespace house {

class EffectRow {
public:
    static constexpr int kIndex = 0;           // 16-bit
    static constexpr int kItemName = 2;        // 32 bytes
    static constexpr int kKind = 34;           // 0 recall point, 1 state, 2 list only, 3 portal
    static constexpr int kTarget = 38;         // 32 bytes
    static constexpr int kEveryone = 70, kParty = 74, kGuild = 78, kMinLevel = 82, kMaxLevel = 86;
    static constexpr int kUserAnyone = 90, kUserParty = 94, kUserGuild = 98, kUserMinLevel = 102,
                         kUserMaxLevel = 106;
    static constexpr int kConsumed = 110;  // 32 bytes
    static constexpr int kCost = 142;

    explicit EffectRow(const MiniHouseFurnitureObjEffect* row) : raw_(row->raw) {}
    explicit EffectRow(const uint8_t* raw) : raw_(raw) {}

    uint32_t U32(int at) const {
        uint32_t v;
        std::memcpy(&v, raw_ + at, 4);
        return v;
    }
    uint16_t Index() const {
        uint16_t v;
        std::memcpy(&v, raw_ + kIndex, 2);
        return v;
    }
    // A 32-byte name column, read no further than its width.
    std::string Text(int at) const { return std::string(reinterpret_cast<const char*>(raw_ + at), strnlen(reinterpret_cast<const char*>(raw_ + at), 32)); }

private:
    const uint8_t* raw_;
};

} // namespace house
