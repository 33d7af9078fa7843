#pragma once
// This zone's records of the guild storages and academy reward storages its
// players changed, kept from the change messages of this zone and of the
// ring (29/147, 38/132): for each guild the item id and lot of every slot,
// and how many academy changes arrived. The storages' own boxes come with
// the guild features; the records are what they will read.
#include <cstdint>
#include <map>

#include "item/ItemRecord.h"

class GuildStorageRecords {
public:
    static constexpr int kSlots = 36;
    static constexpr int kChangeLength = 46;
    static constexpr int kAcademyLength = 178;
    struct Slot {
        uint16_t itemId = ItemRecord::kNoItem;
        uint64_t lot = 0;
    };
    struct Guild {
        Slot slots[kSlots];
        uint32_t academyChanges = 0;
        ItemRecord academyLast;
    };

    // False (with a line) for a message that is short or names a slot
    // outside the storage.
    bool gsr_Apply(const uint8_t* message, int n);
    bool gars_Apply(const uint8_t* message, int n);
    const Guild* gsr_Find(uint32_t guild) const;
    void gsr_Clear() { guilds_.clear(); }

private:
    std::map<uint32_t, Guild> guilds_;
};

GuildStorageRecords& TheGuildStorageRecords();
