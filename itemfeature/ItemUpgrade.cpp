/*
 * Carries out three kinds of item upgrade, each as a client request followed by a database answer.
 * A request passes the shared opening checks and its own slot checks, lets Item_Upgrade decide the
 * result, and works that out on a copy of the target. The database packet goes out first, then the
 * changed target, the spent materials and any fee are stored under a lock index. The answer brings
 * that index back, and UpgradeAnswer either applies the stored changes or frees them. The player's
 * LastUpgradeRecord carries the details from request to answer for the log, titles and
 * announcement.
 */
#include "itemfeature/ItemUpgrade.h"

#include <cstring>
#include <string>
#include <vector>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemTableRows.h"
#include "item/PlayerMoney.h"
#include "itemfeature/AccUpGradeDataBox.h"
#include "itemfeature/ItemUse.h"
#include "itemfeature/UpgradeDataBox.h"
#include "mob/MobPlayerState.h"
#include "mob/NPCConversation.h"
#include "mob/PetSystem.h"
#include "player/CharacterTitle.h"
#include "player/PlayerService.h"
#include "script/ScriptService.h"
#include "server/AnnounceSystem.h"
#include "server/PacketReader.h"
#include "server/GameLogSession.h"
#include "server/ServerLinkSet.h"
#include "world/FieldListRow.h"
#include "world/FieldMap.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace item_upgrade {

namespace {

constexpr uint8_t kUpInventory = 9;
// Marks a gem position the client left empty; such a gem keeps a null cell and a lot of 0.
constexpr uint8_t kNoGem = 255;
constexpr uint16_t kUpModes = 70;  // modes 1, 2, 6
// Sent in the level change byte, where 255 is -1 and 1 or 2 are levels gained.
constexpr uint8_t kChangeDestroyed = 100, kChangeDown = 255;

// 12/24 codes.
enum : uint16_t {
    kNoTarget = 2248,
    kBadSource = 2249,
    kAtLimit = 2250,
    kNoMoney = 2251,
    kItemsForbidden = 2254,
    kSourceLot = 2255,
    kGem1Lot = 2256,
    kGem2Lot = 2257,
    kBadGem1 = 2258,
    kBadGem2 = 2259,
    kBadGem3 = 2260,
    kWrongMode = 2262,
    kMenuOpen = 2263,
    kGlobalLock = 2264,
    kNoNPC = 2265,
};
// 12/110 and 12/112 codes.
enum : uint16_t {
    kNewGradeDiffers = 14337,
    kNewNoTarget = 14342,
    kNewBadSource = 14343,
    kNewAtLimit = 14344,
    kBrBadSource = 15362,
    kBrNoTarget = 15364,
    kBrAtLimit = 15365,
};

struct UpgradeCell {
    uint8_t slot = kNoGem;
    ItemInventoryCell* cell = nullptr;
    uint32_t lot = 0;
    bool Present() const { return cell != nullptr; }
};

void UpAnswer(Player& p, uint32_t command, uint16_t code) {
    player::ObjectOps::Of(p).so_SendErrorCode(p, MakeCommandWord(12, command), code);
}

// Each mode is a bit number: mode 2 shifts 70 down to 17, whose low bit is set, while mode 3 gives
// 8 and is refused. The mask keeps the shift within 0 to 15.
bool UpInModes(const Player& p) { return ((kUpModes >> (p.so_GetMode() & 15)) & 1u) != 0; }

// A player with no map, or on a map with no row, is refused as if items were forbidden there.
bool UpItemsAllowed(const Player& p) {
    const FieldMapBase* map = p.so_GetFieldMap();
    const uint8_t* row = map != nullptr ? map->fm_GetFieldRow() : nullptr;
    return row != nullptr && row[FieldListRow::kItemDrop] != 0;
}

ItemBag& UpInventory(Player& p) { return *PlayerItems::OfPlayer(p).inventory.ci_Box(kUpInventory); }

// The box number sits above ten bits of slot: slot 5 gives 9 * 1024 + 5 = 9221.
uint16_t UpCellWord(uint8_t slot) { return uint16_t(kUpInventory << 10 | slot); }

// An item that does not stack counts as one, so LockSpent clears its cell instead of lowering a
// lot.
uint32_t UpLot(const ItemInventoryCell& c) { return c.iic_Kind->iac_IsLotItem() ? c.iic_GetLot() : 1; }

// The cell of a slot below the usable size, unlocked and holding an item
// with its table entry; null otherwise ("<name> : <what>" logged for a slot
// out of range).
ItemInventoryCell* UpCellAt(Player& p, uint8_t slot, const char* outOfRange) {
    ItemBag& box = UpInventory(p);
    if (slot >= box.ib_UsableSize(&PlayerItems::OfPlayer(p).owner)) {
        g_Assert.ac_AssertFail(outOfRange, int(slot));
        return nullptr;
    }
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    // A cell locked by a request still waiting for its answer is refused, so one item cannot serve
    // two upgrades at once.
    if (locks == nullptr || locks->icl_IsLocked(kUpInventory, slot)) return nullptr;
    ItemInventoryCell* c = box.ib_MutableCell(slot);
    if (c == nullptr || c->iic_Item.ir_IsEmpty() || c->iic_Kind == nullptr) return nullptr;
    const ItemDataBox::ItemEntry* e = g_ItemDataBox[c->iic_Item.ir_ItemID];
    if (e == nullptr || e->info == nullptr) return nullptr;
    return c;
}

bool LotInRange(const ItemInventoryCell& c) {
    const uint32_t lot = UpLot(c);
    return lot >= 1 && lot <= ItemRow::ir_MaxLotColumn(c.iic_Item.ir_ItemID);
}

// The first five checks every upgrade request makes; 0 when they pass.
uint16_t OpeningChecks(Player& p) {
    // The order of the checks decides which code the player sees when several fail. All the codes
    // are nonzero, which lets callers test the result directly.
    MobPlayerState* m = MobPlayerState::Of(p);
    if (m == nullptr || !m->menus.dmc_CanMenuOpen(kUpgradeMenu)) return kMenuOpen;
    if (!UpInModes(p)) return kWrongMode;
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (locks == nullptr || locks->icl_GlobalLock() != 0) return kGlobalLock;
    if (!UpItemsAllowed(p)) return kItemsForbidden;
    if (NPCConversation::nml_GetNPC(p) == nullptr) return kNoNPC;
    return 0;
}

// The changed copy of the target for a result; the level change sent and
// the accessory option step's outcome.
struct Outcome {
    // Starts as a copy of the target and takes all the changes, so the item in the bag stays as it
    // was until the answer arrives.
    ItemRecord copy;
    uint8_t change = 0;
    bool destroyed = false;
    bool optionChanged = false;
    uint8_t option[3] = {0, 0, 0};
};

void Step(Outcome& o, int delta) {
    // Runs after the level was adjusted, since the new level is an input. A step that reports no
    // change, or leaves the first option byte at 0, counts as none, and the bytes are cleared so
    // that packet and log carry zeros.
    o.optionChanged =
        g_AccUpGradeDataBox.augdb_StepOption(o.copy, o.option, delta, Item_GetUpgradeLevel(o.copy)) && o.option[0] != 0;
    if (!o.optionChanged) std::memset(o.option, 0, 3);
}

// Fills the outcome and the record's levels; false for a result that
// changes nothing.
bool Apply(uint8_t result, Outcome& o, LastUpgradeRecord& last) {
    // Read before the switch adjusts the copy, because the record needs the level from before the
    // upgrade.
    const uint8_t level = Item_GetUpgradeLevel(o.copy);
    switch (result) {
    case kUpgradeOne:
    case kUpgradeTwo: {
        const int8_t up = result == kUpgradeOne ? 1 : 2;
        Item_AdjUpgradeLevel(o.copy, up);
        Item_AdjFailCount(o.copy, 0, true);
        Step(o, up);
        o.change = uint8_t(up);
        break;
    }
    case kUpgradeFail:
        Item_AdjFailCount(o.copy, 1, false);
        o.change = 0;
        break;
    case kUpgradeDown:
        // Losing a level also counts as a failure, and the accessory option steps back along with
        // the level.
        Item_AdjUpgradeLevel(o.copy, -1);
        Item_AdjFailCount(o.copy, 1, false);
        Step(o, -1);
        o.change = kChangeDown;
        break;
    case kUpgradeBreak:
        // The copy is left alone; the flag makes LockTarget clear the cell and the packet send 0
        // for level and fail count.
        o.destroyed = true;
        o.change = kChangeDestroyed;
        break;
    // Returns before the levels are written, and the callers then answer with their bad source
    // code.
    default: return false;
    }
    last.before = level;
    // 255 stands for a destroyed item, which has no level left.
    last.after = o.destroyed ? 255 : Item_GetUpgradeLevel(o.copy);
    last.optionKind = o.option[0];
    // The value's low byte comes first: bytes 44 and 1 give 300.
    last.optionValue = uint16_t(o.option[1] | o.option[2] << 8);
    return true;
}

// A material spent: a stack of one leaves, a larger one is one fewer.
void LockSpent(ItemDB::Request& req, const UpgradeCell& c) {
    const uint16_t word = UpCellWord(c.slot);
    if (c.lot <= 1) {
        req.Locks().icl_ClearItem(req.LockIndex(), word, word, word);
        return;
    }
    // The lower lot goes into a copy: a stack of 5 is stored as 4 under the lock while the cell
    // still shows 5.
    ItemRecord lower = c.cell->iic_Item;
    c.cell->iic_Kind->iac_SetLot(lower, c.lot - 1);
    req.Locks().icl_StoreItem(req.LockIndex(), word, lower, word, word);
}

void LockTarget(ItemDB::Request& req, uint8_t slot, const Outcome& o) {
    const uint16_t word = UpCellWord(slot);
    if (o.destroyed)
        req.Locks().icl_ClearItem(req.LockIndex(), word, word, word);
    else
        req.Locks().icl_StoreItem(req.LockIndex(), word, o.copy, word, word);
}

void Reg(PacketBuild& b, const UpgradeCell& c) {
    // An absent gem is written as 0 and not skipped, so the fields behind it keep their places in
    // the packet.
    const uint64_t r = c.Present() ? c.cell->iic_Item.ir_RegNo : 0;
    b.u32(uint32_t(r)).u32(uint32_t(r >> 32));
}

// Head of the three requests: bytes 0-19 of 13/71.
void Head(PacketBuild& b, Player& p, uint16_t lockIndex, const ItemRecord& target) {
    // Handle, character number and lock index come back in UpgradeDBAck, where they find the
    // player and the stored changes again.
    b.u16(uint16_t(p.so_GetHandle())).u32(player::ObjectOps::Of(p).sp_GetCharNo(p)).u16(lockIndex);
    b.u32(target.ir_RegWord(0)).u32(target.ir_RegWord(1)).u16(target.ir_ItemID);
}

void OpenMenu(Player& p, bool open) {
    if (MobPlayerState* m = MobPlayerState::Of(p)) {
        if (open)
            m->menus.dmc_Open(kUpgradeMenu);
        else
            m->menus.dmc_Close(kUpgradeMenu);
    }
}

void Remember(Player& p, const ItemRecord& target) {
    LastUpgradeRecord& last = so_LastUpgradeRecord(p);
    // Clears the whole record first so that gems and levels of an earlier upgrade do not reach the
    // next log. It must therefore run before the gems are noted and before Apply.
    last = LastUpgradeRecord{};
    last.regNo = target.ir_RegNo;
    last.itemID = target.ir_ItemID;
}

#pragma pack(push, 1)
// Packed to the wire layout of 11 bytes: the fee starts at byte 6, unaligned, and the third gem
// follows it.
struct UpgradeReq {  // 12/23
    uint16_t command;
    uint8_t target, source, gem1, gem2;
    uint32_t fee;
    uint8_t gem3;
};
struct TwoSlotReq {  // 12/109, 12/111
    uint16_t command;
    uint8_t target, source;
};
struct UpgradeDBAck {  // 13/72, 13/210, 13/212
    uint16_t command;
    uint16_t handle;
    uint32_t charNo;
    uint16_t lockIndex;
    uint16_t code;
};
#pragma pack(pop)
ZONE_PACKET_LAYOUT(UpgradeReq, 11);
ZONE_PACKET_LAYOUT(TwoSlotReq, 4);
ZONE_PACKET_LAYOUT(UpgradeDBAck, 12);

} // namespace

// One record per player, kept with the item use state. It describes the latest request, and the
// answer handler reads it back.
LastUpgradeRecord& so_LastUpgradeRecord(Player& p) { return item_use::StateOf(p).lastUpgrade; }

void sp_NC_ITEM_UPGRADE_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_UPGRADE_REQ";
    FUNCTION_TRACE(name);
    const UpgradeReq* in = PacketLayout<UpgradeReq>(name, packet, n);
    if (in == nullptr) return;
    constexpr uint32_t kAck = 24;
    if (const uint16_t code = OpeningChecks(p)) return UpAnswer(p, kAck, code);
    ItemInventoryCell* target =
        UpCellAt(p, in->target, "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_UPGRADE_REQ : wrong equip slot");
    if (target == nullptr) return UpAnswer(p, kAck, kNoTarget);
    Remember(p, target->iic_Item);
    LastUpgradeRecord& last = so_LastUpgradeRecord(p);
    // One slot named twice would lock one stack twice and spend one item
    // for two: each slot must differ from those before it.
    uint8_t used[5];
    // The array has room for the target, the source and three gems, the most slots one request can
    // name.
    int usedCount = 0;
    used[usedCount++] = in->target;
    auto taken = [&](uint8_t slot) {
        for (int i = 0; i < usedCount; ++i)
            if (used[i] == slot) return true;
        return false;
    };
    UpgradeCell source{in->source};
    // A slot already named becomes a null cell, so it gets the same code as an unusable one. The
    // level checked below is the one the source item requires, not the target.
    source.cell = taken(in->source)
                      ? nullptr
                      : UpCellAt(p, in->source, "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_UPGRADE_REQ : wrong raw slot");
    if (source.cell == nullptr ||
        player::ObjectOps::Of(p).so_GetLevel(p) <
            ItemRow::ir_U32(source.cell->iic_Item.ir_ItemID, ItemInfoField::kRequiredLevel))
        return UpAnswer(p, kAck, kBadSource);
    // The lot is checked before it is taken over, since LockSpent would treat a lot of 0 like a
    // last piece.
    if (!LotInRange(*source.cell)) return UpAnswer(p, kAck, kSourceLot);
    source.lot = UpLot(*source.cell);
    used[usedCount++] = in->source;

    struct GemCheck {
        uint8_t slot;
        const char* line;
        uint16_t bad, lot;
    };
    const GemCheck checks[3] = {
        {in->gem1, "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_UPGRADE_REQ : wrong raw_left slot", kBadGem1, kGem1Lot},
        {in->gem2, "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_UPGRADE_REQ : wrong raw_right slot", kBadGem2, kGem2Lot},
        {in->gem3, "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_UPGRADE_REQ : wrong raw_middle slot", kBadGem3, kGem2Lot},
    };
    UpgradeCell gems[3];
    // Gems are checked in packet order, each against the slots accepted before it. The first bad
    // one ends the request, and at that point nothing has been locked.
    for (int i = 0; i < 3; ++i) {
        const GemCheck& g = checks[i];
        if (g.slot == kNoGem) continue;
        gems[i].slot = g.slot;
        gems[i].cell = taken(g.slot) ? nullptr : UpCellAt(p, g.slot, g.line);
        if (gems[i].cell == nullptr) return UpAnswer(p, kAck, g.bad);
        if (!LotInRange(*gems[i].cell)) return UpAnswer(p, kAck, g.lot);
        gems[i].lot = UpLot(*gems[i].cell);
        used[usedCount++] = g.slot;
        last.gems[i] = gems[i].cell->iic_Item.ir_ItemID;
    }
    // The fee against the money less what pending requests already took.
    const int64_t reserved = ItemDB::LocksOf(p).icl_ReservedQuantity().money;
    const int64_t money = int64_t(PlayerMoney::sp_GetMoney(p) & 0x7FFFFFFFFFFFFFFFull);
    // The reserved amount is negative while other requests hold money: with 1000 owned, -300
    // reserved and a fee of 800, 700 is too little and the request is refused.
    if (money + reserved < int64_t(in->fee)) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_UPGRADE_REQ : not enough money", int64_t(in->fee));
        return UpAnswer(p, kAck, kNoMoney);
    }

    UpgradeParts parts;
    parts.target = &target->iic_Item;
    parts.source = &source.cell->iic_Item;
    // A null pointer tells Item_Upgrade that the gem was left out.
    for (int i = 0; i < 3; ++i) parts.gems[i] = gems[i].Present() ? &gems[i].cell->iic_Item : nullptr;
    const uint8_t result = Item_Upgrade(parts);
    Outcome o;
    o.copy = target->iic_Item;
    // These two results have codes of their own and are answered before Apply, which would turn
    // them down with the bad source code.
    if (result == kUpgradeCannot) return UpAnswer(p, kAck, kNoTarget);
    if (result == kUpgradeAtLimit) return UpAnswer(p, kAck, kAtLimit);
    if (!Apply(result, o, last)) return UpAnswer(p, kAck, kBadSource);

    // Has to match the number of changes stored below: a request with two gems needs five.
    int records = 3;  // target, source, fee
    for (const UpgradeCell& g : gems) records += g.Present() ? 1 : 0;
    ItemDB::Request req(p, records, name, ItemDB::FailAnswer{{12, kAck}, kGlobalLock});
    if (!req.Ok()) return;
    PacketBuild b(req.Packet(), 13, 71);
    Head(b, p, req.LockIndex(), target->iic_Item);
    b.u8(o.change).u8(o.destroyed ? 1 : 0);
    b.u8(o.destroyed ? 0 : Item_GetUpgradeLevel(o.copy)).u8(o.destroyed ? 0 : Item_GetFailCount(o.copy));
    Reg(b, source);
    for (const UpgradeCell& g : gems) Reg(b, g);
    b.u32(in->fee).u32(0);
    b.u16(source.cell->iic_Item.ir_ItemID);
    // A missing gem is sent as item 0xFFFF with a lot of 0. The third gem's ID and lot come after
    // the lots of the others.
    b.u16(gems[0].Present() ? gems[0].cell->iic_Item.ir_ItemID : 0xFFFF);
    b.u16(gems[1].Present() ? gems[1].cell->iic_Item.ir_ItemID : 0xFFFF);
    b.u8(uint8_t(source.lot)).u8(uint8_t(gems[0].lot)).u8(uint8_t(gems[1].lot));
    b.u16(gems[2].Present() ? gems[2].cell->iic_Item.ir_ItemID : 0xFFFF).u8(uint8_t(gems[2].lot));
    b.u8(o.optionChanged ? 1 : 0).u8(o.option[0]).u8(o.option[1]).u8(o.option[2]);
    // The menu is opened and the changes are stored once the packet has gone out; a failed send
    // leaves both undone.
    if (!req.Send(b.pb_Length())) return;
    OpenMenu(p, true);
    LockTarget(req, in->target, o);
    for (const UpgradeCell& g : gems)
        if (g.Present()) LockSpent(req, g);
    LockSpent(req, source);
    // The fee is stored with a sign of -1, which is how it comes to count against the money of
    // later requests.
    req.Locks().icl_StoreMoney(req.LockIndex(), in->fee, 0, -1);
    req.Done();
}

namespace {

// 12/109 and 12/111 share their shape: target, one source, no gems, no fee.
struct TwoSlotForm {
    const char* name;
    uint32_t ack;
    uint32_t dbCommand;
    uint16_t noTarget, badSource, atLimit;
    // Chooses between the class check and the grade check, the set of accepted results and the
    // packet's tail.
    bool bracelet;
};

void TwoSlotRequest(Player& p, const NETCOMMAND* packet, int n, const TwoSlotForm& f) {
    FUNCTION_TRACE(f.name);
    const TwoSlotReq* in = PacketLayout<TwoSlotReq>(f.name, packet, n);
    if (in == nullptr) return;
    if (const uint16_t code = OpeningChecks(p)) return UpAnswer(p, f.ack, code);
    // Kept in locals because UpCellAt takes a plain pointer, which must stay valid during the
    // call.
    const std::string wrongEquip = std::string(f.name) + " : wrong equip slot";
    const std::string wrongRaw = std::string(f.name) + " : wrong raw slot";
    ItemInventoryCell* target = UpCellAt(p, in->target, wrongEquip.c_str());
    if (target == nullptr) return UpAnswer(p, f.ack, f.noTarget);
    UpgradeCell source{in->source};
    // The same slot in both places would upgrade an item and spend it at once, so it counts as a
    // bad source.
    source.cell = in->source == in->target ? nullptr : UpCellAt(p, in->source, wrongRaw.c_str());
    if (source.cell == nullptr) return UpAnswer(p, f.ack, f.badSource);
    const uint16_t targetID = target->iic_Item.ir_ItemID, sourceID = source.cell->iic_Item.ir_ItemID;
    if (f.bracelet) {
        // Only a bracelet takes this fee-free road.
        if (ItemRow::ir_Class(targetID) != 38) return UpAnswer(p, f.ack, f.noTarget);
        if (!LotInRange(*source.cell)) return UpAnswer(p, f.ack, f.badSource);
    } else {
        // Both items need grade 6 or more, and the same one: 7 with 7 passes, 7 with 6 gets the
        // differing grade code, and 5 with 5 is a bad source.
        const uint32_t tg = ItemRow::ir_U32(targetID, ItemInfoField::kUpgradeGrade);
        const uint32_t sg = ItemRow::ir_U32(sourceID, ItemInfoField::kUpgradeGrade);
        if (tg < 6 || sg < 6) return UpAnswer(p, f.ack, f.badSource);
        if (tg != sg) return UpAnswer(p, f.ack, kNewGradeDiffers);
        if (!LotInRange(*source.cell)) return UpAnswer(p, f.ack, kSourceLot);
    }
    source.lot = UpLot(*source.cell);
    Remember(p, target->iic_Item);
    LastUpgradeRecord& last = so_LastUpgradeRecord(p);
    // With no gems in these requests, the source's ID takes the place the 12/23 path uses for its
    // second gem, so it reaches the log.
    last.gems[1] = sourceID;

    UpgradeParts parts;
    parts.target = &target->iic_Item;
    parts.source = &source.cell->iic_Item;
    const uint8_t result = Item_Upgrade(parts);
    if (result == kUpgradeCannot) return UpAnswer(p, f.ack, f.noTarget);
    if (result == kUpgradeAtLimit) return UpAnswer(p, f.ack, f.atLimit);
    // The grade-6 road knows one-level success, failure and a level lost.
    const bool known = f.bracelet ? result >= kUpgradeOne && result <= kUpgradeBreak
                                  : result == kUpgradeOne || result == kUpgradeFail || result == kUpgradeDown;
    Outcome o;
    o.copy = target->iic_Item;
    // The known test comes first so that a refused result does not write levels into the record.
    if (!known || !Apply(result, o, last)) return UpAnswer(p, f.ack, f.badSource);

    // Two changes, target and source; there is no fee to store.
    ItemDB::Request req(p, 2, f.name, ItemDB::FailAnswer{{12, f.ack}, kGlobalLock});
    if (!req.Ok()) return;
    PacketBuild b(req.Packet(), 13, f.dbCommand);
    Head(b, p, req.LockIndex(), target->iic_Item);
    // A bracelet can be destroyed, so its packet carries that flag but no option bytes. The other
    // form has refused destruction above and ends with the option step instead.
    if (f.bracelet) {
        b.u8(o.change).u8(o.destroyed ? 1 : 0);
        b.u8(o.destroyed ? 0 : Item_GetUpgradeLevel(o.copy)).u8(o.destroyed ? 0 : Item_GetFailCount(o.copy));
        Reg(b, source);
        b.u16(sourceID).u8(uint8_t(source.lot));
    } else {
        b.u8(o.change).u8(Item_GetUpgradeLevel(o.copy)).u8(Item_GetFailCount(o.copy));
        Reg(b, source);
        b.u16(sourceID).u8(uint8_t(source.lot));
        b.u8(o.optionChanged ? 1 : 0).u8(o.option[0]).u8(o.option[1]).u8(o.option[2]);
    }
    if (!req.Send(b.pb_Length())) return;
    OpenMenu(p, true);
    LockTarget(req, in->target, o);
    LockSpent(req, source);
    req.Done();
}

} // namespace

void sp_NC_ITEM_NEW_UPGRADE_REQ(Player& p, const NETCOMMAND* packet, int n) {
    // The client gets its answer as 12/110; the database is asked with 13/209 and replies with
    // 13/210.
    static const TwoSlotForm kForm{"OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_NEW_UPGRADE_REQ", 110, 209,
                                   kNewNoTarget, kNewBadSource, kNewAtLimit, false};
    TwoSlotRequest(p, packet, n, kForm);
}

void sp_NC_ITEM_BRACELET_UPGRADE_REQ(Player& p, const NETCOMMAND* packet, int n) {
    static const TwoSlotForm kForm{"OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_BRACELET_UPGRADE_REQ", 112, 211,
                                   kBrNoTarget, kBrBadSource, kBrAtLimit, true};
    TwoSlotRequest(p, packet, n, kForm);
}

// --- the database's answers ---

namespace {

// Free is a refusal the form lists, Unknown a code it does not; both release the stored changes.
enum class AnswerKind { Success, Failure, Destruction, Free, Unknown };

struct AnswerForm {
    const char* name;
    uint32_t ack;
    std::vector<uint16_t> success, failure, destruction, freed;
};

bool In(const std::vector<uint16_t>& set, uint16_t code) {
    for (uint16_t c : set)
        if (c == code) return true;
    return false;
}

// The lists are searched in this order and the first match wins; no code appears in two lists of
// one form.
AnswerKind KindOf(const AnswerForm& f, uint16_t code) {
    if (In(f.success, code)) return AnswerKind::Success;
    if (In(f.failure, code)) return AnswerKind::Failure;
    if (In(f.destruction, code)) return AnswerKind::Destruction;
    if (In(f.freed, code)) return AnswerKind::Free;
    return AnswerKind::Unknown;
}

// 1/82: the character, his map and place, and the last upgrade's record.
void SendUpgradeLog(Player& p) {
    PacketBuilder<64> out;
    PacketBuild b(out, 1, 82);
    b.u32(player::ObjectOps::Of(p).sp_GetCharNo(p));
    // Stays all zeros when the player has no map, so the coordinates keep their place in the
    // packet.
    char map[12] = {};
    if (const FieldMapBase* m = p.so_GetFieldMap()) std::memcpy(map, m->fm_Name.fn_Bytes, 12);
    b.bytes(map, 12);
    b.u32(uint32_t(p.so_GetLocationX())).u32(uint32_t(p.so_GetLocationY()));
    // Copied as raw memory, so the record's field order and size are part of the packet: changing
    // the struct changes the log format.
    b.bytes(&so_LastUpgradeRecord(p), int32_t(sizeof(LastUpgradeRecord)));
    if (b.pb_Finish()) GameLogLinks().sls_SendPacket(out);
}

void UpgradeAnswer(const NETCOMMAND* packet, int n, const AnswerForm& f) {
    FUNCTION_TRACE(f.name);
    const UpgradeDBAck* in = PacketLayout<UpgradeDBAck>(f.name, packet, n);
    if (in == nullptr) return;
    const uint16_t lockIndex = in->lockIndex, code = in->code;
    Player* p = ItemDB::AnswerPlayer(in->handle, in->charNo);
    // With the player gone, the answer is dropped: no log, no apply and no reply.
    if (p == nullptr) return;
    const AnswerKind kind = KindOf(f, code);
    // Taken by value so that titles and announcement see this upgrade even if a call below changes
    // the player's record.
    const LastUpgradeRecord last = so_LastUpgradeRecord(*p);
    if (kind == AnswerKind::Success || kind == AnswerKind::Failure || kind == AnswerKind::Destruction) {
        SendUpgradeLog(*p);
        // Failure and destruction are applied as well, because the stored changes include the
        // spent materials and, for 12/23, the fee.
        ItemDB::Apply(*p, lockIndex, f.name);
        if (kind == AnswerKind::Success) {
            pets::sp_PetSystem_AddFactor(*p, 2);
            WithTitles(*p, [&](CCharacterTitleZone& t) { t.CountUpgradeSuccess(last.regNo, last.after); });
            gAnnounceSystem.AnnounceUpgrade(*p, last.itemID, last.after);
        } else if (kind == AnswerKind::Failure) {
            pets::sp_PetSystem_AddFactor(*p, 3);
            WithTitles(*p, [&](CCharacterTitleZone& t) { t.CountUpgradeFail(last.regNo, last.after); });
        } else {
            pets::sp_PetSystem_AddFactor(*p, 4);
            // No level is passed here, since a destroyed item's record holds 255 in that place.
            WithTitles(*p, [&](CCharacterTitleZone& t) { t.CountUpgradeBreak(last.regNo); });
        }
        script::ObjectOps::Of(*p).CQuestZone_QuestPlayer_ScenarioDone_Server(*p, 5);
    } else {
        // A code outside both sets frees too: nothing is applied on a guess.
        ItemDB::Free(*p, lockIndex);
    }
    // The database's code goes to the client unchanged, once the locks are settled. The menu
    // opened by the request is closed for every kind of answer, refusals included.
    UpAnswer(*p, f.ack, code);
    OpenMenu(*p, false);
}

} // namespace

void gds_NC_ITEMDB_UPGRADE_ACK(const NETCOMMAND* packet, int n) {
    // Among the freeing codes, 2248 to 2251 are the numbers the request itself uses for target,
    // source, limit and money, so the client sees one meaning from either side.
    static const AnswerForm kForm{"GameDBSession::gds_NC_ITEMDB_UPGRADE_ACK", 24, {2243, 2244}, {2245, 2246}, {2247},
                                  {2242, 2248, 2249, 2250, 2251, 2252}};
    UpgradeAnswer(packet, n, kForm);
}

void gds_NC_ITEMDB_NEW_UPGRADE_ACK(const NETCOMMAND* packet, int n) {
    // The destruction list is empty, in step with TwoSlotRequest, which refuses a destroying
    // result on this path.
    static const AnswerForm kForm{"GameDBSession::gds_NC_ITEMDB_NEW_UPGRADE_ACK", 110, {14339}, {14340, 14341}, {},
                                  {14338, 14342, 14343, 14344, 14345}};
    UpgradeAnswer(packet, n, kForm);
}

void gds_NC_ITEMDB_BRACELET_UPGRADE_ACK(const NETCOMMAND* packet, int n) {
    // Unlike the 12/110 form this one lists a destruction code, because the bracelet request
    // accepts every result up to kUpgradeBreak.
    static const AnswerForm kForm{"GameDBSession::gds_NC_ITEMDB_BRACELET_UPGRADE_ACK", 112, {15367, 15368},
                                  {15369, 15370}, {15371}, {15361, 15362, 15364, 15365, 15366}};
    UpgradeAnswer(packet, n, kForm);
}

} // namespace item_upgrade
