// Placing, moving and taking back the owner's furniture: every change goes
// to the game database as a changed copy under the furniture relocation lock;
// the house's box changes when the database's answer applies the lock.
#include <cstring>
#include <set>
#include <vector>

#include "foundation/CallTrace.h"
#include "foundation/PackedDate.h"
#include "house/HousePlayer.h"
#include "house/MiniHouse.h"
#include "house/MiniHousePlayer.h"
#include "house/MiniHouseTables.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "player/PlayerService.h"
#include "server/PacketReader.h"
#include "world/OrvelPlayer.h"

namespace house {

namespace {

constexpr uint16_t kFurnitureSent = 4545, kFurnitureLocked = 4551, kFurnitureUnknown = 4554,
                   kFurnitureMissing = 4555, kFurnitureOffArea = 4557, kFurniturePlacedState = 4577,
                   kFurnitureWorn = 4578, kDiceTableThere = 7616, kMinigameNotPlaceable = 7617,
                   kDiceTableInPlay = 7618;

struct Found {
    uint8_t box = 0;
    int slot = -1;
    float point[4] = {};
};

bool Placed(const ItemRecord& item) { return (item.ir_Attr[0] & 1) != 0; }

bool IsDiceTableItem(const ItemRecord& item) {
    const MiniHouseFurniture* row = minihouse_table::FurnitureRow(item.ir_ItemID);
    return row != nullptr && row->minigameKind == 1;
}

// The house holds a dice table: set up, or one whose placing is still on
// its way to the database (a refused placing leaves its cell unlocked, so
// it holds nothing).
bool HasDiceTable(MiniHouse& h, const InventoryLocking::InventoryCellLockList& locks) {
    DiceTable& t = h.smh_Dice();
    if (t.so_mh_DiceTaiSai_IsActive()) return true;
    const ItemBag* box = h.so_mh_GetFurnitureBox(16);
    for (int slot = 0; slot < box->ib_Capacity(); ++slot) {
        const ItemRecord& item = box->ib_Cell(slot).iic_Item;
        if (!item.ir_IsEmpty() && t.so_mh_DiceTaiSai_IsPlacePending(item.ir_RegNo) &&
            locks.icl_IsLocked(uint8_t(16), uint16_t(slot)))
            return true;
    }
    return false;
}

// The hosted table's own item: its key, or its cell.
bool IsHostedTable(MiniHouse& h, uint8_t box, int slot, const ItemRecord& item) {
    return box == 16 && h.smh_Dice().so_mh_DiceTaiSai_IsTableItem(&item, slot);
}

// The first cell of the four boxes holding the furniture handle.
bool FindHandle(MiniHouse& h, uint16_t handle, Found* out) {
    for (uint8_t t : MiniHouse::kBoxTypes) {
        const ItemBag* box = h.so_mh_GetFurnitureBox(t);
        for (int slot = 0; slot < box->ib_Capacity(); ++slot) {
            const ItemRecord& item = box->ib_Cell(slot).iic_Item;
            uint16_t hnd;
            std::memcpy(&hnd, item.ir_Attr + 1, 2);
            if (!item.ir_IsEmpty() && hnd == handle) {
                out->box = t;
                out->slot = slot;
                return true;
            }
        }
    }
    return false;
}

enum class Change { Place, Move, Take };

// Both passes of a request; entries of 18 bytes {handle, x, y, z, angle}
// (placing, moving) or of 2 bytes (taking back) after a count byte.
uint16_t FurnitureRequest(MiniHouse& h, Player& owner, const uint8_t* body, int n, Change change) {
    const char* name = "OrvelObjectClass::OrvelPlayer::so_mh_ReArrangeFurniture";
    if (n < 1) return kFurnitureMissing;
    const int count = body[0];
    const int entry = change == Change::Take ? 2 : 18;
    if (n != 1 + entry * count) return kFurnitureMissing;
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(owner);
    if (locks == nullptr) return kFurnitureLocked;
    std::vector<Found> found;
    std::set<uint16_t> named;
    bool tableNamed = false;
    for (int i = 0; i < count; ++i) {
        const uint8_t* e = body + 1 + entry * i;
        uint16_t handle;
        std::memcpy(&handle, e, 2);
        Found f;
        if (change != Change::Take) {
            std::memcpy(f.point, e + 2, 16);
            const bool zOk = f.point[2] >= 700.0f && f.point[2] <= 900.0f;
            if (!zOk || !h.smh_InFurnitureArea(f.point[0], f.point[1])) return kFurnitureOffArea;
        }
        // A handle named twice would take two locks on one cell.
        if (!named.insert(handle).second) return kFurnitureMissing;
        if (!FindHandle(h, handle, &f)) continue;
        const ItemRecord& item = h.so_mh_GetFurnitureBox(f.box)->ib_Cell(f.slot).iic_Item;
        if (change == Change::Place && Placed(item)) return kFurniturePlacedState;
        if (change != Change::Place && !Placed(item)) return kFurniturePlacedState;
        if (change != Change::Take && item.ir_Attr[27] >= 4) return kFurnitureWorn;
        // Known to the table before anything is sent: no request goes out half.
        const MiniHouseFurniture* row = minihouse_table::FurnitureRow(item.ir_ItemID);
        if (change == Change::Place && row == nullptr) return kFurnitureUnknown;
        if (change == Change::Place && f.box == 16 && row->minigameKind == 1) {
            // One table a house, one in a request too.
            if (tableNamed || HasDiceTable(h, *locks)) return kDiceTableThere;
            tableNamed = true;
        }
        if (change == Change::Place && f.box == 16 && row->minigamePlaceable == 0) return kMinigameNotPlaceable;
        if (change == Change::Take && IsHostedTable(h, f.box, f.slot, item)) {
            const int32_t state = h.smh_Dice().so_mh_DiceTaiSai_GetState();
            // In play: it goes when the game ends, and nothing of this request is sent.
            if (state == 2 || state == 3) {
                h.smh_Dice().so_mh_DiceTaiSai_SetRemoveDeferred(1);
                return kDiceTableInPlay;
            }
        }
        if (locks->icl_IsLocked(f.box, uint16_t(f.slot))) return kFurnitureLocked;
        found.push_back(f);
    }
    if (int(found.size()) != count) return kFurnitureMissing;
    for (const Found& f : found) {
        ItemRecord copy = h.so_mh_GetFurnitureBox(f.box)->ib_Cell(f.slot).iic_Item;
        uint8_t* a = copy.ir_Attr;
        if (change == Change::Take) {
            a[0] &= uint8_t(~1u);
        } else {
            if (change == Change::Place) a[0] |= 1;
            std::memcpy(a + 7, f.point, 16);
        }
        if (change == Change::Place) {
            const MiniHouseFurniture* row = minihouse_table::FurnitureRow(copy.ir_ItemID);
            const MiniHouseEndure& endure = g_MiniHouseEndureDataBox.mhe_Row(row->endureRow);
            uint32_t endDate;
            std::memcpy(&endDate, a + 23, 4);
            if ((endDate & 0xFF) == 0) {
                PackedDateTime end = endure.value[0] == 0 ? PackedDateTime(PackedDateTime::kNever) : PackedDateTime::pdt_Now();
                if (endure.value[0] != 0) end.pdt_AddSeconds(int64_t(endure.value[0]) * 3600);
                endDate = end.pdt_Value;
                std::memcpy(a + 23, &endDate, 4);
            }
            uint8_t grade;
            if (g_MiniHouseEndureDataBox.mhe_GetGrade(row->endureRow, endDate, &grade)) a[27] = grade;
        }
        if (!h.smh_SendFurnitureChange(owner, f.box, f.slot, copy, name)) continue;
        // The database's answer opens or folds the table (the owner's furniture answer).
        if (change == Change::Place && f.box == 16 && IsDiceTableItem(copy))
            h.smh_Dice().so_mh_DiceTaiSai_SetPlacePending(1, copy.ir_RegNo);
        if (change == Change::Take && IsHostedTable(h, f.box, f.slot, copy))
            h.smh_Dice().so_mh_DiceTaiSai_SetRemovePending(1, copy.ir_RegNo);
    }
    return kFurnitureSent;
}

void Furniture(Player& p, NETCOMMAND* packet, int n, uint8_t answer, Change change) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_MINIHOUSE_FURNITURE_REQ");
    player::ObjectOps& ops = player::ObjectOps::Of(p);
    const uint16_t word = MakeCommandWord(35, answer);
    const HousePlayerState* s = HousePlayerState::Of(p);
    if (s == nullptr || s->miniHouse == HousePlayerState::kNoHouse) return ops.so_SendErrorCode(p, word, kNotInHouse);
    if (p.so_GetFieldMap() == nullptr) return ops.so_SendErrorCode(p, word, kNotOnMap);
    MiniHouse* h = MiniHouse::ByHandle(s->miniHouse);
    if (h == nullptr) return ops.so_SendErrorCode(p, word, kHouseNotFound);
    if (h->so_mh_GetOwnerRegNum() != ops.sp_GetCharNo(p) || h->smh_Owner() != &p)
        return ops.so_SendErrorCode(p, word, kNotOwner);
    const uint16_t code =
        FurnitureRequest(*h, p, reinterpret_cast<const uint8_t*>(packet) + 2, n - 2, change);
    if (code != kFurnitureSent) ops.so_SendErrorCode(p, word, code);
}

} // namespace

void sp_NC_MINIHOUSE_CREATE_FURNITURE_REQ(Player& p, NETCOMMAND* packet, int n) {
    Furniture(p, packet, n, 35, Change::Place);
}
void sp_NC_MINIHOUSE_REARRANGE_REQ(Player& p, NETCOMMAND* packet, int n) { Furniture(p, packet, n, 32, Change::Move); }
void sp_NC_MINIHOUSE_DELETE_FURNITURE_REQ(Player& p, NETCOMMAND* packet, int n) {
    Furniture(p, packet, n, 38, Change::Take);
}

} // namespace house
