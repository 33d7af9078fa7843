#pragma once
// The guild academy reward storages this zone holds: 300 elements (72 cells,
// money, guild, in use), taken at a storage guild's first opening here and
// freed as soon as the last player here closes it. Money goes in and out by
// 12/47 and 12/49 through the database; every change travels the whole zone
// ring (38/114, 38/116) and is told to the storage guild's members.
#include <cstdint>

#include "item/ItemBox.h"
#include "item/StoragePool.h"
#include "server/ProtocolPacket.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace GuildAcademyRewardStorage {

struct GuildAcademyRewardStorageElement {
    ItemGuildAcademyRewardStorage box;
    uint64_t money = 0;
    uint32_t guildNo = 0;
    bool inUse = false;
    bool garse_IsGuild(uint32_t guild) const { return guild != 0 && guildNo == guild; }
    void Empty() {
        box.ib_clear();
        money = 0;
        guildNo = 0;
        inUse = false;
    }
};

class GuildAcademyRewardStorageManager {
public:
    static constexpr int kElements = 300;
    static constexpr uint16_t kNoSlot = 0xFFFF;
    GuildAcademyRewardStorageElement* garsm_FindStorage(uint32_t guildNo, uint16_t* slot) {
        return pool_.Find(guildNo, slot);
    }
    GuildAcademyRewardStorageElement* garsm_Element(uint16_t slot) { return pool_.At(slot); }
    uint16_t garsm_TakeFreeSlot() { return pool_.TakeFree(); }
    void garsm_Free(uint16_t slot) { pool_.Free(slot); }
    void garsm_Clear() { pool_.Clear(); }
    int garsm_TakenCount() const { return pool_.TakenCount(); }

private:
    GuildStorage::StoragePool<GuildAcademyRewardStorageElement, kElements> pool_;
};

GuildAcademyRewardStorageManager& TheAcademyStorages();

using Player = OrvelObjectClass::OrvelPlayer;

// The guild whose academy storage the player uses: his academy's guild when
// he is an academy member, else his own.
uint32_t StorageGuildOf(const Player& p);
// Whole packets (command word first) of n bytes.
void sp_NC_GUILD_ACADEMY_REWARD_STORAGE_OPEN_REQ(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_GUILD_ACADEMY_REWARD_STORAGE_CLOSE_CMD(Player& p, const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_GUILD_ACADEMY_REWARD_STORAGE_LIST_ACK(const NETCOMMAND* packet, int n);
void wms_NC_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_GRADE_ACK(const NETCOMMAND* packet, int n);
void wms_NC_GUILD_ACADEMY_REWARDSTORAGE_GRADE_INFO_CMD(const NETCOMMAND* packet, int n);
void sp_NC_ITEM_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_REQ(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_ITEM_GUILD_ACADEMY_REWARD_STORAGE_DEPOSIT_REQ(Player& p, const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_ACK(const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_GUILD_ACADEMY_REWARD_STORAGE_DEPOSIT_ACK(const NETCOMMAND* packet, int n);
// 38/114 and 38/116 from the ring: passed on, applied, told.
void zls_NC_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_RNG(const NETCOMMAND* packet, int n);
void zls_NC_GUILD_ACADEMY_REWARD_STORAGE_DEPOSIT_RNG(const NETCOMMAND* packet, int n);
// The box of the academy storage the player has open (his storage guild's), or null.
ItemBag* AcademyBoxOf(Player& p);
// 38/132 and 38/133 (the whole packet): passed on, applied to the copy held
// here, told to the storage guild's members here.
void zls_NC_GUILD_ACADEMY_REWARD_STORAGE_ITEMINFO_RNG(const NETCOMMAND* packet, int n);
void zls_NC_GUILD_ACADEMY_REWARD_STORAGE_REWARDINFO_RNG(const NETCOMMAND* packet, int n);
// A 38/132 this zone made (the whole packet), its cells already applied
// here: the storage guild's members here are told.
void garsm_SendItemInfo2Member(const uint8_t* packet, int n);
// 38/108: the academy reward taken from the storage (the whole packet).
void gds_NC_GUILD_ACADEMY_DB_ACADEMY_REWARD_ACK(const NETCOMMAND* packet, int n);
// Closed for the player; the element freed when nobody else here has it open.
void sp_GuildAcademyRewardStorageRelease(Player& p);

} // namespace GuildAcademyRewardStorage
