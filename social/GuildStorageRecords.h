#pragma once
// This zone's records of the academy reward storage changes its players
// made (38/132): for each guild how many arrived and the last item moved.
// The guild storages themselves live in GuildStorage::GuildStorageManager.
#include <cstdint>
#include <map>

#include "item/ItemRecord.h"

class GuildStorageRecords {
public:
    static constexpr int kAcademyLength = 178;
    struct Guild {
        uint32_t academyChanges = 0;
        ItemRecord academyLast;
    };

    // False (with a line) for a message that is short.
    bool gars_Apply(const uint8_t* message, int n);
    const Guild* gsr_Find(uint32_t guild) const;
    void gsr_Clear() { guilds_.clear(); }

private:
    std::map<uint32_t, Guild> guilds_;
};

GuildStorageRecords& TheGuildStorageRecords();
