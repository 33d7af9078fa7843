/*
 * Runs the player's two auto-use lists, from the client's on and off requests to the periodic use
 * of the items. A request is checked, written straight into the player's record and answered, and
 * the routine then walks the lists that are on and uses or drops their entries. State is reached
 * through Of, which also raises the routine's work mark, so a list that has just gone on is
 * noticed without further calls. The look byte is kept as the joint state of both on flags and is
 * broadcast when it changes. ListOf lets the same code serve the normal and the charged list.
 */
#include "item/MinimonUse.h"

#include <cstring>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/InventoryArrange.h"
#include "item/ItemDestroy.h"
#include "itemfeature/ItemFeatureService.h"
#include "mob/MinimonDataBox.h"
#include "player/PlayerService.h"
#include "server/DispatchTables.h"
#include "server/GameDBSession.h"
#include "server/ProtocolCommands.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "world/ObjectBroadcast.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace Minimon {

namespace {

using Loc = ItemCellLocation;

// One of the two lists: its entries, its on flag and what its requests
// answer with.
struct List {
    // These point into the player's own record, so a write through a List changes the stored state
    // at once and a later read through it sees changes made by other calls.
    uint16_t* items;
    uint8_t* on;
    uint32_t kind;          // its kind in the auto-use table
    uint32_t otherKind;
    uint32_t offCommand;    // 4/295 or 4/299
    uint32_t acceptCommand; // 4/293 or 4/297
    // The answer is this base plus an offset: 0 on, 1 no auto-use minimon worn, 2 item not
    // allowed, 3 empty list stored, 4 item of the other kind, 5 duplicate. For the charged list an
    // item of the normal kind gives 13880 + 4 = 13884.
    uint16_t codeBase;      // its six codes start here
};

List NormalList(Record& r) {
    return {r.normal, &r.normalOn, CMinimonAutoUseItemDataBox::kNormal, CMinimonAutoUseItemDataBox::kCharged,
            295, 293, kNormalOn};
}
List ChargedList(Record& r) {
    return {r.charged, &r.chargedOn, CMinimonAutoUseItemDataBox::kCharged, CMinimonAutoUseItemDataBox::kNormal,
            299, 297, kChargedOn};
}
List ListOf(Record& r, bool charged) { return charged ? ChargedList(r) : NormalList(r); }

void SendToPlayer(Player& p, PacketBuild& b) {
    if (b.pb_Finish()) p.so_SendProtocol(b.pb_Packet());
}

void Answer(Player& p, uint32_t command, uint16_t code) {
    player::ObjectOps::Of(p).so_SendErrorCode(p, MakeCommandWord(4, command), code);
}

// An entry is free only when it holds kEmpty (0xFFFF); id 0 counts as an item.
bool AllEmpty(const uint16_t* items) {
    for (int i = 0; i < kListSize; ++i)
        if (items[i] != kEmpty) return false;
    return true;
}

// The list goes off (4/295 or 4/299); the look follows the other list.
void SwitchOff(Player& p, bool charged) {
    Record& r = Of(p).record;
    List l = ListOf(r, charged);
    // A list already off sends nothing, so SwitchOffBoth and repeated off requests need no check
    // beforehand.
    if (*l.on == 0) return;
    *l.on = 0;
    PacketBuilder<16> out;
    PacketBuild b(out, 4, l.offCommand);
    SendToPlayer(p, b);
    if (*ListOf(r, !charged).on == 0) SetLook(p, 0);
}

// The total is clamped rather than cut to 32 bits: a lot of 0x100000000 would otherwise become 0,
// which LotChanged and the routine read as used up, and they would remove the entry.
uint32_t InventoryLot(Player& p, uint16_t itemID) {
    const uint64_t lot = ItemDestroy::sp_GetItemInvenLot(p, itemID);
    return lot > 0xFFFFFFFEu ? 0xFFFFFFFEu : uint32_t(lot);
}

// The length must match exactly; a longer packet is refused like a shorter one, and the mismatch
// goes to the assert log.
bool BodyIs(const char* name, int n, int want) {
    if (n == want) return true;
    g_Assert.ac_AssertFail((std::string(name) + " : bad length").c_str(), n, want);
    return false;
}

void ListOn(Player& p, const NETCOMMAND* packet, int n, bool charged, const char* name) {
    FUNCTION_TRACE(name);
    // Exactly the command word and twelve ids.
    if (!BodyIs(name, n, 2 + 2 * kListSize)) return;
    Record& r = Of(p).record;
    List l = ListOf(r, charged);
    if (!WearsAutoUseMinimon(p)) return Answer(p, 293, uint16_t(l.codeBase + 1));
    // The ids are checked in a local copy, so a refused request leaves the stored list and its
    // flag as they were.
    uint16_t ids[kListSize];
    std::memcpy(ids, reinterpret_cast<const uint8_t*>(packet) + 2, sizeof ids);
    for (int i = 0; i < kListSize; ++i) {
        // Empty places are skipped before the duplicate test, since several of the twelve may be
        // empty.
        if (ids[i] == kEmpty) continue;
        for (int j = 0; j < kListSize; ++j)
            if (j != i && ids[j] == ids[i]) return Answer(p, 293, uint16_t(l.codeBase + 5));
        if (!g_MinimonAutoUseItemDataBox.mauidb_IsAutoUseItem(l.kind, ids[i])) {
            // The other table is asked only to choose the refusal: offset 4 when the item belongs
            // on the other list, 2 when it is on neither.
            const bool otherKind = g_MinimonAutoUseItemDataBox.mauidb_IsAutoUseItem(l.otherKind, ids[i]);
            return Answer(p, 293, uint16_t(l.codeBase + (otherKind ? 4 : 2)));
        }
    }
    // Stored before the empty test, so twelve empty ids clear the list and are answered with
    // offset 3 instead of going on to set the flag.
    std::memcpy(l.items, ids, sizeof ids);
    if (AllEmpty(ids)) return Answer(p, l.acceptCommand, uint16_t(l.codeBase + 3));
    *l.on = 1;
    SetLook(p, 1);
    Answer(p, l.acceptCommand, l.codeBase);
}

void ListOff(Player& p, int n, bool charged, const char* name) {
    FUNCTION_TRACE(name);
    if (!BodyIs(name, n, 2)) return;
    SwitchOff(p, charged);
}

// The dispatch table's form of the four requests.
void NormalOn(Player& p, NETCOMMAND* packet, int n, uint16_t) {
    sp_NC_CHAR_USEITEM_MINIMON_NORMAL_ITEM_ON_REQ(p, packet, n);
}
void NormalOff(Player& p, NETCOMMAND* packet, int n, uint16_t) {
    sp_NC_CHAR_USEITEM_MINIMON_NORMAL_ITEM_OFF_REQ(p, packet, n);
}
void ChargedOn(Player& p, NETCOMMAND* packet, int n, uint16_t) {
    sp_NC_CHAR_USEITEM_MINIMON_CHARGED_ITEM_ON_REQ(p, packet, n);
}
void ChargedOff(Player& p, NETCOMMAND* packet, int n, uint16_t) {
    sp_NC_CHAR_USEITEM_MINIMON_CHARGED_ITEM_OFF_REQ(p, packet, n);
}

// The look byte kept in the state and in the brief record others get.
void StoreLook(Player& p, uint8_t look) {
    // Both copies must change together: SetLook compares against the first, while the brief record
    // shows the look to players who meet this one later.
    Of(p).look = look;
    p.sp_BriefRecord()[BriefRecord::Char::kMinimon] = look;
}

} // namespace

// Whoever takes the fields may switch the automatic use on: the routine
// looks again, and lowers the mark while it is off.
PlayerMinimon& Of(Player& p) {
    // This happens on reads too, so code that wants the mark down must lower it after its last
    // call here.
    p.sp_RaiseRoutineWork(Player::kWorkMinimon);
    return PlayerItems::OfPlayer(p).minimon;
}

// The source must hold the full 50 bytes of Record. StoreLook is used instead of SetLook, so
// loading sets the look without broadcasting it.
void SetRecord(Player& p, const uint8_t record[sizeof(Record)]) {
    PlayerMinimon& m = Of(p);
    std::memcpy(&m.record, record, sizeof m.record);
    // The flags are read as on or off; the look is sent at map login.
    m.record.normalOn = m.record.normalOn != 0 ? 1 : 0;
    m.record.chargedOn = m.record.chargedOn != 0 ? 1 : 0;
    StoreLook(p, (m.record.normalOn | m.record.chargedOn) != 0 ? 1 : 0);
}

// The look goes out here even when it has not changed, because SetRecord stored it silently and
// SetLook would find nothing new to send.
void sp_SendUseItemMinimonInfo_Client(Player& p) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_SendUseItemMinimonInfo_Client");
    PlayerMinimon& m = Of(p);
    {
        PacketBuilder<64> out;
        PacketBuild b(out, 4, 291);
        b.bytes(&m.record, sizeof m.record);
        SendToPlayer(p, b);
    }
    PacketBuilder<16> out;
    PacketBuild b(out, 4, 300);
    b.u16(uint16_t(p.so_GetHandle())).u8(m.look);
    ObjectBroadcast_InView(p, out, b.pb_Length(), false);
}

void SetLook(Player& p, uint8_t look) {
    PlayerMinimon& m = Of(p);
    // Without this test, switching on the second list would broadcast the same look again.
    if (m.look == look) return;
    StoreLook(p, look);
    PacketBuilder<16> out;
    PacketBuild b(out, 4, 300);
    b.u16(uint16_t(p.so_GetHandle())).u8(look);
    ObjectBroadcast_InView(p, out, b.pb_Length(), false);
}

bool IsAutoUseOn(Player& p) {
    const Record& r = Of(p).record;
    return r.normalOn != 0 || r.chargedOn != 0;
}

bool WearsAutoUseMinimon(Player& p) {
    const ItemEquipment& equipment = PlayerItems::OfPlayer(p).inventory.equipment;
    // A slot beyond the equipment's capacity is passed over, so the cell is not read out of range.
    for (int slot : kSlots)
        if (slot < equipment.ib_Capacity() &&
            g_MinimonDataBox.mmdb_GetMinimonType(equipment.ib_Cell(slot).iic_Item.ir_ItemID) ==
                CMinimonDataBox::kAutoUse)
            return true;
    return false;
}

void SwitchOffBoth(Player& p) {
    SwitchOff(p, false);
    SwitchOff(p, true);
}

// The normal list is looked at first, and the first list that is on and holds the item decides the
// answer. Lists that are off are skipped, so their entries stay even when the item has run out.
uint32_t LotChanged(Player& p, uint16_t itemID) {
    if (itemID == kEmpty) return kNotListed;
    Record& r = Of(p).record;
    for (bool charged : {false, true}) {
        List l = ListOf(r, charged);
        if (*l.on == 0) continue;
        for (int i = 0; i < kListSize; ++i) {
            if (l.items[i] != itemID) continue;
            const uint32_t lot = InventoryLot(p, itemID);
            if (lot > 0) return lot;
            RemoveEntry(p, charged, i);
            return 0;
        }
    }
    return kNotListed;
}

void RemoveEntry(Player& p, bool charged, int index) {
    if (index < 0 || index >= kListSize) return;
    List l = ListOf(Of(p).record, charged);
    // The packet is built before the entry is cleared because it carries the id being removed.
    PacketBuilder<16> out;
    PacketBuild b(out, 4, 301);
    b.u16(kEntryRemoved).u16(l.items[index]);
    SendToPlayer(p, b);
    l.items[index] = kEmpty;
    // The flag is tested as well, since an entry can be removed from a list that is off.
    if (AllEmpty(l.items) && *l.on != 0) SwitchOff(p, charged);
}

void sp_UseItemMinimon_Routine(Player& p) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_UseItemMinimon_Routine");
    // IsAutoUseOn goes through Of and raises the work mark, so the mark has to be lowered after
    // it; in the opposite order the routine would stay scheduled with both lists off.
    if (!IsAutoUseOn(p)) return p.sp_LowerRoutineWork(Player::kWorkMinimon);
    if (p.so_IsDead()) return;
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    // A locked inventory (a request waiting for its answer) waits too.
    if (locks == nullptr || locks->icl_IsBusy()) return;
    itemfeature::ObjectOps& use = itemfeature::ObjectOps::Of(p);
    for (bool charged : {false, true}) {
        List l = ListOf(Of(p).record, charged);
        if (*l.on == 0) continue;
        // The flag is read again on each step because RemoveEntry switches the list off when its
        // last entry goes.
        for (int i = 0; i < kListSize && *l.on != 0; ++i) {
            const uint16_t id = l.items[i];
            if (id == kEmpty) continue;
            uint16_t cell = 0;
            if (InventoryArrange::sp_FindItemFromInventory(p, id, &cell)) {
                // A use started is a cast: the walk stops until it ends.
                if (use.sp_MinimonUseItem(p, cell, !charged)) return;
                // The item is there but could not be used now, so its entry stays and the next one
                // gets its chance.
                continue;
            }
            // The entry goes only when the whole lot is 0; an item that was not found but still
            // has a lot keeps its place for a later round.
            if (InventoryLot(p, id) == 0) RemoveEntry(p, charged, i);
        }
    }
}

// After the 50-byte record come 24 bytes, one for each entry, normal list first: 1 marks an empty
// place and 0 a filled one. With the character number that makes 4 + 50 + 24 = 78 bytes after the
// command word, within the 128-byte buffer.
void sp_SaveUseItemMinimonInfo_DB(Player& p) {
    const Record& r = Of(p).record;
    PacketBuilder<128> out;
    PacketBuild b(out, 16, 53);
    b.u32(player::ObjectOps::Of(p).sp_GetCharNo(p)).bytes(&r, sizeof r);
    for (uint16_t id : r.normal) b.u8(id == kEmpty ? 1 : 0);
    for (uint16_t id : r.charged) b.u8(id == kEmpty ? 1 : 0);
    if (b.pb_Finish()) GameDBLinks().sls_SendPacket(out);
}

// Unlike the database packet this one starts with the world manager's handle and has no
// empty-place bytes.
void sp_SaveUseItemMinimonInfo_World(Player& p, uint16_t worldManagerHandle) {
    const Record& r = Of(p).record;
    PacketBuilder<128> out;
    PacketBuild b(out, 16, 54);
    b.u16(worldManagerHandle).u32(player::ObjectOps::Of(p).sp_GetCharNo(p)).bytes(&r, sizeof r);
    if (b.pb_Finish()) WorldManagerLinks().sls_SendPacket(out);
}

void sp_NC_CHAR_USEITEM_MINIMON_NORMAL_ITEM_ON_REQ(Player& p, const NETCOMMAND* packet, int n) {
    ListOn(p, packet, n, false, "OrvelObjectClass::OrvelPlayer::sp_NC_CHAR_USEITEM_MINIMON_NORMAL_ITEM_ON_REQ");
}
void sp_NC_CHAR_USEITEM_MINIMON_NORMAL_ITEM_OFF_REQ(Player& p, const NETCOMMAND*, int n) {
    ListOff(p, n, false, "OrvelObjectClass::OrvelPlayer::sp_NC_CHAR_USEITEM_MINIMON_NORMAL_ITEM_OFF_REQ");
}
void sp_NC_CHAR_USEITEM_MINIMON_CHARGED_ITEM_ON_REQ(Player& p, const NETCOMMAND* packet, int n) {
    ListOn(p, packet, n, true, "OrvelObjectClass::OrvelPlayer::sp_NC_CHAR_USEITEM_MINIMON_CHARGED_ITEM_ON_REQ");
}
void sp_NC_CHAR_USEITEM_MINIMON_CHARGED_ITEM_OFF_REQ(Player& p, const NETCOMMAND*, int n) {
    ListOff(p, n, true, "OrvelObjectClass::OrvelPlayer::sp_NC_CHAR_USEITEM_MINIMON_CHARGED_ITEM_OFF_REQ");
}

void MinimonPackets_Register() {
    // The stored functions are the wrappers that drop the table's last argument; the handlers
    // themselves have a different signature.
    g_ClientProtocol.pft_Store(proto::NC_CHAR_USEITEM_MINIMON_NORMAL_ITEM_ON_REQ, &NormalOn);
    g_ClientProtocol.pft_Store(proto::NC_CHAR_USEITEM_MINIMON_NORMAL_ITEM_OFF_REQ, &NormalOff);
    g_ClientProtocol.pft_Store(proto::NC_CHAR_USEITEM_MINIMON_CHARGED_ITEM_ON_REQ, &ChargedOn);
    g_ClientProtocol.pft_Store(proto::NC_CHAR_USEITEM_MINIMON_CHARGED_ITEM_OFF_REQ, &ChargedOff);
}

} // namespace Minimon
