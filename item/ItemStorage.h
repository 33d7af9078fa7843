#pragma once
// The storages outside the inventory: the account storage (opened at the
// store manager page by page, or through the charged storage buff; money in
// and out) and the guild storage (its element per guild on this zone, money
// taken out). Items go in and out through the relocation request.
#include <cstdint>
#include <memory>
#include <vector>

#include "item/ItemBox.h"
#include "server/ProtocolPacket.h"

namespace OrvelObjectClass {
class OrvelPlayer;
class OrvelObject;
}

namespace GuildStorage {

struct GuildStorageElement {
    uint32_t guildNo = 0;
    ItemGuildStorage box;
    uint64_t money = 0;
    void gse_SetMoney(uint64_t m) { money = m; }
};

// This zone's guild storages, one element per guild while loaded.
class GuildStorageManager {
public:
    static constexpr uint16_t kNoSlot = 0xFFFF;
    // The guild's element (null when not loaded); *slot is its list slot,
    // kNoSlot when none.
    GuildStorageElement* gsm_FindStorage(uint32_t guildNo, uint16_t* slot);
    // The guild's element, made when missing (the storage's opening).
    GuildStorageElement& gsm_Open(uint32_t guildNo);
    void gsm_Clear() { elements_.clear(); }
    // A withdrawal shown to the guild's members on this zone (the 44 bytes
    // after 29/147's command word); answers how many members were told.
    int gsm_SendWithdraw2Member(const uint8_t* record, int n);

private:
    std::vector<std::unique_ptr<GuildStorageElement>> elements_;
};

GuildStorageManager& TheGuildStorages();

} // namespace GuildStorage

namespace ItemStorage {

using Player = OrvelObjectClass::OrvelPlayer;

// The player's side of the shared storages: the list slots where his
// guild's storage and academy storage were found (0xFFFF while closed) and
// the withdraw grades the world manager sends (0 allows). Until the guild
// grade has come, nothing is taken out of the guild storage.
struct PlayerStorage {
    uint16_t guildSlot = 0xFFFF;
    uint16_t academySlot = 0xFFFF;
    bool guildGradeKnown = false;
    uint8_t guildGrade = 0;
    uint8_t academyGrade = 0;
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
// The guild storage opened for the player (the slot recorded) or closed.
void sp_GuildStorageOpen(Player& p);
void sp_GuildStorageClose(Player& p);
// The player's guild's element: looked up by guild number, the list slot
// recorded; null when none or another guild's.
GuildStorage::GuildStorageElement* GuildElementOf(Player& p);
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
