#pragma once
// The player's amounts (money, fame, gamble and exchanged coins, soul
// stones) and what telling the client and the database about them sends;
// the cell-change notices the lock records end in. Amounts change only
// here, when a database answer applies a lock record: they never wrap.
#include <cstdint>

#include "item/ItemRecord.h"

namespace OrvelObjectClass {
class OrvelObject;
class OrvelPlayer;
}
namespace InventoryLocking {
struct LockedCell;
}

namespace PlayerMoney {

using Player = OrvelObjectClass::OrvelPlayer;

uint64_t sp_GetMoney(const Player& p);
void sp_SetMoney(Player& p, uint64_t money);
uint32_t sp_GetFame(const Player& p);
void sp_SetFame(Player& p, uint32_t fame);
uint64_t sp_GetCoin(const Player& p);
void sp_SetCoin(Player& p, uint64_t coins);
uint64_t sp_GetExchangedCoin(const Player& p);
void sp_SetExchangedCoin(Player& p, uint64_t coins);

// direction > 0 adds (up to the field's maximum, with a line), else takes
// (down to 0 with the releaser's line). Answers the new value.
uint64_t ApplyChange(uint64_t value, uint64_t amount, int16_t direction, uint64_t maximum, const char* minusLine,
                     const char* overLine);

// 4/51 with the money, 4/111 with the fame, 4/112 (fame save) to the
// database.
void so_ply_ChangeCen(Player& p);
void so_ply_ChangeFame(Player& p);
void so_ply_SaveFame(Player& p);
// The coin notices (the gamble house's; nothing is sent until it is built).
void so_Gamble_ChangeCoin(Player& p);
void so_Gamble_ChangeExchangedCoin(Player& p);

// 12/2 for an equipment cell, else 12/1; the attribute form only when the
// cell holds an item.
void sp_ChangeCell(Player& p, uint16_t cellLocation, const ItemRecord& item, uint16_t cellB);
// An action-item bag cell (box type 15 only): stored and told.
void so_ply_StoreItem(Player& p, uint16_t cellLocation, const ItemRecord& item, uint16_t cellB);
// The failure code of a database answer to the client; other objects log.
void so_NC_ITEMDB_fail(OrvelObjectClass::OrvelObject& o, uint32_t department, uint32_t command, uint16_t code);
// The player's part of the point-stone and quest-reward records.
void so_ply_InvenCellReleaser_PointStone(Player& p, const InventoryLocking::LockedCell& record);
void so_ply_InvenCellReleaser_QuestReward(Player& p, const InventoryLocking::LockedCell& record);

} // namespace PlayerMoney
