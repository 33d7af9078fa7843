// The player's side of a mini house before it stands: the basic item made
// at login, activating a skin, and the building request with its cast.
#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/SingleData.h"
#include "foundation/TextLog.h"
#include "house/HousePlayer.h"
#include "house/MiniHouse.h"
#include "house/MiniHousePlayer.h"
#include "house/MiniHouseTables.h"
#include "item/BoothService.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemReloc.h"
#include "item/ItemTableRows.h"
#include "itemfeature/UsedItemEffect.h"
#include "combat/skill/CharacterSkillStore.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "server/PacketReader.h"
#include "server/ZoneServer.h"
#include "world/ActRequests.h"
#include "world/FieldMap.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace house {

namespace {

using Loc = ItemCellLocation;

// The activation request's answers. A found skin and a missing row reuse the codes mhs_Init
// returns, so its result can be sent to the client unchanged.
constexpr uint16_t kSkinFound = kSkinRowFound, kBadMode = 4098, kCellLocked = 4099, kReservedCell = 4100,
                   kCellOutOfBox = 4101, kNoSkin = kNoSkinRow;
// This one value goes both to the client's cast packet and to the server's timer, so the two
// agree. The packet carries it in 16 bits, so it must stay at or below 65535.
constexpr uint32_t kCastMs = 5000;
// Must remain a power of two, because the next index is found by masking with kRing - 1.
constexpr int kRing = 128;

// Building requests of all players share these entries. An entry is reused after 128 further
// requests, so a reader must check the stored handle before relying on it.
BuildingEntry g_ring[kRing];
uint16_t g_ringNext = 0;

player::ObjectOps& BuildOps(Player& p) { return player::ObjectOps::Of(p); }

ItemMiniHouseBox& BoxOf(Player& p) { return PlayerItems::OfPlayer(p).inventory.miniHouse; }

void BuildAnswer(Player& p, uint8_t command, uint16_t code) { BuildOps(p).so_SendErrorCode(p, MakeCommandWord(35, command), code); }

// A player without a lock list counts as locked, so callers refuse or skip the cell instead of
// using it without a lock.
bool Locked(Player& p, uint16_t slot) {
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    return locks == nullptr || locks->icl_IsLocked(ItemBoxType::MiniHouse, slot);
}

// Tries the areas MH_Zone1 to MH_Zone9 on the map in turn and stops at the first that contains the
// point.
bool InBuildingZone(const FieldMap& map, uint32_t x, uint32_t y) {
    for (int n = 1; n <= 9; ++n) {
        char text[33] = {};
        std::snprintf(text, sizeof text, "MH_Zone%d%c", n, 0);
        if (map.fm_IsInArea(Name8(text), x, y)) return true;
    }
    return false;
}

} // namespace

uint16_t BasicMiniHouseItem() { return g_SingleData.sd_Get("MiniHouse_BasicItem"); }

// Asks the database for the basic item unless the box already holds one. The box is not changed
// here: the new item waits under a lock index until the success answer applies it or the failure
// answer frees it.
void sp_MakeMiniHouse(Player& p) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_MakeItem";
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_MakeMiniHouse");
    const uint16_t itemID = BasicMiniHouseItem();
    if (itemID == 0 || !ItemRow::ir_Exists(itemID) || p.so_GetFieldMap() == nullptr) return;
    ItemMiniHouseBox& box = BoxOf(p);
    for (int s = 0; s < box.ib_Capacity(); ++s)
        if (box.ib_Cell(s).iic_Item.ir_ItemID == itemID) {
            // The skin record is always read from cell 0, the active cell, even when the basic
            // item was found elsewhere. With cell 0 empty, mhs_Init returns early and the record
            // stays as it was.
            if (HousePlayerState* hs = HousePlayerState::Of(p)) hs->skin.mhs_Init(&box.ib_Cell(0).iic_Item);
            return;
        }
    int slot = -1;
    // Takes the first free, unlocked cell among 0 and those from 11 up. Cells 1 to 10 are passed
    // over, matching the activation request, which refuses them as a source. With cell 0 occupied,
    // the first candidate is 11.
    for (int s = 0; s < box.ib_Capacity() && slot < 0; ++s)
        if ((s == 0 || s > 10) && box.ib_Cell(s).iic_Item.ir_IsEmpty() && !Locked(p, uint16_t(s))) slot = s;
    if (slot < 0) return;
    ItemRecord item;
    const ServerInfo::MyServerInfo& own = TheZoneServer().zs_MyServerInfo();
    MakeItemRegNo(item, itemID, 5, uint32_t(own.zone), uint32_t(own.world));
    const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[itemID];
    if (kind.iac_ApplyOption(itemID, item, "-o") == ItemRecord::kNoItem) return;
    ItemDB::Request r(p, 1, name, {{0, 0}, 0});
    if (!r.Ok()) return;
    // The cell word names the destination both in the packet and in the lock entry, so the
    // answer's lock index is enough to place the item later.
    const uint16_t word = Loc::icl_Make(ItemBoxType::MiniHouse, uint16_t(slot));
    const uint32_t charNo = BuildOps(p).sp_GetCharNo(p);
    PacketBuild b(r.Packet(), 13, 103);
    b.u16(p.so_OwnHandle()).u32(charNo).u16(r.LockIndex()).u32(charNo).bytes(p.so_GetFieldMap()->fm_Name.fn_Bytes, 12);
    b.u32(uint32_t(p.so_GetLocationX())).u32(uint32_t(p.so_GetLocationY())).u16(word);
    b.bytes(&item.ir_RegNo, 8).u16(item.ir_ItemID).u16(46);
    uint8_t form[256];
    // The attribute writer returns the end of what it wrote, so only the used part of the form is
    // sent.
    const uint8_t* end = kind.iac_WriteAttribute(item, form);
    b.bytes(form, int32_t(end - form));
    if (!r.Send(b.pb_Length())) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_MakeItem : Packet Too Long", b.pb_Length());
        return;
    }
    // The pending item is recorded only after the send succeeded. A failed send returns above with
    // nothing stored for an answer to settle.
    r.Locks().icl_StoreItem(r.LockIndex(), word, item, word, word);
    r.Done();
}

void gds_NC_ITEMDB_CREATEMUSHROOMSUC_ACK(NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_CREATEMUSHROOMSUC_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 10)) return;
    Player* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return;
    const uint16_t index = PacketField<uint16_t>(packet, 8);
    // Applying the lock index puts the pending item into its cell, so it must come before cell 0
    // is read. If the item went to cell 11, the record is simply rebuilt from the skin already in
    // cell 0.
    ItemDB::Apply(*p, index, "OrvelObjectClass::OrvelPlayer::so_ply_MakeMiniHouse");
    const ItemRecord& active = BoxOf(*p).ib_Cell(0).iic_Item;
    if (!active.ir_IsEmpty())
        if (HousePlayerState* hs = HousePlayerState::Of(*p)) hs->skin.mhs_Init(&active);
}

void gds_NC_ITEMDB_CREATEMUSHROOMFAIL_ACK(NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_CREATEMUSHROOMFAIL_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 10)) return;
    Player* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return;
    // Nothing was placed in the box, so a refusal only has to release the lock index. The player
    // gets no message.
    ItemDB::Free(*p, PacketField<uint16_t>(packet, 8));
}

// Puts the skin of cell c into cell 0. All checks, including the skin's table row, come before the
// relocation, so a refused request leaves both the box and the current skin record alone.
void sp_NC_MINIHOUSE_ACTIV_REQ(Player& p, NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_MINIHOUSE_ACTIV_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 3)) return;
    const uint8_t c = PacketField<uint8_t>(packet, 2);
    if (p.so_GetMode() != 1 && p.so_GetMode() != 2) return BuildAnswer(p, 2, kBadMode);
    ItemMiniHouseBox& box = BoxOf(p);
    if (c <= 10) return BuildAnswer(p, 2, kReservedCell);
    if (c >= box.ib_Capacity()) return BuildAnswer(p, 2, kCellOutOfBox);
    // Both cells take part in the relocation, so a pending request on either one blocks it.
    if (Locked(p, c) || Locked(p, 0)) return BuildAnswer(p, 2, kCellLocked);
    HousePlayerState* hs = HousePlayerState::Of(p);
    if (hs == nullptr) return;
    const ItemInventoryCell& from = box.ib_Cell(c);
    if (from.iic_Item.ir_IsEmpty()) return BuildAnswer(p, 2, kCellOutOfBox);
    // The row is checked before anything moves; the record follows the
    // skin in cell 0 once the database has moved it.
    MiniHouseStr probe;
    // The lookup fills a local record instead of hs->skin because mhs_Init overwrites the row
    // pointer even when it finds no row.
    const uint16_t code = probe.mhs_Init(&from.iic_Item);
    if (code != kSkinFound) return BuildAnswer(p, 2, code);
    const uint32_t charNo = BuildOps(p).sp_GetCharNo(p);
    ItemCellCursor a{Loc::icl_Make(ItemBoxType::MiniHouse, c), &box, box.ib_MutableCell(c), charNo};
    ItemCellCursor b{Loc::icl_Make(ItemBoxType::MiniHouse, 0), &box, box.ib_MutableCell(0), charNo};
    // An empty cell 0 needs a plain move. Otherwise the two cells are exchanged, and the formerly
    // active skin ends up in cell c.
    if (box.ib_Cell(0).iic_Item.ir_IsEmpty())
        ItemRelocationManager::irm_Move(p, a, b);
    else
        ItemRelocationManager::irm_Exchange(p, a, b);
    // The probe keeps values and a pointer to the table row, none to the item, so it stays valid
    // after the item has changed cells.
    hs->skin = probe;
    BuildAnswer(p, 2, kSkinFound);
    booth::service().so_ply_SendBoothSize(p);
}

// Returns the player's entry in the shared ring, or null with an assert. The pointer leads into
// the ring itself, so its contents last only until that entry is reused.
const BuildingEntry* sp_MH_InnerInfo(Player& p) {
    const HousePlayerState* hs = HousePlayerState::Of(p);
    char text[21];
    BuildOps(p).sp_GetCharName(p).n5_ToCString(text);
    if (hs == nullptr || hs->buildingRing >= kRing) {
        g_Assert.ac_AssertFail("sp_MH_InnerInfo.MHFlag Null return ", text);
        return nullptr;
    }
    const BuildingEntry& e = g_ring[hs->buildingRing];
    // A different handle means that another request has taken the entry since, which can happen
    // once 128 newer ones have been accepted.
    if (e.handle != p.so_OwnHandle()) {
        g_Assert.ac_AssertFail("MH_InnerInfo Null ", text);
        return nullptr;
    }
    return &e;
}

void sp_NC_MINIHOUSE_BUILDING_REQ(Player& p, NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_MINIHOUSE_BUILDING_REQ";
    FUNCTION_TRACE(name);
    // 1 + 9 + 21 + 1 + 100 bytes of body.
    if (!PacketHasLength(name, n, 2 + 132)) return;
    const uint8_t* body = reinterpret_cast<const uint8_t*>(packet) + 2;
    const uint8_t mode = p.so_GetMode();
    // Bits 2 and 5 of the busy flags, mask 36, each block building, as does any mode other than 1
    // or 2.
    if ((mode != 1 && mode != 2) || (BuildOps(p).sp_GetBusyFlags(p) & ((1u << 2) | (1u << 5))) != 0)
        return BuildAnswer(p, 4, kMayNotAct);
    FieldMap* map = dynamic_cast<FieldMap*>(p.so_GetFieldMap());
    if (map == nullptr) return BuildAnswer(p, 4, kNotOnMap);
    const uint16_t skill = UseEffect::g_UsedItemEffect.uie_UseSkillID("MiniRoomSkill");
    if (skill == 0xFFFF || !CharacterSkillStore::OfPlayer(p).skills.csl_IsLearn(skill)) return BuildAnswer(p, 4, kNoSkill);
    if (p.so_GetDimension() != 0) return BuildAnswer(p, 4, kMayNotAct);
    if (ActRequests::TentPointRefused(p)) return BuildAnswer(p, 4, kTooClose);
    if (!InBuildingZone(*map, uint32_t(p.so_GetLocationX()), uint32_t(p.so_GetLocationY())))
        return BuildAnswer(p, 4, kOutsideZones);
    HousePlayerState* hs = HousePlayerState::Of(p);
    PlayerState* ps = PlayerState::Of(p);
    if (hs == nullptr || ps == nullptr) return;
    if (hs->miniHouse != HousePlayerState::kNoHouse) return BuildAnswer(p, 4, kAlreadyInHouse);
    // Earlier casts are cancelled and movement is stopped before the new flag and timer are set,
    // so this cleanup cannot end the cast that is about to start.
    BuildOps(p).sp_CancelCasts(p);
    p.so_mobile_StopHere();
    PacketBuilder<8> cast;
    PacketBuild c(cast, 8, 71);
    c.u16(uint16_t(kCastMs));
    if (c.pb_Finish())
        p.so_SendProtocol(cast);
    else
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_MINIHOUSE_BUILDING_REQ : Packet Too Long", 0);
    // Marks the cast as running; sp_MiniHouseBuildCastCancel does nothing while this is 0.
    hs->buildingCast = 1;
    ps->scheduler.ts_Set(&sp_MH_BuildingCastEnd, 0, TimeScheduler::Cast, kCastMs);
    const uint16_t index = g_ringNext;
    // The index wraps by the mask: after 127 comes 128 & 127, which is 0.
    g_ringNext = uint16_t((g_ringNext + 1) & (kRing - 1));
    BuildingEntry& e = g_ring[index];
    e = BuildingEntry{};
    e.handle = p.so_OwnHandle();
    e.maxPlayers = body[0];
    // The offsets follow the full field widths, but the last byte of the password and of the title
    // is not copied: 8 of 9 bytes from offset 1, 20 of 21 from offset 10. The flag is at 31 and
    // the notice fills 32 to 131.
    std::memcpy(e.password, body + 1, 8);
    std::memcpy(e.title, body + 10, 20);
    e.itemInfoOpen = body[31];
    std::memcpy(e.notice, body + 32, 100);
    // Links the player to the entry, which sp_MH_InnerInfo later finds through this index.
    hs->buildingRing = index;
}

void sp_MiniHouseBuildCastCancel(Player& p) {
    HousePlayerState* hs = HousePlayerState::Of(p);
    PlayerState* ps = PlayerState::Of(p);
    if (hs == nullptr || ps == nullptr || hs->buildingCast == 0) return;
    // The scheduler may hold some other action by now, so it is cancelled only if the pending one
    // is the end of the building cast.
    if (ps->scheduler.ts_IsPending() && ps->scheduler.ts_Action() == &sp_MH_BuildingCastEnd) ps->scheduler.ts_Cancel();
    hs->buildingCast = 0;
    PacketBuilder<8> out;
    PacketBuild b(out, 8, 72);
    if (b.pb_Finish()) p.so_SendProtocol(out);
}

} // namespace house

// Fills the record from the item's skin row. A null or empty item changes nothing, while an item
// without a row sets the row pointer to null and leaves the other fields as they were.
uint16_t MiniHouseStr::mhs_Init(const ItemRecord* item) {
    if (item == nullptr || item->ir_IsEmpty()) return house::kNoSkinRow;
    row = minihouse_table::SkinRow(item->ir_ItemID);
    if (row == nullptr) return house::kNoSkinRow;
    // Multiplied in 32 bits first, then divided with the remainder dropped: 1500 becomes 15, 250
    // becomes 2, and anything below 100 becomes 0.
    intervalA = uint16_t(uint32_t(row->recoverIntervalA) * 10 / 1000);
    intervalB = uint16_t(uint32_t(row->recoverIntervalB) * 10 / 1000);
    valueA = row->recoverValueA;
    valueB = row->recoverValueB;
    boothBonus = row->boothBonus;
    std::memset(values, 0, sizeof values);
    return house::kSkinRowFound;
}

