/*
 * Puts the break and drop questions to a player and carries out a confirmed break. ib_Break and
 * id_Drop check the cell, lock it through LockForQuestion and open a menu with Ask; the menu calls
 * back into ItemMenuAnswers with the same data bytes, which carry the location and lock index from
 * question to answer. A break passes two questions before ib_OK sends its database request under a
 * second lock index, by which the two gds_ handlers finish it. A confirmed drop goes on to
 * g_dropContinuation. Whoever takes an answer must free the question's lock, or the cell stays
 * locked.
 */
#include "house/HouseObjectOps.h"
#include "item/ItemBreaker.h"
#include "item/ItemDropRequest.h"

#include <cstring>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "item/ItemAttribute.h"
#include "item/ItemBelongAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemTableRows.h"
#include "mob/MobService.h"
#include "mob/ServerMenu.h"
#include "player/PlayerService.h"
#include "server/LinkHandshake.h"
#include "server/MessageScripts.h"
#include "server/PacketReader.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace {

using Player = OrvelObjectClass::OrvelPlayer;
using Loc = ItemCellLocation;
constexpr ProtocolCommand kBreakDone{12, 36}, kNotDoneAnswer{12, 37}, kPetAnswer{53, 17};
// The item classes ib_OK treats apart: chests and capsules send 8-byte entries from their
// attributes along with the request, and a pet may be refused because of its state.
constexpr int32_t kChestClass = 15, kCapsuleClass = 29, kPetClass = 36;

Player* AsPlayer(OrvelObjectClass::OrvelObject& o) {
    // The type is tested first because static_cast checks nothing itself; menu answers arrive with
    // a plain OrvelObject.
    return o.so_ObjectType() == ObjectKind::Player ? static_cast<Player*>(&o) : nullptr;
}

// Low byte first. The bytes 05 24 give 0x2405, which as a location word is box type 9 (9 << 10 =
// 0x2400), slot 5.
uint16_t U16(const uint8_t* data, int at) { return uint16_t(data[at] | data[at + 1] << 8); }
void PutU16(uint8_t* data, int at, uint16_t v) {
    data[at] = uint8_t(v);
    data[at + 1] = uint8_t(v >> 8);
}

void Answer(Player& p, ProtocolCommand c, uint16_t code) { player::ObjectOps::Of(p).so_SendErrorCode(p, c.Word(), code); }

void FreeLock(Player& p, uint16_t index) { ItemDB::Free(p, index); }

// The inventory cell of a location within the usable size; null otherwise.
const ItemInventoryCell* InventoryCell(Player& p, uint16_t location) {
    if (Loc::icl_Box(location) != ItemBoxType::Inventory) return nullptr;
    PlayerItems& items = PlayerItems::OfPlayer(p);
    const int slot = Loc::icl_Slot(location);
    // The bound is the usable size for this owner, which can differ from the capacity, so a slot
    // the player may not use is refused like one out of range.
    if (slot >= items.inventory.inventory.ib_UsableSize(&items.owner)) return nullptr;
    return &items.inventory.inventory.ib_Cell(slot);
}

// The cell a drop asks about: the inventory's, or a worn item's.
const ItemInventoryCell* DroppableCell(Player& p, uint16_t location) {
    if (Loc::icl_Box(location) != ItemBoxType::Equipment) return InventoryCell(p, location);
    const ItemEquipment& equipment = PlayerItems::OfPlayer(p).inventory.equipment;
    const int slot = Loc::icl_Slot(location);
    // Worn slots are bounded by the capacity; the owner plays no part here.
    return slot < equipment.ib_Capacity() ? &equipment.ib_Cell(slot) : nullptr;
}

// The cell a confirmed break takes: the inventory, or a furniture box of
// the mini house the player owns and stands in.
const ItemInventoryCell* BreakableCell(Player& p, uint16_t location) {
    const uint8_t box = Loc::icl_Box(location);
    if (box == ItemBoxType::Inventory) return InventoryCell(p, location);
    if (!ItemBoxType::IsFurniture(box)) return nullptr;
    ItemBag* bag = nullptr;
    // Both the found code and a non-null bag are required before the bag is used.
    if (house::ObjectOps::Of(p).so_ply_MH_GetFurnitureBox(p, box, &bag) != ItemBreaker::kMiniHouseBoxFound ||
        bag == nullptr)
        return nullptr;
    const int slot = Loc::icl_Slot(location);
    if (slot >= bag->ib_Capacity()) return nullptr;
    return &bag->ib_Cell(slot);
}

// The question: title, "OK" and "Cancel" over the same data, answered
// wherever the player stands. A menu dropped unanswered cancels, so the
// cell's lock never outlives its question.
void Ask(Player& p, const char* titleKey, ServerMenuActor::Function ok, ServerMenuActor::Function cancel,
         const uint8_t* data) {
    const std::string title(g_MenuStringScript.ss_GetScrString(titleKey));
    const std::string yes(g_ETCScript.ss_GetScrString("ButtonOK"));
    const std::string no(g_ETCScript.ss_GetScrString("ButtonCancel"));
    ServerMenu::sp_ServerMenuTitle(p, title.c_str());
    ServerMenu::sp_ServerMenuItem(p, ok, yes.c_str(), data, ServerMenuActor::kDataSize);
    ServerMenu::sp_ServerMenuItem(p, cancel, no.c_str(), data, ServerMenuActor::kDataSize);
    ServerMenu::sp_ServerMenuOpen(p, 0, ServerMenu::kNoNPC, nullptr, 1000);
    if (ServerMenuActor* actor = ServerMenu::sp_GetServerMenuActor(p)) {
        actor->sma_SetRangeCheck(0);
        // Dropping the menu runs the same cancel function with the same data as pressing "Cancel",
        // so both ways free the same lock index.
        actor->sma_SetResetFuction(cancel, data, ServerMenuActor::kDataSize);
    }
}

// The question may be put: the menu is free and the cell unlocked; the
// cell is then only-locked under a fresh index, written at lockAt.
bool LockForQuestion(Player& p, uint16_t location, uint8_t* data, int lockAt, uint16_t* code) {
    *code = ItemBreaker::kNotDone;
    ServerMenuActor* actor = ServerMenu::sp_GetServerMenuActor(p);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (actor == nullptr || locks == nullptr) return false;
    // The comma operator sets the code and then returns false. This is the one refusal here with a
    // code of its own; the others leave kNotDone.
    if (!actor->sma_IsEmpty()) return *code = ItemBreaker::kMenuBusy, false;
    if (locks->icl_IsLocked(location)) return false;
    const uint16_t index = locks->icl_NextIndex();
    if (!locks->icl_OnlyLock(index, Loc::icl_Box(location), Loc::icl_Slot(location))) return false;
    // The index was merely read above and moves on once the lock has succeeded, so a refused lock
    // doesn't use one up.
    locks->icl_AdvanceIndex();
    // The location goes to bytes 0 and 1 for both questions. The lock index goes where the caller
    // says: byte 2 for a break, byte 22 for a drop.
    PutU16(data, 0, location);
    PutU16(data, lockAt, index);
    return true;
}

ItemDropper::Continuation g_dropContinuation = &ItemDropRequest::sp_ItemDropConfirmed;

} // namespace

namespace ItemBreaker {

// On success *code still holds kNotDone, so callers must go by the return value and read the code
// after a false.
bool ib_Break(Player& p, uint16_t location, uint16_t* code) {
    FUNCTION_TRACE("ItemBreaker::ib_Break");
    *code = kNotDone;
    const ItemInventoryCell* cell = InventoryCell(p, location);
    if (cell == nullptr || cell->iic_Item.ir_IsEmpty()) return false;
    // Whether an item may be destroyed follows from its belong type, and it is asked before
    // anything is locked, so this refusal has nothing to undo.
    if (!g_ItemBelongAttribute.iba_MayDestroy(ItemBelongAttribute::iba_ItemBelongType(cell->iic_Item.ir_ItemID)))
        return false;
    uint8_t data[ServerMenuActor::kDataSize] = {};
    if (!LockForQuestion(p, location, data, 2, code)) return false;
    Ask(p, "ItemBreakWarn0", &ItemMenuAnswers::smfm_ItemBreakWarn0, &ItemMenuAnswers::smfm_ItemBreakCancel, data);
    return true;
}

// Each early return frees the question's lock first, since the menu is gone and nobody else would.
void ib_OK(Player& p, const uint8_t* data) {
    const char* name = "ItemBreaker::ib_OK";
    FUNCTION_TRACE(name);
    const uint16_t location = U16(data, 0), menuIndex = U16(data, 2);
    // The player's inventory or a furniture box of his own mini house; any
    // other cell ends the break.
    const ItemInventoryCell* cell = BreakableCell(p, location);
    if (cell == nullptr || cell->iic_Item.ir_IsEmpty()) return FreeLock(p, menuIndex);
    const ItemRecord& item = cell->iic_Item;
    const int32_t itemClass = ItemRow::ir_Class(item.ir_ItemID);
    if (itemClass == kPetClass) {
        const uint8_t pet = mob::ObjectOps::Of(p).sp_GetPetState(p);
        // States 1 to 8 refuse the break with 53/17; state 0 or 9 lets it go on.
        if (pet >= 1 && pet <= 8) {
            FreeLock(p, menuIndex);
            return Answer(p, kPetAnswer, kPetBusy);
        }
    }
    uint8_t entries[kMostChestEntries][8];
    int count = 0;
    if (itemClass == kChestClass) {
        // The low four bits of the first attribute byte are the entry count, and the entries
        // follow from byte 1. With 0x23 there are 3, at bytes 1, 9 and 17. The field can say up to
        // 15, so the test below keeps the copy within the 8 entries of the array.
        count = item.ir_Attr[0] & 0x0F;
        if (count > kMostChestEntries) return FreeLock(p, menuIndex);
        for (int i = 0; i < count; ++i) std::memcpy(entries[i], item.ir_Attr + 1 + 8 * i, 8);
    } else if (itemClass == kCapsuleClass) {
        // A capsule has one entry, at byte 0, with no count byte before it.
        std::memcpy(entries[count++], item.ir_Attr, 8);
    }
    ItemDB::Request r(p, 1, name, {kNotDoneAnswer, kCancelled});
    if (!r.Ok()) return FreeLock(p, menuIndex);
    const uint32_t charNo = player::ObjectOps::Of(p).sp_GetCharNo(p);
    const ItemAttributeClass& kind = *cell->iic_Kind;
    // An item that isn't kept in lots counts as 1.
    const uint32_t lot = kind.iac_IsLotItem() ? kind.iac_GetLot(item) : 1;
    PacketBuild b(r.Packet(), 13, 106);
    // The handle and character number sent here come back in the answer, where the handlers look
    // the player up by them; the lock index comes back as well and names the change to finish.
    b.u16(uint16_t(p.so_GetHandle())).u32(charNo).u16(r.LockIndex()).bytes(&item.ir_RegNo, 8).u32(charNo);
    b.u16(item.ir_ItemID).u16(uint16_t(lot)).u8(uint8_t(count));
    // Each entry takes 10 bytes: its 8 and a zero word. After the command word the body is
    // therefore 25 + 10 * count bytes, 55 for a chest of 3.
    for (int i = 0; i < count; ++i) b.bytes(entries[i], 8).u16(0);
    if (!r.Send(b.pb_Length())) return FreeLock(p, menuIndex);
    // The question's lock gives way to the request's: the same cell is next marked for clearing
    // under r's own index. item refers to the live cell, so the packet had to be filled before
    // this point.
    FreeLock(p, menuIndex);
    r.Locks().icl_ClearItem(r.LockIndex(), location, location, location);
    r.Done();
}

void gds_NC_ITEMDB_ITEMBREAKSUC_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_ITEMBREAKSUC_ACK";
    FUNCTION_TRACE(name);
    // 10 bytes are the command word, handle, character number and lock index; the failure answer
    // adds a 2-byte code and needs 12.
    if (!PacketHasLength(name, n, 10)) return;
    Player* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    // The player may have left before the database answered; then there is nobody to update or
    // tell.
    if (p == nullptr) return;
    // Carries out the clearing that ib_OK recorded under this index, before the client hears of
    // it.
    ItemDB::Apply(*p, PacketField<uint16_t>(packet, 8), "OrvelObjectClass::OrvelPlayer::so_ply_ItemBreakSuccess");
    PacketBuilder<8> out;
    out.pp_SetProtocol(kBreakDone.department, kBreakDone.command);
    LinkHandlers::AppendReply(*p, out, 2, "OrvelObjectClass::OrvelPlayer::so_ply_ItemBreakSuccess");
}

void gds_NC_ITEMDB_ITEMBREAKFAIL_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_ITEMBREAKFAIL_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 12)) return;
    Player* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return;
    // Gives the recorded change up instead of applying it, so the item stays.
    ItemDB::Free(*p, PacketField<uint16_t>(packet, 8));
    Answer(*p, kNotDoneAnswer, kCancelled);
    Answer(*p, kNotDoneAnswer, PacketField<uint16_t>(packet, 10));
}

} // namespace ItemBreaker

namespace ItemDropper {

bool id_Drop(Player& p, uint16_t location, const uint8_t place[kPlaceBytes], uint16_t* code) {
    FUNCTION_TRACE("ItemDropper::id_Drop");
    *code = ItemBreaker::kNotDone;
    const ItemInventoryCell* cell = DroppableCell(p, location);
    if (cell == nullptr || cell->iic_Item.ir_IsEmpty()) return false;
    uint8_t data[ServerMenuActor::kDataSize] = {};
    if (!LockForQuestion(p, location, data, kLockAt, code)) return false;
    // The place fills bytes 8 to 21, directly before the lock index at 22, so neither overwrites
    // the other; bytes 2 to 7 stay zero.
    std::memcpy(data + kPlaceAt, place, kPlaceBytes);
    Ask(p, "ItemDropWarn", &ItemMenuAnswers::smfm_ItemDropWarn, &ItemMenuAnswers::smfm_ItemDropCancel, data);
    return true;
}

// Replaces the default, sp_ItemDropConfirmed. Null is allowed: a confirmed drop then frees its
// lock and ends.
void SetContinuation(Continuation c) { g_dropContinuation = c; }

} // namespace ItemDropper

void ItemMenuAnswers::smfm_ItemBreakWarn0(OrvelObjectClass::OrvelObject& o, uint8_t* data) {
    Player* p = AsPlayer(o);
    if (p == nullptr) return;
    // The second question reuses the data, and with it the lock taken by ib_Break, so nothing is
    // locked or freed between the two.
    Ask(*p, "ItemBreakWarn1", &ItemMenuAnswers::smfm_ItemBreakWarn1, &ItemMenuAnswers::smfm_ItemBreakCancel, data);
}

void ItemMenuAnswers::smfm_ItemBreakWarn1(OrvelObjectClass::OrvelObject& o, uint8_t* data) {
    if (Player* p = AsPlayer(o)) ItemBreaker::ib_OK(*p, data);
}

void ItemMenuAnswers::smfm_ItemBreakCancel(OrvelObjectClass::OrvelObject& o, uint8_t* data) {
    Player* p = AsPlayer(o);
    if (p == nullptr) return;
    // Reads the index at byte 2, where ib_Break put it. The drop keeps its index at byte 22, so
    // the two cancel functions can't stand in for each other.
    FreeLock(*p, U16(data, 2));
    Answer(*p, kNotDoneAnswer, ItemBreaker::kCancelled);
}

void ItemMenuAnswers::smfm_ItemDropWarn(OrvelObjectClass::OrvelObject& o, uint8_t* data) {
    Player* p = AsPlayer(o);
    if (p == nullptr) return;
    // Freed before the continuation runs, which therefore finds the cell without the question's
    // lock and gets the same data, location and place included.
    FreeLock(*p, U16(data, ItemDropper::kLockAt));
    if (g_dropContinuation != nullptr) g_dropContinuation(*p, data);
}

void ItemMenuAnswers::smfm_ItemDropCancel(OrvelObjectClass::OrvelObject& o, uint8_t* data) {
    Player* p = AsPlayer(o);
    if (p == nullptr) return;
    FreeLock(*p, U16(data, ItemDropper::kLockAt));
    Answer(*p, kNotDoneAnswer, ItemBreaker::kCancelled);
}
