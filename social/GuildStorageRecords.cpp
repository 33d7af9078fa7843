#include "social/GuildStorageRecords.h"

#include <cstring>

#include "foundation/AssertClass.h"

namespace {
template <class T>
T At(const uint8_t* m, int offset) {
    T v;
    std::memcpy(&v, m + offset, sizeof v);
    return v;
}
} // namespace

GuildStorageRecords& TheGuildStorageRecords() {
    static GuildStorageRecords records;
    return records;
}

bool GuildStorageRecords::gsr_Apply(const uint8_t* m, int n) {
    if (m == nullptr || n < kChangeLength) {
        g_Assert.ac_AssertFail("GuildStorageRecords::gsr_Apply : Short packet", n);
        return false;
    }
    const uint32_t guild = At<uint32_t>(m, 9);
    const uint8_t slot = m[14];
    if (guild == 0 || slot >= kSlots) {
        g_Assert.ac_AssertFail("GuildStorageRecords::gsr_Apply : Invalid slot", slot);
        return false;
    }
    Slot& s = guilds_[guild].slots[slot];
    const uint64_t lot = At<uint64_t>(m, 38);
    // Grown: the new lot; otherwise what left the slot.
    if (m[15] == 1) {
        s.itemId = At<uint16_t>(m, 36);
        s.lot = lot;
    } else {
        s.lot = s.lot > lot ? s.lot - lot : 0;
        if (s.lot == 0) s.itemId = ItemRecord::kNoItem;
    }
    return true;
}

bool GuildStorageRecords::gars_Apply(const uint8_t* m, int n) {
    if (m == nullptr || n < kAcademyLength) {
        g_Assert.ac_AssertFail("GuildStorageRecords::gars_Apply : Short packet", n);
        return false;
    }
    Guild& g = guilds_[At<uint32_t>(m, 9)];
    ++g.academyChanges;
    std::memcpy(&g.academyLast, m + kAcademyLength - int(sizeof(ItemRecord)), sizeof(ItemRecord));
    return true;
}

const GuildStorageRecords::Guild* GuildStorageRecords::gsr_Find(uint32_t guild) const {
    auto it = guilds_.find(guild);
    return it == guilds_.end() ? nullptr : &it->second;
}
