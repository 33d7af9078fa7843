#pragma once
// This zone's copy of the world's guilds (CGuildZone): one entry per guild
// as the world manager sends it, with the war each guild started and the
// guild that attacked it. The combat rules ask it whether two guilds are at
// war; the world manager's guild commands keep it current.
#include <cstdint>
#include <unordered_map>
#include <vector>

class CGuildZone {
public:
    static constexpr int kEntries = 16384;
    static constexpr int kWireBytes = 49;
    static constexpr uint8_t kAtWar = 2;
    static constexpr uint16_t kNoSlot = 0xFFFF;

    // The 49-byte wire record, then what the zone adds.
    struct __attribute__((packed)) GUILD_ZONE_LIST {
        uint32_t guildNo = 0;
        uint8_t data[40] = {};  // carried unread
        uint8_t warState = 0;
        uint32_t enemy = 0;
        uint32_t attackedBy = 0;
        uint16_t slot = kNoSlot;
    };
    static_assert(sizeof(GUILD_ZONE_LIST) == kWireBytes + 6);

    CGuildZone();
    virtual ~CGuildZone() = default;

    GUILD_ZONE_LIST* FindGuildZone(uint32_t guildNo);
    bool IsWarGuild(uint32_t a, uint32_t b);
    // War state 2, or attacked by another guild.
    bool gz_IsAtWar(uint32_t guildNo);
    virtual int StartWar(uint32_t a, uint32_t b);
    virtual int EndWar(uint32_t guildNo, uint32_t value);
    void ClearWar();
    int AddGuildZone(const uint8_t* record);
    // Frees the entry (the first one of that guild).
    bool gz_Remove(uint32_t guildNo);
    // Everything forgotten, the list-requested flag included (tests).
    void gz_Reset();
    int gz_Count() const { return int(order_.size()); }

    virtual int Send_NC_GUILD_ZONE_LIST_REQ();
    // Bodies after the command word, n bytes.
    virtual int Recv_NC_GUILD_ZONE_LIST_ACK(const uint8_t* body, int n);
    virtual int Recv_NC_GUILD_ZONE_MAKE_CMD(const uint8_t* body, int n);
    virtual int Recv_NC_GUILD_ZONE_DELETE_CMD(const uint8_t* body, int n);

private:
    void Reindex(uint32_t guildNo);

    uint8_t listRequested_ = 0;
    std::vector<GUILD_ZONE_LIST> entries_;
    std::vector<uint16_t> free_;   // free slots, the lowest last
    std::vector<uint16_t> order_;  // taken slots in list order
    // The first entry of each guild in list order: what FindGuildZone
    // answers, without walking 16,384 entries on every hit.
    std::unordered_map<uint32_t, uint16_t> first_;
};

extern CGuildZone g_GuildZone;
