/*
 * Keeps one zone-wide tally per guild of academy storage changes; a guild's entry appears with its
 * first message.
 */
#include "social/GuildStorageRecords.h"

#include <cstring>

#include "foundation/AssertClass.h"

GuildStorageRecords& TheGuildStorageRecords() {
    static GuildStorageRecords records;
    return records;
}

bool GuildStorageRecords::gars_Apply(const uint8_t* m, int n) {
    if (m == nullptr || n < kAcademyLength) {
        g_Assert.ac_AssertFail("GuildStorageRecords::gars_Apply : Short packet", n);
        return false;
    }
    uint32_t guild;
    std::memcpy(&guild, m + 9, 4);
    Guild& g = guilds_[guild];
    ++g.academyChanges;
    // The item is the message's tail: its place is counted back from the fixed 178, not from n.
    std::memcpy(&g.academyLast, m + kAcademyLength - int(sizeof(ItemRecord)), sizeof(ItemRecord));
    return true;
}

const GuildStorageRecords::Guild* GuildStorageRecords::gsr_Find(uint32_t guild) const {
    auto it = guilds_.find(guild);
    return it == guilds_.end() ? nullptr : &it->second;
}
