// Opening, showing, emptying and closing street booths, and the booth size.
#include "item/BoothRequests.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "item/BoothManager.h"
#include "item/BoothStall.h"
#include "item/ItemAttribute.h"
#include "item/ItemBelongAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemGroupClassifier.h"
#include "mob/MobPlayerState.h"
#include "mob/MobService.h"
#include "mob/NPCRole.h"
#include "player/PlayerService.h"
#include "server/MessageScripts.h"
#include "server/PacketReader.h"
#include "server/ProtocolPacket.h"
#include "world/ActRequests.h"
#include "world/BriefRecords.h"
#include "world/FieldListRow.h"
#include "world/FieldMap.h"
#include "world/ObjectBroadcast.h"
#include "world/ObjectMode.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace booth {

namespace {

constexpr uint32_t kDept = 26;
// Booth mode is among them so that a booth emptied by the interior request can open again;
// OpenBooth refuses one that is still open.
constexpr uint32_t kOpenModes = ModeBit(kModeNormal) | ModeBit(kModeFight) | ModeBit(kModeBooth);  // 38
constexpr uint32_t kEnterModes = kModesMoving;                                                      // 70
constexpr uint32_t kRefreshModes = kModesStanding;                                                  // 6
// Two bytes before the sign, the sign, its 16-bit value and one flags byte. The flags are
// therefore at kOpenHead - 1 and the entries start at kOpenHead.
constexpr int kOpenHead = 2 + kSignBytes + 2 + 1;

void Answer(Player& p, uint32_t command, uint16_t code) {
    PacketBuilder<16> out;
    PacketBuild b(out, kDept, command);
    b.u16(code);
    if (b.pb_Finish()) p.so_SendProtocol(out);
}

const ItemBag& Inventory(Player& p) { return *PlayerItems::OfPlayer(p).inventory.ci_Box(ItemBoxType::Inventory); }

// Reads a 32-bit field of the item's info row at a byte offset. *found separates a missing row
// from a stored 0, as both return 0; memcpy avoids an unaligned read.
uint32_t InfoU32(uint16_t id, size_t offset, bool* found) {
    const ItemDataBox::ItemEntry* e = g_ItemDataBox[id];
    *found = e != nullptr && e->info != nullptr;
    uint32_t v = 0;
    if (*found) std::memcpy(&v, reinterpret_cast<const uint8_t*>(e->info) + offset, sizeof v);
    return v;
}

// The belong row lets the item go to another player.
bool PassesBoothTest(const ItemInventoryCell& cell) {
    return cell.iic_Kind != nullptr &&
           g_ItemBelongAttribute.iba_MayTrade(ItemBelongAttribute::iba_ItemBelongType(cell.iic_Item.ir_ItemID),
                                              cell.iic_Kind->iac_GetBelongWord(cell.iic_Item));
}

const FieldMap* MapOf(const Player& p) { return dynamic_cast<const FieldMap*>(p.so_GetFieldMap()); }

BoothManager* IndexOf(const Player& p) {
    const FieldMapBase* map = p.so_GetFieldMap();
    return map != nullptr ? &BoothManagerOf(*map) : nullptr;
}

void SetMenuOpen(Player& p, bool open) {
    if (MobPlayerState* s = MobPlayerState::Of(p)) {
        if (open)
            s->menus.dmc_Open(kMenuTrade);
        else
            s->menus.dmc_Close(kMenuTrade);
    }
}

// 26/23: the booth is gone.
void SendGone(Player& p) {
    PacketBuilder<16> out;
    PacketBuild b(out, kDept, 23);
    b.u16(uint16_t(p.so_GetHandle()));
    if (b.pb_Finish()) ObjectBroadcast_InView(p, out, b.pb_Length(), false);
}

// Returns quietly without a map or an open store, which makes it harmless for a buying booth or a
// store already closed by the interior request. The line is logged when a store that was found
// cannot be closed.
void CloseIndex(Player& p, const char* line) {
    BoothManager* index = IndexOf(p);
    const uint16_t owner = uint16_t(p.so_GetHandle());
    if (index == nullptr || !index->CheckStoreIsOpening(owner)) return;
    if (!index->CloseStore(owner)) g_Assert.ac_AssertFail(line, owner);
}

// The viewer's request to see a booth: the owner, in booth mode, with a booth.
Player* ShownOwner(Player& viewer, uint16_t handle, uint32_t modes) {
    if (!ModeIn(viewer.so_GetMode(), modes)) {
        StreetBooth::sb_RefreshError(viewer, kModeRefused);
        return nullptr;
    }
    OrvelObjectClass::OrvelObject* o = g_OrvelObjectManager.som_GetObject(handle);
    // The handle comes from the client and may name another kind of object, so the kind test must
    // precede the cast below. The map comparison keeps a viewer from being shown a booth on
    // another map.
    if (o == nullptr || o->so_ObjectType() != ObjectKind::Player || o->so_GetMode() != kModeBooth ||
        o->so_GetFieldMap() != viewer.so_GetFieldMap()) {
        StreetBooth::sb_RefreshError(viewer, kOwnerGone);
        return nullptr;
    }
    Player& owner = static_cast<Player&>(*o);
    // After the interior request the owner is still in booth mode but has no current booth; that
    // case gets its own code.
    if (BoothsOf(owner).Current().sb_IsBase()) {
        StreetBooth::sb_RefreshError(viewer, kInterior);
        return nullptr;
    }
    return &owner;
}

// The four bytes are the two leading ones and the owner's handle. The entering flag picks the
// allowed viewer modes and is passed on, where it picks the answer's command.
void Show(Player& viewer, const NETCOMMAND* packet, int n, bool entering, const char* name) {
    if (!PacketHasLength(name, n, 4)) return;
    Player* owner = ShownOwner(viewer, PacketField<uint16_t>(packet, 2), entering ? kEnterModes : kRefreshModes);
    if (owner != nullptr) BoothsOf(*owner).Current().sb_Show2Client(*owner, viewer, entering);
}

} // namespace

// Refusals above the point where the player is stopped return a code directly, as nothing has been
// boarded yet; those in the boarding loop and after it go through fail, which takes back the locks
// and the map's store. A packet that is too short returns 0 as well, so the wrapper sends no
// answer.
uint16_t OpenBooth(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_BOOTH_OPEN_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, kOpenHead)) return 0;
    const uint8_t flags = PacketField<uint8_t>(packet, kOpenHead - 1);
    const bool selling = (flags & 1) != 0;
    // The low bit tells selling from buying and the other seven hold the count: flags 7 is a
    // selling booth with 3 entries, so 36 bytes must follow the head.
    const int count = flags >> 1;
    // Every entry must have arrived.
    if (!PacketHasLength(name, n, kOpenHead + 12 * count)) return 0;
    PlayerBooths& booths = BoothsOf(p);
    if (!ModeIn(p.so_GetMode(), kOpenModes)) return kModeRefused;
    // An open booth is emptied (interior) before it opens again: opening over
    // it would leave its locks and search entries behind.
    if (p.so_GetMode() == kModeBooth && !booths.Current().sb_IsBase()) return kModeRefused;
    const FieldMap* map = MapOf(p);
    if (map == nullptr || map->fm_GetFieldRow() == nullptr || map->fm_GetFieldRow()[FieldListRow::kBooth] == 0)
        return kNoBoothsHere;
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (locks == nullptr || locks->icl_IsBusy()) return kLocked;
    player::ObjectOps& ops = player::ObjectOps::Of(p);
    ops.sp_CancelCasts(p);
    const ItemBag& inv = Inventory(p);
    // Must come before the copy below, since the array has room for kEntries and the count can be
    // as high as 127. The second test is strict: with 24 usable slots, 23 entries pass it and 24
    // are refused.
    if (count > kEntries || count >= inv.ib_UsableSize(&PlayerItems::OfPlayer(p).owner)) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_BOOTH_OPEN_REQ : Too many items", count);
        return kTooMany;
    }
    if (ActRequests::TentPointRefused(p)) return kTooClose;

    OpenEntry entries[kEntries];
    for (int i = 0; i < count; ++i) std::memcpy(&entries[i], packet + kOpenHead + 12 * i, sizeof(OpenEntry));
    for (int i = 0; i < count; ++i) {
        // Slots and boards must be unique, else one slot could be offered twice or two entries
        // would claim one board.
        for (int j = i + 1; j < count; ++j)
            if (entries[i].slot == entries[j].slot || entries[i].board == entries[j].board) return kRefused;
        if (locks->icl_IsLocked(ItemBoxType::Inventory, entries[i].slot)) return kTooMany;
    }
    const int usable = inv.ib_UsableSize(&PlayerItems::OfPlayer(p).owner);
    // Gives null for a slot beyond the usable size or the capacity, for an empty cell and for an
    // item without a kind, so callers test one pointer.
    auto cellOf = [&](const OpenEntry& e) -> const ItemInventoryCell* {
        if (e.slot >= usable || e.slot >= inv.ib_Capacity()) return nullptr;
        const ItemInventoryCell& c = inv.ib_Cell(e.slot);
        return c.iic_Item.ir_IsEmpty() || c.iic_Kind == nullptr ? nullptr : &c;
    };
    // A buying booth uses the cell as a sample of the wanted item. The same item on two boards
    // must carry one price: 10 and 10 passes, 10 and 12 answers kTwoPrices.
    if (!selling) {
        for (int i = 0; i < count; ++i) {
            const ItemInventoryCell* c = cellOf(entries[i]);
            bool found = false;
            const uint32_t type = c != nullptr ? InfoU32(c->iic_Item.ir_ItemID, ItemInfoField::kType, &found) : 0;
            if (!found || type == 0) return kNotWanted;
            for (int j = i + 1; j < count; ++j) {
                const ItemInventoryCell* d = cellOf(entries[j]);
                if (d != nullptr && d->iic_Item.ir_ItemID == c->iic_Item.ir_ItemID && entries[j].price != entries[i].price)
                    return kTwoPrices;
            }
        }
    }
    for (int i = 0; i < count; ++i) {
        const ItemInventoryCell* c = cellOf(entries[i]);
        if (c == nullptr || !PassesBoothTest(*c) || ItemGroupClassifier::igc_ChargedDuringUse(*c->iic_Kind, *c))
            return kNotForBooth;
    }

    // Stopping comes first because the location read below goes into the map's search as the
    // booth's position.
    p.so_mobile_StopHere();
    StreetBooth& booth = selling ? static_cast<StreetBooth&>(booths.sell) : booths.buy;
    booths.current = &booth;
    booth.sb_Clear();
    // Must come before boarding, which locks the slots of a selling booth under this index.
    booth.sb_TakeLockIndex(*locks);
    const uint16_t owner = uint16_t(p.so_GetHandle());
    // Stays null for a buying booth, which is not entered in the map's search, and after a failed
    // OpenStore, where the booth still opens but is not listed.
    BoothManager* index = nullptr;
    if (selling) {
        index = IndexOf(p);
        // A store left under this handle by a player who went without closing.
        if (index != nullptr && index->CheckStoreIsOpening(owner)) index->CloseStore(owner);
        if (index == nullptr || !index->OpenStore(owner, uint32_t(p.so_GetLocationX()), uint32_t(p.so_GetLocationY()))) {
            g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_BOOTH_OPEN_REQ - 상점 열기 적용 실패", owner);
            index = nullptr;
        }
    }
    const int size = BoothSizeOf(p);
    auto fail = [&](uint16_t code) {
        booth.sb_Close(p);
        if (index != nullptr) index->CloseStore(owner);
        return code;
    };
    for (int i = 0; i < count; ++i) {
        const OpenEntry& e = entries[i];
        if (e.slot >= 144) {
            g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_BOOTH_OPEN_REQ : Invalid slot", e.slot);
            return fail(kTooMany);
        }
        const ItemInventoryCell* c = cellOf(e);
        if (c == nullptr || !PassesBoothTest(*c)) return fail(kRefused);
        booth.sb_Boarding(*locks, *c, e, size);
        // sb_Boarding logs and drops a board outside the size without telling the caller, so the
        // test is repeated here to keep the search in step: with size 6, board 5 is listed and
        // board 6 is not.
        if (index != nullptr && e.board < size &&
            !index->AddItem(owner, c->iic_Item.ir_RegNo, e.price, c->iic_Item))
            g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_BOOTH_OPEN_REQ - 목록에 아이템 추가 적용 실패", owner);
    }
    std::memcpy(booth.sign, packet + 2, kSignBytes);
    booth.signValue = PacketField<uint16_t>(packet, 2 + kSignBytes);
    booth.owner = owner;
    // The look is kept once; the tent look is the player's own (his tent
    // object's), as the tent he pitches shows it.
    ops.sp_SaveNormalLook(p);
    if (!ops.sp_MakeTentBriefInfo(p)) {
        // The normal look is put back here, because fail undoes the booth and the store but not
        // the look.
        ops.sp_RestoreNormalLook(p);
        return fail(kNoTent);
    }

    // Set after the last step that can refuse, so fail has no mode to undo.
    p.so_SetMode(kModeBooth);
    mob::ObjectOps& pets = mob::ObjectOps::Of(p);
    const uint8_t pet = pets.sp_GetPetState(p);
    if (pet == 5 || pet == 6) pets.sp_PetSystem_StartTimer(p, -1);
    // The success answer goes out here, which is why the function returns 0 and not kDone.
    Answer(p, 2, kDone);
    PacketBuilder<64> out;
    PacketBuild b(out, kDept, 3);
    b.u16(owner).bytes(p.sp_BriefRecord() + BriefRecord::Char::kLook, 12).u8(selling ? 1 : 0);
    b.bytes(booth.sign, kSignBytes).u16(booth.signValue);
    if (b.pb_Finish()) ObjectBroadcast_InView(p, out, b.pb_Length(), false);
    SetMenuOpen(p, true);
    return 0;
}

void sp_NC_BOOTH_OPEN_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const uint16_t code = OpenBooth(p, packet, n);
    if (code != 0) Answer(p, 2, code);
}

void CloseStreetBooth(Player& p) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_CloseStreetBooth");
    PlayerBooths& booths = BoothsOf(p);
    // Whatever happens, the map's search forgets the booth, and its wanted
    // counts forget the trades still in doubt (a cut link never answers them).
    ForgetWanted(p);
    CloseIndex(p, "OrvelObjectClass::OrvelPlayer::sp_NC_BOOTH_CLOSE_REQ - 상점 닫기 적용 실패");
    // The steps above also run for a player outside booth mode; the rest would change a mode and
    // look that the booth did not set.
    if (p.so_GetMode() != kModeBooth) return;
    StreetBooth& booth = booths.Current();
    // Clearing empties the entries but keeps a selling booth's lock index, so sb_Close can still
    // free its locks afterwards.
    booth.sb_Clear();
    booth.sb_Close(p);
    booths.current = nullptr;
    p.so_SetMode(kModeNormal);
    // Must precede the broadcast below, which copies the look out of the brief record.
    player::ObjectOps::Of(p).sp_RestoreNormalLook(p);
    Answer(p, 5, kDone);
    PacketBuilder<64> out;
    PacketBuild b(out, kDept, 6);
    b.u16(uint16_t(p.so_GetHandle())).bytes(p.sp_BriefRecord() + BriefRecord::Char::kLook, 43);
    if (b.pb_Finish()) ObjectBroadcast_InView(p, out, b.pb_Length(), false);
    SendGone(p);
    SetMenuOpen(p, false);
}

void sp_NC_BOOTH_CLOSE_CMD(Player& p, const NETCOMMAND*, int) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_BOOTH_CLOSE_CMD");
    if (p.so_GetMode() != kModeBooth) return Answer(p, 5, kRefused);
    CloseStreetBooth(p);
}

void sp_NC_BOOTH_ENTRY_REQ(Player& p, const NETCOMMAND* packet, int n) {
    Show(p, packet, n, true, "OrvelObjectClass::OrvelPlayer::sp_NC_BOOTH_ENTRY_REQ");
}

void sp_NC_BOOTH_REFRESH_REQ(Player& p, const NETCOMMAND* packet, int n) {
    Show(p, packet, n, false, "OrvelObjectClass::OrvelPlayer::sp_NC_BOOTH_REFRESH_REQ");
}

// Empties the booth while the owner stays in booth mode: its locks are freed, its store leaves the
// map's search, and viewers get kInterior until OpenBooth sets a current booth again.
void sp_NC_BOOTH_INTERIORSTART_REQ(Player& p, const NETCOMMAND*, int) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_BOOTH_INTERIORSTART_REQ");
    if (p.so_GetMode() != kModeBooth) return;
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (locks == nullptr || locks->icl_IsBusy()) return;
    PlayerBooths& booths = BoothsOf(p);
    // Closing comes before current is dropped, since Current() would no longer give this booth and
    // its locks would stay.
    booths.Current().sb_Close(p);
    booths.current = nullptr;
    std::string text(g_ETCScript.ss_GetScrString("BoothInterior"));
    if (text.empty()) text = std::string(g_MenuStringScript.ss_GetScrString("BoothInterior"));
    // The field is 30 bytes; cutting to 29 leaves room for the ending zero, so a text of 35 bytes
    // loses its last 6.
    if (text.size() > 29) text.resize(29);
    PacketBuilder<64> out;
    PacketBuild b(out, kDept, 18);
    b.u16(uint16_t(p.so_GetHandle())).text(text.c_str(), 30);
    if (b.pb_Finish()) ObjectBroadcast_InView(p, out, b.pb_Length(), false);
    PacketBuilder<16> started;
    started.pp_SetProtocol(kDept, 17);
    if (started.pp_SetPacketLen(2)) p.so_SendProtocol(started);
    SendGone(p);
    CloseIndex(p, "OrvelObjectClass::OrvelPlayer::sp_NC_BOOTH_INTERIORSTART_REQ - 내부 수리중 적용 실패");
}

void so_ply_SendBoothSize(Player& p) {
    PlayerBooths& booths = BoothsOf(p);
    const uint8_t size = uint8_t(BoothSizeOf(p));
    // Callers may ask as often as they like: nothing is sent while the size is unchanged.
    if (size == booths.sentSize) return;
    booths.sentSize = size;
    PacketBuilder<16> out;
    PacketBuild b(out, 36, 16);
    b.u8(size);
    if (b.pb_Finish()) p.so_SendProtocol(out);
}

} // namespace booth
