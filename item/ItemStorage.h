#pragma once
// The storages outside the inventory: the account storage (opened at the
// store manager page by page, or through the charged storage buff; money in
// and out) and the guild storage (its element per guild on this zone, money
// taken out). Items go in and out through the relocation request.
#include <cstdint>
#include <memory>
#include <vector>

#include "item/ItemBox.h"
#include "item/StoragePool.h"
#include "server/ProtocolPacket.h"

namespace OrvelObjectClass {
class OrvelPlayer;
class OrvelObject;
}

namespace GuildStorage {

// One guild's storage as this zone holds it while a member here has it open.
struct GuildStorageElement {
    ItemGuildStorage box;
    uint64_t money = 0;
    uint64_t tokens = 0;
    uint32_t guildNo = 0;
    bool inUse = false;
    bool gse_IsGuild(uint32_t guild) const { return guild != 0 && guildNo == guild; }
    uint64_t gse_GetMoney() const { return money; }
    void gse_SetMoney(uint64_t m) { money = m; }
    uint64_t gse_GetGuildToken() const { return tokens; }
    void gse_SetGuildToken(uint64_t t) { tokens = t; }
    void gse_SetInUse() { inUse = true; }
    void gse_ClearInUse() { inUse = false; }
    void Empty() {
        box.ib_clear();
        money = tokens = 0;
        guildNo = 0;
        inUse = false;
    }
};

// This zone's guild storages: 300 elements, a list slot taken at a guild's
// first opening here and freed by the main loop once nobody has it open.
class GuildStorageManager {
public:
    static constexpr int kElements = 300;
    static constexpr uint16_t kNoSlot = 0xFFFF;
    // The element holding the guild (null when none); *slot is its list
    // slot, kNoSlot when none.
    GuildStorageElement* gsm_FindStorage(uint32_t guildNo, uint16_t* slot) { return pool_.Find(guildNo, slot); }
    // The taken element of a list slot, or null.
    GuildStorageElement* gsm_Element(uint16_t slot) { return pool_.At(slot); }
    // The first free list slot, taken and emptied; kNoSlot when all 300 are.
    uint16_t gsm_TakeFreeSlot() { return pool_.TakeFree(); }
    // The guild's element, taken and marked in use when missing (tests);
    // a full list answers the element of slot 0.
    GuildStorageElement& gsm_Open(uint32_t guildNo);
    // gse_ReleaseIfUnused over the list: a slot not in use is freed.
    void gse_ReleaseIfUnused() { pool_.FreeUnused(); }
    void gsm_Clear() { pool_.Clear(); }
    int gsm_TakenCount() const { return pool_.TakenCount(); }
    // The announcement of a change record (the 44 bytes after 29/147's
    // command word) to the guild's members here: 29/148 to each, the cell
    // to those with the storage open. Answers how many members were told.
    int gsm_SendWithdraw2Member(const uint8_t* record, int n);

private:
    StoragePool<GuildStorageElement, kElements> pool_;
};

GuildStorageManager& TheGuildStorages();

} // namespace GuildStorage

namespace ItemStorage {

using Player = OrvelObjectClass::OrvelPlayer;

// The player's side of the shared storages: the list slots of the guild
// storage and academy storage he has open (0xFFFF while closed) and the
// withdraw grades the world manager sends (0 allows). A grade counts only
// once this opening's answer has come: nothing is taken out before.
struct PlayerStorage {
    uint16_t guildSlot = 0xFFFF;
    uint16_t academySlot = 0xFFFF;
    bool guildGradeKnown = false;
    bool academyGradeKnown = false;
    uint8_t guildGrade = 0;
    uint8_t academyGrade = 0;
    uint8_t academyOpen[3] = {};
    // A move that waits for the destruction of what its destination holds
    // (the destruction's lock index).
    struct DestroyThenMove {
        bool active = false;
        uint16_t index = 0;
        uint16_t from = 0, to = 0;
    } destroyThenMove;
};

PlayerStorage& StorageOf(Player& p);
bool IsAccountStorageOpen(Player& p);
// Opened at the store manager (bit 0x10).
bool IsOpenAtKeeper(Player& p);
uint32_t AccountNo(Player& p);
uint32_t CharNo(Player& p);
uint32_t GuildNo(Player& p);
void SetGuildWithdrawGrade(Player& p, uint8_t grade);
// A new opening or another guild: the grade must come again.
void ForgetGuildGrade(Player& p);
bool sp_MayWithdrawGuildStorage(Player& p);
// The guild storage opened for the player (the slot recorded) or closed.
void sp_GuildStorageOpen(Player& p);
// Only the slot forgotten (a trade's end).
void sp_GuildStorageClose(Player& p);
// Closed, and the element no longer in use when no other member here has
// it open (29/160, leaving the zone or the guild).
void sp_GuildStorageRelease(Player& p);
// The element at the player's open slot when it is still his guild's, else null.
GuildStorage::GuildStorageElement* GuildElementOf(Player& p);

// 29/145: 13/113 to the database and 29/158 to the world manager; 29/146
// 4674 to a player without a guild.
void sp_NC_GUILD_STORAGEOPEN_REQ(Player& p);
// 13/115 (the whole packet, n bytes): the element filled and shown.
void gds_NC_ITEMDB_GUILD_STORAGE_LIST_ACK(const NETCOMMAND* packet, int n);
// 29/159 (the whole packet): the grade of this opening.
void wms_NC_GUILD_STORAGE_WITHDRAW_GRADE_ACK(const NETCOMMAND* packet, int n);
// 29/193 (the whole packet): tokens the world manager spent.
void wms_NC_GUILD_WORLD_USE_GUILD_TOKEN_CMD(const NETCOMMAND* packet, int n);
// 29/147 from the ring (the whole packet): another zone's change applied to
// the element held here, then announced.
void zls_NC_GUILD_STORAGEWITHDRAW_RNG(const NETCOMMAND* packet, int n);
// A change this zone made (the whole 29/147): to the next zone of the ring
// and announced here.
void gsm_SendChange(ProtocolPacket& packet, int n);
ItemBag* GuildBoxOf(OrvelObjectClass::OrvelObject& p);

// 13/68 for one page (15/7 2052 from page 16 on).
void sp_AccountStoragePageReq(Player& p, uint8_t page, uint8_t openKind);
// Pages 0 to 3, then the box emptied until they arrive.
void AskAllPages(Player& p, uint8_t openKind);

void sp_NC_ITEM_STORAGE_PAGE_REQ(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_ITEM_DEPOSIT_REQ(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_ITEM_WITHDRAW_REQ(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_ITEM_GUILD_STORAGE_WITHDRAW_REQ(Player& p, const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_DEPOSIT_ACK(const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_WITHDRAW_ACK(const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_GUILD_STORAGE_WITHDRAW_ACK(const NETCOMMAND* packet, int n);

} // namespace ItemStorage
