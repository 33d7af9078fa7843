/*
 * Merges two mounts from the player's mount inventory at the player's request. The handler tests
 * the player's state, the two slots and the two items in turn and refuses with a 12/82 code at the
 * first test that fails. It then reads the grades and the counter, and Decide picks a higher
 * grade, a higher counter or a rare mount. The matching database request is built and sent, the
 * touched cells are entered in the lock list, and the waiting flag is raised last. No bag cell is
 * written here; the new records are handed to the lock list.
 */
#include "itemfeature/MoverUpgrade.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemAttribute.h"
#include "item/ItemBox.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemRecord.h"
#include "item/ItemTableRows.h"
#include "itemfeature/ItemFeatureService.h"
#include "itemfeature/ItemUse.h"
#include "mob/HorseTable.h"
#include "mob/MobPlayerState.h"
#include "mob/MoverDataBox.h"
#include "mob/MoverUpgradeDataBox.h"
#include "player/PlayerService.h"
#include "script/ScriptService.h"
#include "server/LinkHandshake.h"
#include "server/PacketReader.h"
#include "server/ZoneServer.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace mover_upgrade {

namespace {

constexpr uint8_t kMuInventory = 9;
constexpr uint16_t kMuModes = 6;  // modes 1, 2
// Bits 2 and 3 of the menu word, 4 + 8 = 12; either one being set blocks a merge.
constexpr uint16_t kMuBusyMenus = 1u << 2 | 1u << 3;
constexpr uint32_t kMountClass = 23;
constexpr uint32_t kRareCreation = 8;
constexpr const char* kLifeDust = "LifeDust";

#pragma pack(push, 1)
// Packed because it is laid over the received bytes: the command at 0, the main slot at 2 and the
// second slot at 3, four bytes in all. Both slots count within box kMuInventory.
struct MuSlots {  // 12/81
    uint16_t command;
    uint8_t main, second;
};
#pragma pack(pop)
ZONE_PACKET_LAYOUT(MuSlots, 4);

ItemBag& MuInventory(Player& p) { return *PlayerItems::OfPlayer(p).inventory.ci_Box(kMuInventory); }
// A cell word holds the box number above bit 10 and the slot below it: slot 5 of box 9 is 9 * 1024
// + 5 = 9221. A slot must stay under 1024 or it would spill into the box number.
uint16_t MuWord(int slot) { return uint16_t(kMuInventory << 10 | slot); }

// 12/82: 110 bytes, the code then zeros; refusals only.
void MuRefuse(Player& p, uint16_t code) {
    PacketBuilder<128> out;
    PacketBuild b(out, 12, 82);
    b.u16(code);
    // Two command bytes, two code bytes and these 106 zeros make up the 110.
    static const uint8_t zeros[106] = {};
    b.bytes(zeros, sizeof zeros);
    LinkHandlers::AppendReply(p, out, b.pb_Length(), "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_MOVER_UPGRADE_REQ");
}

bool MuLocked(Player& p, int slot) {
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    // A player without a lock list counts as locked, so the caller refuses instead of working on
    // cells it cannot lock.
    return locks == nullptr || locks->icl_IsLocked(kMuInventory, uint16_t(slot));
}


void MuItem(PacketBuild& b, const ItemRecord& r) {
    b.u32(r.ir_RegWord(0)).u32(r.ir_RegWord(1)).u16(r.ir_ItemID);
}

} // namespace

// Works on its arguments alone and makes no draw itself; the caller rolls first and passes the
// result in. With M = 5, G = 3 and S = 0 give grade 4, while G = 5 and R = 7 without a rare item
// give counter 8.
MergeOutcome Decide(uint8_t G, uint16_t R, uint8_t S, int32_t M, bool rareCheck, uint16_t rareID) {
    MergeOutcome o;
    o.grade = G;
    o.counter = R;
    const bool top = int32_t(G) >= M;
    // A passed rare check with no item (0xFFFF) falls through to the counter, so the second mount
    // still counts for something.
    if (top && rareCheck && rareID != 0xFFFF) {
        o.rare = true;
        o.rareID = rareID;
        return o;
    }
    if (top) {
        // The counter stops at its top rather than wrap to 0.
        if (R < 0xFFFF) o.counter = uint16_t(R + 1);
        return o;
    }
    // The sum is taken in 32 bits and capped before it is narrowed to a byte: G = 3, S = 2 and M =
    // 5 give 6, stored as 5. The extra 1 means that a second mount of grade 0 still raises the
    // main one.
    const int32_t grade = int32_t(G) + S + 1;
    o.graded = true;
    o.grade = uint8_t(grade < M ? grade : M);
    return o;
}

bool IsUpgradableMount(uint16_t itemID) {
    const char* name = g_ItemDataBox.idb_GetIndexName(itemID);
    if (name == nullptr) return false;
    // The mover table is asked first and its answer is final: an entry that fails the feed or term
    // test is not looked up again among the rides.
    if (const mover::Entry* e = g_MoverDataBox.mvdb_GetMoverMain(name)) {
        return e->main != nullptr && e->hunger != nullptr && std::strcmp(e->hunger->food.s, kLifeDust) == 0 &&
               e->main->term == 0;
    }
    // The ride table has no lookup by item, so it is walked until a null entry marks its end. The
    // first row with this item decides.
    for (int i = 0;; ++i) {
        const horse::Entry* e = horse::g_RideTable.rpdb_GetRide(i);
        if (e == nullptr) return false;
        if (e->itemId != itemID) continue;
        return e->row != nullptr && e->row->upgradeValue == 0 && std::strcmp(e->row->foodName, kLifeDust) == 0;
    }
}

bool sp_IsMoverUpgradeWaiting(Player& p) { return item_use::StateOf(p).moverUpgradeWaiting; }

void sp_NC_ITEM_MOVER_UPGRADE_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_MOVER_UPGRADE_REQ";
    FUNCTION_TRACE(name);
    const MuSlots* in = PacketLayout<MuSlots>(name, packet, n);
    if (in == nullptr) return;
    // The mode number picks a bit of kMuModes: mode 2 gives 6 >> 2 = 1 and passes, mode 3 gives 0
    // and is refused. The mask keeps the shift under 16. A merge still waiting for its answer is
    // refused here as well.
    if (((kMuModes >> (p.so_GetMode() & 15)) & 1u) == 0 || sp_IsMoverUpgradeWaiting(p))
        return MuRefuse(p, kMergeRefused);
    // One mount cannot be both the target and the one that is spent.
    if (in->main == in->second) return MuRefuse(p, kMergeSameSlot);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (locks == nullptr || locks->icl_GlobalLock() != 0) return MuRefuse(p, kMergeRefused);
    ItemBag& box = MuInventory(p);
    // The capacity test comes before the lock test and before ib_Cell, because the slot is a raw
    // byte from the packet.
    if (in->main >= box.ib_Capacity()) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_MOVER_UPGRADE_REQ : wrong main slot",
                               int(in->main));
        return MuRefuse(p, kMergeRefused);
    }
    if (MuLocked(p, in->main)) return MuRefuse(p, kMergeRefused);
    if (in->second >= box.ib_Capacity()) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_MOVER_UPGRADE_REQ : wrong sub slot",
                               int(in->second));
        return MuRefuse(p, kMergeRefused);
    }
    if (MuLocked(p, in->second)) return MuRefuse(p, kMergeRefused);
    MobPlayerState* m = MobPlayerState::Of(p);
    if ((m != nullptr && (m->menus.dmc_Bits() & kMuBusyMenus) != 0) || script::ObjectOps::Of(p).CQuest_RewardPending(p))
        return MuRefuse(p, kMergeRefused);

    // The first unlocked empty cell, for a rare mount.
    ItemBoxIterEmpty empty(box, &PlayerItems::OfPlayer(p).owner);
    UnlockedItemIterator walk(empty, locks, kMuInventory);
    // The free cell is demanded for every merge, even one that will just raise the grade, because
    // the rare draw has not been made yet. The request is then never left holding a rare mount
    // with no cell to put it in.
    if (!walk.uii_Home()) return MuRefuse(p, kMergeNoFreeCell);
    const int freeSlot = walk.uii_Position();

    const ItemInventoryCell& main = box.ib_Cell(in->main);
    const ItemInventoryCell& second = box.ib_Cell(in->second);
    if (main.iic_Item.ir_IsEmpty()) return MuRefuse(p, kMergeBadItems);
    // A mount from the rare list cannot be the main one. The second mount is not tested for this,
    // so a rare one may be spent.
    if (g_MoverUpgradeDataBox.mudb_IsEachRateItem(main.iic_Item.ir_ItemID)) return MuRefuse(p, kMergeRareMain);
    // Both cells pass the same tests. An empty second cell is caught here through the null entry,
    // since only the main one was tested for emptiness above. Past this loop both iic_Kind
    // pointers may be used freely.
    for (const ItemInventoryCell* c : {&main, &second}) {
        const ItemDataBox::ItemEntry* e = c->iic_Item.ir_IsEmpty() ? nullptr : g_ItemDataBox[c->iic_Item.ir_ItemID];
        if (e == nullptr || e->info == nullptr || e->server == nullptr || c->iic_Kind == nullptr) {
            g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_MOVER_UPGRADE_REQ : Try to use invalid item",
                                   int(c == &main ? in->main : in->second));
            return MuRefuse(p, kMergeBadItems);
        }
        if (ItemRow::ir_Class(c->iic_Item.ir_ItemID) != int32_t(kMountClass) ||
            !IsUpgradableMount(c->iic_Item.ir_ItemID))
            return MuRefuse(p, kMergeBadItems);
    }

    // The mount kind keeps the grade in its ride byte and the rare counter
    // in its ride word.
    const ItemAttributeClass& kind = *main.iic_Kind;
    const uint8_t G = kind.iac_GetRideByte(&main.iic_Item);
    const uint16_t R = kind.iac_GetRideWord(&main.iic_Item);
    const uint8_t S = second.iic_Kind->iac_GetRideByte(&second.iic_Item);
    const int32_t M = g_MoverUpgradeDataBox.mudb_GetMaxGrade();
    bool check = false;
    uint16_t rareID = 0xFFFF;
    // The rare check is rolled only at the top grade, from the main mount's counter and the second
    // mount's grade. Below the top, check stays false and Decide raises the grade.
    if (int32_t(G) >= M && g_MoverUpgradeDataBox.mudb_RareCheck(R, S)) {
        check = true;
        rareID = g_MoverUpgradeDataBox.mudb_RandomItem();
        const ItemDataBox::ItemEntry* e = rareID == 0xFFFF ? nullptr : g_ItemDataBox[rareID];
        if (e == nullptr || e->info == nullptr) {
            // No rare mount to give: the merge counts instead.
            g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_MOVER_UPGRADE_REQ : No rare mover",
                                   int(rareID));
            rareID = 0xFFFF;
        }
    }
    const MergeOutcome o = Decide(G, R, S, M, check, rareID);
    const uint16_t mainWord = MuWord(in->main), secondWord = MuWord(in->second);

    if (!o.rare) {
        // The change is made on a copy, so the bag keeps the old attributes while the database
        // decides.
        ItemRecord changed = main.iic_Item;
        if (o.graded)
            kind.iac_SetRideByte(&changed, o.grade);
        else
            kind.iac_SetRideWord(&changed, o.counter);
        // The second argument matches the number of cells entered in the lock list below: two
        // here, three for a rare mount.
        ItemDB::Request req(p, 2, name, ItemDB::FailAnswer{{0, 0}, 0});
        if (!req.Ok()) return MuRefuse(p, kMergeRefused);
        PacketBuild b(req.Packet(), 13, 172);
        b.u16(req.LockIndex()).u32(player::ObjectOps::Of(p).sp_GetCharNo(p)).u16(uint16_t(p.so_GetHandle()));
        b.u8(o.graded ? 1 : 0);
        MuItem(b, second.iic_Item);
        b.bytes(second.iic_Item.ir_Attr, ItemRecord::kAttributeBytes);
        MuItem(b, main.iic_Item);
        b.u16(mainWord);
        b.bytes(changed.ir_Attr, ItemRecord::kAttributeBytes);
        if (!req.Send(b.pb_Length())) return MuRefuse(p, kMergeRefused);
        // The lock entries are made after Send has succeeded, so a request that did not leave
        // enters no cell. The main cell gets the changed record and the second one is emptied.
        req.Locks().icl_StoreItem(req.LockIndex(), mainWord, changed, mainWord, mainWord);
        req.Locks().icl_ClearItem(req.LockIndex(), secondWord, secondWord, secondWord);
        req.Done();
    } else {
        ItemRecord rare;
        rare.ir_Clear();
        const ServerInfo::MyServerInfo& own = TheZoneServer().zs_MyServerInfo();
        MakeItemRegNo(rare, o.rareID, kRareCreation, uint32_t(own.zone), uint32_t(own.world));
        const ItemAttributeClass& rareKind = ItemAttributeClassContainer::Get()[o.rareID];
        rareKind.iac_ApplyOption(o.rareID, rare, "-o");
        // The rare mount takes over the main mount's grade. The options are applied first, so that
        // they cannot overwrite it.
        rareKind.iac_SetRideByte(&rare, G);
        const uint16_t freeWord = MuWord(freeSlot);
        ItemDB::Request req(p, 3, name, ItemDB::FailAnswer{{0, 0}, 0});
        if (!req.Ok()) return MuRefuse(p, kMergeRefused);
        PacketBuild b(req.Packet(), 13, 174);
        b.u16(req.LockIndex()).u32(player::ObjectOps::Of(p).sp_GetCharNo(p)).u16(uint16_t(p.so_GetHandle()));
        MuItem(b, main.iic_Item);
        b.bytes(main.iic_Item.ir_Attr, ItemRecord::kAttributeBytes);
        MuItem(b, second.iic_Item);
        b.bytes(second.iic_Item.ir_Attr, ItemRecord::kAttributeBytes);
        MuItem(b, rare);
        b.u16(freeWord);
        b.bytes(rare.ir_Attr, ItemRecord::kAttributeBytes);
        if (!req.Send(b.pb_Length())) return MuRefuse(p, kMergeRefused);
        // The rare mount goes to the free cell found earlier, not to the main mount's cell; both
        // merged mounts are cleared under the same lock index.
        req.Locks().icl_StoreItem(req.LockIndex(), freeWord, rare, freeWord, freeWord);
        req.Locks().icl_ClearItem(req.LockIndex(), mainWord, mainWord, mainWord);
        req.Locks().icl_ClearItem(req.LockIndex(), secondWord, secondWord, secondWord);
        req.Done();
    }
    // Reached only after a request has been sent, on either branch. A refusal returns earlier and
    // so does not leave the player waiting.
    itemfeature::ObjectOps::Of(p).sp_SetMoverUpgradeWaiting(p, 1);
}

} // namespace mover_upgrade
