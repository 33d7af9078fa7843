/*
 * Puts monster licences on weapons, clears them again and counts kills against them. A client
 * request is checked against the live cells, worked out on copies of the item records and sent to
 * the game database with a lock index. The copies wait in the player's lock list until the
 * database answer applies or frees them, and the client then gets the resulting code. Kill
 * counting takes a shorter path: it changes the equipped weapon's record directly and sends the
 * count without a lock or an awaited answer. Levels come from g_WeaponTitleData, so kills show no
 * level until that table is built.
 */
#include "itemfeature/WeaponTitle.h"

#include <cstring>

#include "combat/MobCombatColumns.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "foundation/MobDataBox.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "itemfeature/EnchantSocket.h"
#include "itemfeature/WeaponTitleData.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "script/ScriptService.h"
#include "server/GameDBSession.h"
#include "server/PacketReader.h"
#include "server/ServerLinkSet.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace weapon_title {

namespace {

// The first two are box types as found in a location word, the other two are item classes as
// iac_ItemClass returns them.
constexpr uint8_t kEquipment = 8, kInventory = 9, kWeaponClass = 5, kLicenceClass = 16;
// Slots of the equipment box. A capacity test against kRightHand covers kLeftHand too, because 10
// is below 12.
constexpr uint8_t kRightHand = 12, kLeftHand = 10;
constexpr const char* kRequestName = "OrvelObjectClass::OrvelPlayer::sp_NC_WT_LICENSE_REQ";

// Bit n of the mask stands for mode n: with 70 (64 + 4 + 2) mode 2 passes and mode 3 fails. The &
// 15 keeps the shift inside the mask's 16 bits.
bool TitleInModes(const Player& p, uint16_t mask) { return ((mask >> (p.so_GetMode() & 15)) & 1u) != 0; }

ItemBag* TitleBox(Player& p, uint8_t type) { return PlayerItems::OfPlayer(p).inventory.ci_Box(type); }

// The cell a location word names; null outside the box.
ItemInventoryCell* TitleCell(Player& p, uint16_t word) {
    ItemBag* box = TitleBox(p, ItemCellLocation::icl_Box(word));
    const uint16_t slot = ItemCellLocation::icl_Slot(word);
    // The word can come straight from a client packet, so box and slot are both tested before a
    // cell is fetched.
    return box != nullptr && slot < box->ib_Capacity() ? box->ib_MutableCell(slot) : nullptr;
}

// A true result also promises a filled cell with a non-null iic_Kind, which callers rely on when
// they use the kind without another test.
bool IsClass(const ItemInventoryCell* cell, uint8_t itemClass) {
    return cell != nullptr && !cell->iic_Item.ir_IsEmpty() && cell->iic_Kind != nullptr &&
           cell->iic_Kind->iac_ItemClass() == itemClass;
}

uint32_t TitleCharNo(Player& p) { return player::ObjectOps::Of(p).sp_GetCharNo(p); }

bool ToGameDB(ProtocolPacket& out, PacketBuild& b, const char* tooLong) {
    if (!b.pb_Finish()) {
        g_Assert.ac_AssertFail(tooLong, b.pb_Length());
        return false;
    }
    return GameDBLinks().sls_SendPacket(out);
}

// Repeats both cell words of the request, so the client can match the code to the pair it sent.
// Refusals made here and verdicts from the database both leave this way.
void LicenceAnswer(Player& p, uint16_t licenceCell, uint16_t weaponCell, uint16_t code, const char* tooLong) {
    PacketBuilder<16> out;
    PacketBuild b(out, 23, 2);
    b.u16(licenceCell).u16(weaponCell).u8(0).u16(code);
    if (!b.pb_Finish()) {
        g_Assert.ac_AssertFail(tooLong, b.pb_Length());
        return;
    }
    p.so_SendProtocol(out);
}

bool SameKillSpecies(uint16_t a, uint16_t b) { return a == b || g_MobDataBox.mdb_SameSpeciesIndex(a, b) >= 0; }

// Relies on the checks sp_NC_WT_LICENSE_REQ makes first: both cells exist, are filled, have a kind
// and are not locked. The pointers are therefore used without a test.
void WeaponLicenseClear(Player& p, uint16_t clearCell, uint16_t weaponCell, uint16_t mob) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_WeaponLicenseClear";
    FUNCTION_TRACE(name);
    ItemInventoryCell* weapon = TitleCell(p, weaponCell);
    ItemInventoryCell* clear = TitleCell(p, clearCell);
    // The title is removed from a copy. The live weapon keeps it until the database answer is
    // applied, so a refusal has nothing to undo.
    ItemRecord copy = weapon->iic_Item;
    if (!weapon->iic_Kind->iac_ClearTitleMonster(copy, mob))
        return LicenceAnswer(p, clearCell, weaponCell, kNotOnWeapon, "GameDBSession::sp_NC_WT_LICENSE_REQ : Packet Too Long");
    const uint32_t lot = clear->iic_GetLot();
    ItemRecord lowered = clear->iic_Item;
    // With 3 in the stack, lowered holds 2. A lot of 0 or 1 skips this step, since the whole cell
    // is cleared further down.
    if (lot > 1 && !clear->iic_Kind->iac_SetLot(lowered, lot - 1))
        return LicenceAnswer(p, clearCell, weaponCell, kBadLicence, "GameDBSession::sp_NC_WT_LICENSE_REQ : Packet Too Long");
    ItemDB::Request req(p, 2, name, ItemDB::FailAnswer{{0, 0}, 0});
    if (!req.Ok())
        return LicenceAnswer(p, clearCell, weaponCell, kBadLicence, "GameDBSession::sp_NC_WT_LICENSE_REQ : Packet Too Long");
    PacketBuild b(req.Packet(), 23, 7);
    b.u16(uint16_t(p.so_OwnHandle())).u32(TitleCharNo(p)).u16(req.LockIndex()).u16(clearCell).u16(weaponCell);
    b.bytes(&weapon->iic_Item.ir_RegNo, 8).u16(mob).bytes(&clear->iic_Item.ir_RegNo, 8).u16(clear->iic_Item.ir_ItemID);
    // A leading 1 says the item is used up; a leading 0 is followed by the attribute bytes of the
    // lowered copy, so the database gets the count after use. Their length is taken from where
    // iac_WriteAttribute stopped.
    if (lot <= 1) {
        b.u8(1).u16(0);
    } else {
        b.u8(0).u16(35);
        uint8_t attributes[ItemRecord::kAttributeBytes + 16];
        const uint8_t* end = clear->iic_Kind->iac_WriteAttribute(lowered, attributes);
        b.bytes(attributes, int32_t(end - attributes));
    }
    if (!req.Send(b.pb_Length())) {
        g_Assert.ac_AssertFail("OrvelPlayer::sp_WeaponLicenseClear : Packet Too Long", b.pb_Length());
        return LicenceAnswer(p, clearCell, weaponCell, kBadLicence, "GameDBSession::sp_NC_WT_LICENSE_REQ : Packet Too Long");
    }
    // Entered only after the send succeeded. The choice must agree with the flag in the packet, or
    // server and database would end up with different stacks.
    if (lot <= 1)
        req.Locks().icl_ClearItem(req.LockIndex(), clearCell, clearCell, clearCell);
    else
        req.Locks().icl_StoreItem(req.LockIndex(), clearCell, lowered, clearCell, clearCell);
    req.Locks().icl_StoreItem(req.LockIndex(), weaponCell, copy, weaponCell, weaponCell);
    req.Done();
}

// 23/6 and 23/8: {handle, charNo, ...}; the fields' offsets differ.
void LicenceAnswerFromDB(const NETCOMMAND* packet, int n, bool set) {
    const char* name = set ? "GameDBSession::gds_NC_WT_LICENSE_SET_ACK" : "GameDBSession::gds_NC_WT_LICENSE_CLR_ACK";
    FUNCTION_TRACE(name);
    // Both lengths include the two bytes ahead of the first field. The clear answer carries its
    // code last, at offset 24, which gives 24 + 2 = 26; the set answer has it at 8, before the
    // lock index.
    const int need = set ? 16 : 26;
    if (!PacketHasLength(name, n, need)) return;
    const uint16_t handle = PacketField<uint16_t>(packet, 2);
    const uint32_t charNo = PacketField<uint32_t>(packet, 4);
    const uint16_t code = PacketField<uint16_t>(packet, set ? 8 : 24);
    const uint16_t lockIndex = PacketField<uint16_t>(packet, set ? 10 : 8);
    const uint16_t licenceCell = PacketField<uint16_t>(packet, set ? 12 : 10);
    const uint16_t weaponCell = PacketField<uint16_t>(packet, set ? 14 : 12);
    Player* p = ItemDB::AnswerPlayer(handle, charNo);
    if (p == nullptr) return;
    // Only the success code of the matching operation applies the stored records. Any other code
    // frees the lock and leaves the items as they were.
    if (code == (set ? kLicenceSet : kLicenceCleared)) {
        ItemDB::Apply(*p, lockIndex, name);
        if (set) script::ObjectOps::Of(*p).CQuestZone_QuestPlayer_ScenarioDone_Server(*p, kQuestEventLicence);
    } else {
        ItemDB::Free(*p, lockIndex);
    }
    LicenceAnswer(*p, licenceCell, weaponCell, code, "GameDBSession::gds_NC_WT_LICENSE_SET_ACK : Packet Too Long");
}

} // namespace

// The left hand is looked at only when the right one is empty. A filled right hand without a
// weapon is logged and ends the search, even if slot 10 holds one. The slot is written on success
// alone, so test the returned pointer first.
ItemInventoryCell* so_ply_EquipWeapon(Player& p, uint8_t* slot) {
    ItemBag* equipment = TitleBox(p, kEquipment);
    if (equipment == nullptr || equipment->ib_Capacity() <= kRightHand) return nullptr;
    ItemInventoryCell* right = equipment->ib_MutableCell(kRightHand);
    ItemInventoryCell* cell = right;
    uint8_t at = kRightHand;
    if (right == nullptr || right->iic_Item.ir_IsEmpty()) {
        cell = equipment->ib_MutableCell(kLeftHand);
        at = kLeftHand;
    } else if (!IsClass(right, kWeaponClass)) {
        g_Assert.ac_AssertFail("OrvelPlayer::so_ply_EquipWeapon : not weapon in righthand", int(right->iic_Item.ir_ItemID));
        return nullptr;
    }
    if (!IsClass(cell, kWeaponClass)) return nullptr;
    if (slot != nullptr) *slot = at;
    return cell;
}

// Pass the monster id stored in the licence slot, not that of the killed monster, as the two can
// differ within one species. The send result is dropped, so a failed save is not repeated here.
void sp_saveweapontitle(Player& p, const ItemRecord& weapon, uint16_t mob, uint32_t count) {
    PacketBuilder<32> out;
    PacketBuild b(out, 23, 9);
    b.u16(uint16_t(p.so_OwnHandle())).u32(TitleCharNo(p)).bytes(&weapon.ir_RegNo, 8).u16(mob).u32(count);
    ToGameDB(out, b, "OrvelPlayer::so_weapontitle To sock2gameDB : Packet Too Long");
}

bool so_weapontitle(Player& p, uint16_t mob) {
    FUNCTION_TRACE("OrvelPlayer::so_weapontitle");
    uint8_t slot = 0;
    ItemInventoryCell* weapon = so_ply_EquipWeapon(p, &slot);
    if (weapon == nullptr) return false;
    const MobDataBox::MobEntry* row = g_MobDataBox[mob];
    if (row == nullptr) {
        g_Assert.ac_AssertFail("OrvelPlayer::so_weapontitle : Invalid mob", int(mob));
        return false;
    }
    const PlayerState* s = PlayerState::Of(p);
    const int64_t level = s != nullptr ? s->Level() : 1;
    const int64_t mobLevel = MobCombatColumns::Level(*row);
    // A level 30 player counts monsters of level 25 to 50, both ends included. The signed values
    // keep the lower bound right for low levels: at level 3 it is -2 instead of a huge wrapped
    // number.
    if (mobLevel < level - kLevelBelow || mobLevel > level + kLevelAbove) return false;
    const ItemAttributeClass& kind = *weapon->iic_Kind;
    // The first slot of the same species takes the kill and ends the loop, so one kill raises at
    // most one licence.
    for (int i = 0; i < 3; ++i) {
        uint16_t licensed = 0xFFFF;
        uint32_t kills = 0;
        if (!kind.iac_GetTitleSlot(weapon->iic_Item, i, &licensed, &kills)) return false;
        if (licensed == 0xFFFF || !SameKillSpecies(licensed, mob)) continue;
        // Taken from the old count, because the next call changes the live record.
        const int before = g_WeaponTitleData.wtd_Level(licensed, kills);
        const int64_t now = kind.iac_AddTitleKill(weapon->iic_Item, licensed, 1);
        if (now < 0) return false;
        const int after = g_WeaponTitleData.wtd_Level(licensed, uint32_t(now));
        // Going from 19 to 20 saves; going from 20 to 21 saves only if the level changes at 21. Up
        // to nine kills can thus exist in memory alone until the next save.
        if (now % 10 == 0 || before != after) sp_saveweapontitle(p, weapon->iic_Item, licensed, uint32_t(now));
        if (before != after) {
            PacketBuilder<16> out;
            PacketBuild b(out, 23, 3);
            // A level of -1 is sent as 0, since the unsigned byte would turn it into 255.
            b.u16(ItemCellLocation::icl_Make(kEquipment, slot)).u8(uint8_t(after < 0 ? 0 : after));
            if (b.pb_Finish())
                p.so_SendProtocol(out);
            else
                g_Assert.ac_AssertFail("OrvelPlayer::so_weapontitle To OrvelPlayer : Packet Too Long", b.pb_Length());
        }
        return true;
    }
    return false;
}

void iic_WeaponTitleSave(Player& p, int equipSlot) {
    ItemBag* equipment = TitleBox(p, kEquipment);
    if (equipment == nullptr || equipSlot < 0 || equipSlot >= equipment->ib_Capacity()) return;
    const ItemInventoryCell* cell = equipment->ib_MutableCell(equipSlot);
    if (!IsClass(cell, kWeaponClass)) return;
    for (int i = 0; i < 3; ++i) {
        uint16_t licensed = 0xFFFF;
        uint32_t kills = 0;
        // Unlike in so_weapontitle, a slot that cannot be read is skipped and the remaining ones
        // are still saved.
        if (cell->iic_Kind->iac_GetTitleSlot(cell->iic_Item, i, &licensed, &kills) && licensed != 0xFFFF)
            sp_saveweapontitle(p, cell->iic_Item, licensed, kills);
    }
    // The gem entries: {stone id, uses} of the three sockets, sent when any
    // socket holds a stone.
    const uint8_t* gems = cell->iic_Item.ir_Attr + enchant_socket::kSockets;
    bool used = false;
    for (int i = 0; i < enchant_socket::kMostSockets; ++i) {
        uint16_t id = 0;
        // Entries are three bytes apart, so the second id starts at odd offset 3; memcpy reads it
        // without needing alignment.
        std::memcpy(&id, gems + 3 * i, 2);
        used = used || id != enchant_socket::kEmptySocket;
    }
    if (!used) return;
    PacketBuilder<40> out;
    PacketBuild b(out, 13, 156);
    b.u16(uint16_t(p.so_OwnHandle())).u32(TitleCharNo(p)).bytes(&cell->iic_Item.ir_RegNo, 8).u8(0);
    // The block goes out whole, empty sockets included, so an entry's position tells its socket.
    b.bytes(gems, 3 * enchant_socket::kMostSockets);
    ToGameDB(out, b, "OrvelPlayer::so_weapontitle To sock2gameDB : Packet Too Long");
}

// The item in the licence cell decides whether this adds a licence or clears one. Refusals are
// answered with a code, but a packet that is too short is dropped without an answer.
void sp_NC_WT_LICENSE_REQ(Player& p, const NETCOMMAND* packet, int n) {
    FUNCTION_TRACE(kRequestName);
    if (!PacketHasLength(kRequestName, n, 6)) return;
    const uint16_t licenceCell = PacketField<uint16_t>(packet, 2);
    const uint16_t weaponCell = PacketField<uint16_t>(packet, 4);
    const char* tooLong = "GameDBSession::sp_NC_WT_LICENSE_REQ : Packet Too Long";
    auto refuse = [&](uint16_t code) { LicenceAnswer(p, licenceCell, weaponCell, code, tooLong); };
    if (!TitleInModes(p, kModesLicence)) return refuse(kBadLicence);
    const uint8_t weaponBox = ItemCellLocation::icl_Box(weaponCell);
    ItemInventoryCell* weapon = TitleCell(p, weaponCell);
    // The weapon may be worn or lie in the inventory, while the licence item must be in the
    // inventory.
    if ((weaponBox != kEquipment && weaponBox != kInventory) || !IsClass(weapon, kWeaponClass)) return refuse(kNoWeapon);
    ItemInventoryCell* licence = TitleCell(p, licenceCell);
    if (ItemCellLocation::icl_Box(licenceCell) != kInventory || licence == nullptr || licence->iic_Item.ir_IsEmpty() ||
        licence->iic_Kind == nullptr)
        return refuse(kBadLicence);
    // Cells a request already holds wait for its answer.
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (locks == nullptr || locks->icl_IsLocked(licenceCell) || locks->icl_IsLocked(weaponCell))
        return refuse(kBadLicence);
    if (licence->iic_Item.ir_ItemID == g_ItemDataBox.idb_IndexFromName("LicenseClear")) {
        // Clearing needs a further field, the monster to remove, so the length is tested again.
        if (!PacketHasLength(kRequestName, n, 8)) return;
        return WeaponLicenseClear(p, licenceCell, weaponCell, PacketField<uint16_t>(packet, 6));
    }
    // 0xFFFF marks an empty licence slot and so cannot be a monster id. Items of another class get
    // it too, which lets one test refuse both.
    const uint16_t mob = licence->iic_Kind->iac_ItemClass() == kLicenceClass
                             ? licence->iic_Kind->iac_GetLicenceTitle(licence->iic_Item)
                             : uint16_t(0xFFFF);
    if (mob == 0xFFFF) return refuse(kBadLicence);
    ItemRecord copy = weapon->iic_Item;
    const Name5& charName = player::ObjectOps::Of(p).sp_GetCharName(p);
    // One zeroed byte more than the 20 copied, so the text stays terminated even when the name
    // fills all 20.
    char text[21] = {};
    std::memcpy(text, charName.fn_Bytes, sizeof text - 1);
    // Works on the copy, so each refusal below leaves the live weapon untouched.
    switch (weapon->iic_Kind->iac_AddTitleMonster(copy, mob, text)) {
    case 0: break;
    case 1: return refuse(kAlreadyLicensed);
    case 2: return refuse(kNoFreeSlot);
    default: return refuse(kKindRefused);
    }
    ItemDB::Request req(p, 2, kRequestName, ItemDB::FailAnswer{{0, 0}, 0});
    if (!req.Ok()) return refuse(kBadLicence);
    const uint32_t charNo = TitleCharNo(p);
    PacketBuild b(req.Packet(), 23, 5);
    b.u16(uint16_t(p.so_OwnHandle())).u32(charNo).u16(req.LockIndex()).u32(charNo).bytes(charName.fn_Bytes, 20);
    b.bytes(&weapon->iic_Item.ir_RegNo, 8).bytes(&licence->iic_Item.ir_RegNo, 8).u16(mob).u16(licenceCell);
    b.u16(weaponCell).u16(weapon->iic_Item.ir_ItemID).u16(licence->iic_Item.ir_ItemID);
    if (!req.Send(b.pb_Length())) {
        g_Assert.ac_AssertFail("OrvelPlayer::sp_NC_WT_LICENSE_REQ : Packet Too Long", b.pb_Length());
        return refuse(kBadLicence);
    }
    // The licence cell is emptied whole, with no look at a lot, and the weapon copy carries the
    // new title. Both wait under the lock index for 23/6.
    req.Locks().icl_ClearItem(req.LockIndex(), licenceCell, licenceCell, licenceCell);
    req.Locks().icl_StoreItem(req.LockIndex(), weaponCell, copy, weaponCell, weaponCell);
    req.Done();
}

void gds_NC_WT_LICENSE_SET_ACK(const NETCOMMAND* packet, int n) { LicenceAnswerFromDB(packet, n, true); }
void gds_NC_WT_LICENSE_CLR_ACK(const NETCOMMAND* packet, int n) { LicenceAnswerFromDB(packet, n, false); }

} // namespace weapon_title
