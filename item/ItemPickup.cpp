#include "item/ItemPickup.h"

#include <cstring>
#include <deque>
#include <unordered_map>
#include <vector>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "foundation/KQItemDataBox.h"
#include "foundation/ServerTick.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemTableRows.h"
#include "item/LootDice.h"
#include "mob/MobPlayerState.h"
#include "player/PlayerService.h"
#include "server/LinkHandshake.h"
#include "server/PacketReader.h"
#include "server/ProtocolPacket.h"
#include "social/SocialService.h"
#include "world/AreaScanStep.h"
#include "world/AxialListPacketBroadcast.h"
#include "world/FieldContainer.h"
#include "world/FieldMap.h"
#include "world/FieldMapBase.h"
#include "world/OrvelDropItem.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"
#include "world/ScriptInterrupts.h"
#include "world/ZoneFields.h"

namespace ItemPickup {

namespace {

using Loc = ItemCellLocation;
using OrvelObjectClass::OrvelDropItem;
using OrvelObjectClass::OrvelObject;
constexpr ProtocolCommand kResult{12, 10}, kPickedUp{12, 20}, kGivenTo{12, 27};
constexpr uint32_t kPickModes = 0x46;  // normal, fight, riding
constexpr uint16_t kInteractionMenus = 1u << 2 | 1u << 3;
constexpr uint16_t kNoGroup = 0xFFFF, kNone = 0xFFFF;
constexpr uint32_t kShareReachSquare = 1000000;  // party members within 1,000 units
constexpr uint32_t kRaidReach = 1000;
constexpr int kMostRaidMembers = 20;
constexpr int32_t kQuestItemType = 3;
// Where the item follows in 13/28 and the stack in 13/31, counted from offset 2.
constexpr uint16_t kItemOffset = 44, kStackOffset = 32;

enum class Kind : uint8_t { All, Merge, Money };

// A pick waiting for its answer: the lock index and the ground item it holds.
struct Pending {
    uint32_t charNo = 0;
    uint16_t lockIndex = 0;
    uint16_t item = kNone;
    uint64_t regNo = 0;
    Kind kind = Kind::All;
    uint32_t amount = 0;  // money: this share
};
struct PlayerPicks {
    uint32_t charNo = 0;
    std::deque<Pending> waiting;  // oldest first: the answers name no index
    uint16_t lastItem = 0xFFFF;
    uint32_t lastLot = 0;
    uint32_t lastPickTime = 0;
};
std::unordered_map<uint16_t, PlayerPicks>& Players() {
    static std::unordered_map<uint16_t, PlayerPicks> players;
    return players;
}
// The holds on ground items: the takers' {handle, charNo, lock index}.
struct Hold {
    uint16_t player;
    uint32_t charNo;
    uint16_t lockIndex;
    uint32_t serial;  // the player object's, to tell a new login
    Kind kind;
    uint64_t regNo;  // what his inventory holds once the pick is in: the item, or the stack
    uint16_t loc;
    uint32_t lot;    // a merge: the stack's lot after it
};
std::unordered_map<uint16_t, std::vector<Hold>>& Holds() {
    static std::unordered_map<uint16_t, std::vector<Hold>> holds;
    return holds;
}

uint32_t CharNoOf(const OrvelObject& p) { return player::ObjectOps::Of(p).sp_GetCharNo(p); }

// A money split among the near members of a party or raid: who shares it
// and who could not take a share. A share the database refuses goes to the
// next member who can take it; with nobody left it stays on the ground.
struct Split {
    struct Member {
        uint16_t handle;
        uint32_t charNo;
        bool refused;
    };
    uint64_t regNo = 0;
    std::vector<Member> members;
    uint32_t unshared = 0;  // refused shares nobody could take yet
};
std::unordered_map<uint16_t, Split>& Splits() {
    static std::unordered_map<uint16_t, Split> splits;
    return splits;
}

PlayerPicks& PicksOf(Player& p) {
    PlayerPicks& picks = Players()[uint16_t(p.so_GetHandle())];
    const uint32_t charNo = CharNoOf(p);
    if (picks.charNo != charNo) picks = PlayerPicks{charNo, {}};
    return picks;
}

// Whether a pick of the player still waits; requests let go on a cut link
// no longer do.
bool PickPending(Player& p) {
    PlayerPicks& picks = PicksOf(p);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    for (auto w = picks.waiting.begin(); w != picks.waiting.end();)
        w = locks == nullptr || !locks->icl_IndexInUse(w->lockIndex) ? picks.waiting.erase(w) : w + 1;
    return !picks.waiting.empty();
}

// A hold counts while its player is here as the same character and his
// request still waits. A request let go on a cut link (or left behind at a
// logout) is in doubt: the database may have the item or not. Its hold stays
// until the character is seen again after a new login, whose inventory, read
// from the database, tells: the item (or the merged stack) is there and the
// ground item goes, or it is not and the ground item is free again. Money
// in doubt stays held until the item's life ends.
enum class HoldState { Live, Doubt, Taken, Free };

HoldState Judge(const Hold& h) {
    OrvelObject* o = g_OrvelObjectManager.som_GetObject(h.player);
    if (o != nullptr && o->so_ObjectType() == ObjectKind::Player && CharNoOf(*o) == h.charNo &&
        o->so_GetSerial() == h.serial) {
        InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(*o);
        return locks != nullptr && locks->icl_IndexInUse(h.lockIndex) ? HoldState::Live : HoldState::Doubt;
    }
    Player* again = g_OrvelObjectManager.som_FindPlayer(h.charNo);
    if (again == nullptr || again->so_GetSerial() == h.serial || again->so_GetFieldMap() == nullptr ||
        h.kind == Kind::Money)
        return HoldState::Doubt;
    PlayerItems& items = PlayerItems::OfPlayer(*again);
    const ItemInventory& inv = items.inventory.inventory;
    if (h.kind == Kind::Merge) {
        const uint16_t slot = uint16_t(Loc::icl_Slot(h.loc));
        if (slot >= inv.ib_Capacity()) return HoldState::Free;
        const ItemInventoryCell& cell = inv.ib_Cell(slot);
        return cell.iic_Item.ir_RegNo == h.regNo && cell.iic_Kind != nullptr &&
                       cell.iic_Kind->iac_GetLot(cell.iic_Item) == h.lot
                   ? HoldState::Taken
                   : HoldState::Free;
    }
    for (int s = 0; s < inv.ib_Capacity(); ++s)
        if (!inv.ib_Cell(s).iic_Item.ir_IsEmpty() && inv.ib_Cell(s).iic_Item.ir_RegNo == h.regNo)
            return HoldState::Taken;
    return HoldState::Free;
}

// Settles the holds of a ground item; explicit names the one answered.
// True while one still holds it.
bool SettleHolds(uint16_t item, uint16_t player, uint16_t lockIndex) {
    auto it = Holds().find(item);
    if (it == Holds().end()) return false;
    std::vector<Hold>& v = it->second;
    bool taken = false;
    for (auto h = v.begin(); h != v.end();) {
        const HoldState state = h->player == player && h->lockIndex == lockIndex ? HoldState::Free : Judge(*h);
        if (state == HoldState::Taken) taken = true;
        h = state == HoldState::Taken || state == HoldState::Free ? v.erase(h) : h + 1;
    }
    if (taken) {
        OrvelObject* o = g_OrvelObjectManager.som_GetObject(item);
        if (o != nullptr && o->so_ObjectType() == ObjectKind::DropItem) static_cast<OrvelDropItem*>(o)->so_itempicked();
    }
    if (!v.empty()) return true;
    Holds().erase(it);
    Splits().erase(item);
    return false;
}

void Release(uint16_t item, uint16_t player, uint16_t lockIndex) { SettleHolds(item, player, lockIndex); }

void SendResult(Player& p, uint16_t code, uint16_t handle) {
    PlayerPicks& picks = PicksOf(p);
    PacketBuilder<16> out;
    PacketBuild b(out, kResult.department, kResult.command);
    b.u16(code == kTaken ? picks.lastItem : uint16_t(0xFFFF)).u32(code == kTaken ? picks.lastLot : 0).u16(code);
    b.u16(handle);
    LinkHandlers::AppendReply(p, out, b.pb_Length(), "OrvelObjectClass::OrvelPlayer::so_ply_itempickresult");
}

void BroadcastPickUp(Player& p) {
    PlayerPicks& picks = PicksOf(p);
    PacketBuilder<32> out;
    PacketBuild b(out, kPickedUp.department, kPickedUp.command);
    const Name5& name = player::ObjectOps::Of(p).sp_GetCharName(p);
    b.bytes(&name, 20).u16(picks.lastItem).u32(picks.lastLot);
    AxialListPacketBroadcast4ItemPickUp broadcast(out, b.pb_Length());
    if (broadcast.alpb_Length() == 0) return;
    AreaScan::RangeOfKinds(p, *p.so_GetLocation(), 0, AreaScan::KindBit(ObjectKind::Player), &broadcast, true);
}

uint16_t MoneyItemID() { return g_ItemDataBox.idb_GetSpecialID()[0]; }
bool IsMoney(const ItemRecord& r) { return r.ir_ItemID != ItemRecord::kNoItem && r.ir_ItemID == MoneyItemID(); }
uint32_t MoneyAmount(const ItemRecord& r) {
    uint32_t v = 0;
    std::memcpy(&v, r.ir_Attr, 4);
    return v;
}
const ItemRecord& RecordOf(OrvelDropItem& item) {
    return *reinterpret_cast<const ItemRecord*>(&item.sdi_Record());
}

OrvelDropItem* GroundOf(uint16_t handle, uint64_t regNo) {
    OrvelObject* o = g_OrvelObjectManager.som_GetObject(handle);
    if (o == nullptr || o->so_ObjectType() != ObjectKind::DropItem) return nullptr;
    auto* ground = static_cast<OrvelDropItem*>(o);
    const ItemRecord& r = RecordOf(*ground);
    return r.ir_ItemID != ItemRecord::kNoItem && r.ir_RegNo == regNo ? ground : nullptr;
}

Player* PresentAs(uint16_t handle, uint32_t charNo) {
    OrvelObject* o = g_OrvelObjectManager.som_GetObject(handle);
    if (o == nullptr || o->so_ObjectType() != ObjectKind::Player || CharNoOf(*o) != charNo) return nullptr;
    return static_cast<Player*>(o);
}

// A member whose list is busy or who waits for a pick takes nothing now:
// a cell or money a pending request will write is not his to give.
bool Busy(Player& m) {
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(m);
    return locks == nullptr || locks->icl_IsBusy() || PickPending(m);
}

// What a pick holds: the ground item, and what the inventory will show
// once the database has it (the item's or the stack's number, its cell and
// a merge's lot).
struct Into {
    uint64_t regNo = 0;
    uint16_t loc = 0;
    uint32_t lot = 0;
};

void Remember(Player& p, uint16_t lockIndex, uint16_t item, uint64_t regNo, Kind kind, uint32_t amount = 0,
              Into into = {}) {
    PicksOf(p).waiting.push_back({CharNoOf(p), lockIndex, item, regNo, kind, amount});
    if (item != kNone)
        Holds()[item].push_back({uint16_t(p.so_GetHandle()), CharNoOf(p), lockIndex, p.so_GetSerial(), kind,
                                 into.regNo, into.loc, into.lot});
}

// sp_GetItemInvenLot: the units of an item over the usable inventory.
uint64_t InventoryLot(Player& p, uint16_t itemID) {
    PlayerItems& items = PlayerItems::OfPlayer(p);
    const ItemInventory& inv = items.inventory.inventory;
    const int end = std::min(inv.ib_UsableSize(&items.owner), inv.ib_Capacity());
    uint64_t n = 0;
    for (int s = 0; s < end; ++s) {
        const ItemInventoryCell& cell = inv.ib_Cell(s);
        if (cell.iic_Item.ir_ItemID != itemID || cell.iic_Kind == nullptr) continue;
        n += cell.iic_Kind->iac_IsLotItem() ? cell.iic_Kind->iac_GetLot(cell.iic_Item) : 1;
    }
    return n;
}

// 13/28: the record into the first unlocked empty cell.
bool PickAll(Player& p, OrvelDropItem& ground, uint16_t itemHandle, const ItemRecord& record) {
    const char* name = "ItemInventory::ii_PickAll";
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    PlayerItems& items = PlayerItems::OfPlayer(p);
    const ItemInventory& inv = items.inventory.inventory;
    const int end = std::min(inv.ib_UsableSize(&items.owner), inv.ib_Capacity());
    int slot = -1;
    for (int s = 0; s < end && slot < 0; ++s)
        if (inv.ib_Cell(s).iic_Item.ir_IsEmpty() && !locks->icl_IsLocked(ItemBoxType::Inventory, uint16_t(s)))
            slot = s;
    if (slot < 0) return SendResult(p, kNoCell, kNone), false;
    ItemDB::Request r(p, 1, name, {kResult, kNotNow});
    if (!r.Ok()) return false;
    const uint16_t loc = Loc::icl_Make(ItemBoxType::Inventory, uint16_t(slot));
    const uint32_t charNo = CharNoOf(p);
    char map[12] = {};
    if (p.so_GetFieldMap() != nullptr) std::memcpy(map, &p.so_GetFieldMap()->fm_Name, sizeof map);
    PacketBuild b(r.Packet(), 13, 28);
    b.u16(uint16_t(p.so_GetHandle())).u32(charNo).u32(charNo).bytes(map, 12);
    b.u32(uint32_t(p.so_GetLocationX())).u32(uint32_t(p.so_GetLocationY())).u16(loc);
    b.bytes(&record.ir_RegNo, 8).u16(record.ir_ItemID).u16(kItemOffset);
    const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[record.ir_ItemID];
    uint8_t* w = reinterpret_cast<uint8_t*>(r.Packet().pp_Data()) + b.pb_Length();
    const uint8_t* tail = kind.iac_WriteAttribute(record, w);
    if (!r.Send(b.pb_Length() + int(tail - w))) return false;
    r.Locks().icl_StoreItem(r.LockIndex(), loc, record, loc, loc);
    Remember(p, r.LockIndex(), itemHandle, record.ir_RegNo, Kind::All, 0, {record.ir_RegNo, loc, 0});
    r.Done();
    (void)ground;
    return true;
}

// 13/31: the stack of the cell takes the record's units.
bool PickMerge(Player& p, OrvelDropItem& ground, uint16_t itemHandle, const ItemRecord& record, uint16_t slot,
               uint32_t newLot) {
    const char* name = "ItemInventory::ii_PickMerge";
    PlayerItems& items = PlayerItems::OfPlayer(p);
    const ItemInventoryCell& cell = items.inventory.inventory.ib_Cell(slot);
    ItemRecord merged = cell.iic_Item;
    const uint32_t before = cell.iic_Kind->iac_GetLot(merged);
    if (!cell.iic_Kind->iac_SetLot(merged, newLot)) return SendResult(p, kGone, kNone), false;
    ItemDB::Request r(p, 1, name, {kResult, kNotNow});
    if (!r.Ok()) return false;
    const uint16_t loc = Loc::icl_Make(ItemBoxType::Inventory, slot);
    PacketBuild b(r.Packet(), 13, 31);
    b.u16(uint16_t(p.so_GetHandle())).u32(CharNoOf(p)).u16(record.ir_ItemID).bytes(&record.ir_RegNo, 8).u32(before);
    b.bytes(&merged.ir_RegNo, 8).u16(kStackOffset).u16(loc);
    uint8_t* w = reinterpret_cast<uint8_t*>(r.Packet().pp_Data()) + b.pb_Length();
    const uint8_t* tail = cell.iic_Kind->iac_WriteAttribute(merged, w);
    if (!r.Send(b.pb_Length() + int(tail - w))) return false;
    r.Locks().icl_StoreItem(r.LockIndex(), loc, merged, loc, loc);
    Remember(p, r.LockIndex(), itemHandle, record.ir_RegNo, Kind::Merge, 0, {merged.ir_RegNo, loc, newLot});
    r.Done();
    (void)ground;
    return true;
}

// The near members of the picker's party (himself included), in member order.
int PartyMembers(Player& p, uint16_t party, OrvelObject** out) {
    party::PartyRecord& record = SocialService::Get().pm_GetParty(party);
    if (party >= 4000) {
        g_Assert.ac_AssertFail("OrvelPlayer::sp_partyitemdistribute : Too large party handle", party);
        return 0;
    }
    if (record.memberCount < 2 || record.memberCount > party::kMaxMembers) {
        g_Assert.ac_AssertFail("OrvelPlayer::sp_partyitemdistribute : Invalid party member number",
                               record.memberCount);
        return 0;
    }
    int n = 0;
    for (int k = 0; k < record.memberCount; ++k) {
        OrvelObject* m = SocialService::Get().pm_FindMember(party, k);
        if (m == nullptr || m->so_ObjectType() != ObjectKind::Player) continue;
        if (m != &p && !m->so_IsSameDimension(&p)) continue;
        const int64_t dx = int64_t(m->so_GetLocationX()) - p.so_GetLocationX();
        const int64_t dy = int64_t(m->so_GetLocationY()) - p.so_GetLocationY();
        if (m == &p || uint64_t(dx * dx + dy * dy) < kShareReachSquare) out[n++] = m;
    }
    return n;
}

// A share nobody has taken goes to the first member of the split who may
// take it; false when none can (the money stays on the ground).
bool GiveShare(uint16_t itemHandle, uint32_t amount) {
    auto it = Splits().find(itemHandle);
    if (it == Splits().end() || GroundOf(itemHandle, it->second.regNo) == nullptr) return false;
    for (Split::Member& m : it->second.members) {
        if (m.refused) continue;
        Player* p = PresentAs(m.handle, m.charNo);
        if (p == nullptr) {
            m.refused = true;
            continue;
        }
        if (Busy(*p)) continue;
        if (so_ply_PickupMoney(*p, amount, itemHandle)) return true;
        m.refused = true;
    }
    return false;
}

// The refused shares go again once somebody can take them.
void Reshare(uint16_t itemHandle) {
    auto it = Splits().find(itemHandle);
    if (it == Splits().end() || it->second.unshared == 0) return;
    const uint32_t amount = it->second.unshared;
    it->second.unshared = 0;
    if (!GiveShare(itemHandle, amount)) {
        it = Splits().find(itemHandle);
        if (it != Splits().end()) it->second.unshared += amount;
    }
}

// Money among the members, or the item to the member whose turn it is.
void Distribute(Player& p, OrvelDropItem& ground, uint16_t itemHandle, OrvelObject** members, int n) {
    const ItemRecord& record = RecordOf(ground);
    if (n <= 0) return;
    if (IsMoney(record)) {
        const uint32_t amount = MoneyAmount(record);
        Split& split = Splits()[itemHandle];
        split = Split{record.ir_RegNo, {}};
        for (int k = 0; k < n; ++k) split.members.push_back({uint16_t(members[k]->so_GetHandle()), CharNoOf(*members[k]), false});
        for (int k = 0; k < n; ++k) {
            const uint32_t share = MoneyShare(amount, n, k);
            if (share == 0) continue;
            Player& m = *static_cast<Player*>(members[k]);
            if (!Busy(m) && so_ply_PickupMoney(m, share, itemHandle)) continue;
            split.members[size_t(k)].refused = true;
            if (!GiveShare(itemHandle, share)) Splits()[itemHandle].unshared += share;
        }
        if (!IsHeld(itemHandle)) Splits().erase(itemHandle);
        return;
    }
    Player* picker = nullptr;
    const uint32_t now = ServerTick::Now();
    for (int k = 0; k < n; ++k) {
        Player* m = static_cast<Player*>(members[k]);
        if (m != &p && Busy(*m)) continue;
        const uint32_t t = PicksOf(*m).lastPickTime;
        if (t < now && (picker == nullptr || t < PicksOf(*picker).lastPickTime)) picker = m;
    }
    if (picker == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_partyitemdistribute : Null picker", 0);
        return;
    }
    if (picker != &p) {
        PacketBuilder<8> out;
        PacketBuild b(out, kGivenTo.department, kGivenTo.command);
        b.u16(record.ir_ItemID).u16(uint16_t(picker->so_GetHandle()));
        LinkHandlers::AppendReply(p, out, b.pb_Length(), "OrvelObjectClass::OrvelPlayer::sp_partyitemdistribute");
    }
    so_ply_PickupItem(*picker, ground, itemHandle);
}

void PartyDistribute(Player& p, OrvelDropItem& ground, uint16_t itemHandle, uint16_t party) {
    OrvelObject* members[party::kMaxMembers] = {};
    Distribute(p, ground, itemHandle, members, PartyMembers(p, party, members));
}

void RaidDistribute(Player& p, OrvelDropItem& ground, uint16_t itemHandle, uint16_t raid) {
    OrvelObject* members[kMostRaidMembers] = {};
    const int n = SocialService::Get().rt_NearMembers(raid, p, kRaidReach, members, kMostRaidMembers);
    Distribute(p, ground, itemHandle, members, n);
}

// The loot dice's pick: an item one player owns (a dice's winner) goes to
// him; otherwise a dice starts unless the group rolls already. False when
// not handled (the caller answers 8195).
bool TryDicePick(Player& p, OrvelDropItem& ground, uint16_t itemHandle) {
    if (ground.sdi_Record().ItemID() == ItemRecord::kNoItem) return SendResult(p, kGone, kNone), true;
    bool outside = false;
    if (LootDice::GroupDiceRunning(p, &outside)) return SendResult(p, kGroupDiceRunning, kNone), true;
    if (outside) return false;
    if (ground.so_drpitm_IsIndividualType()) return so_ply_PickupItem(p, ground, itemHandle), true;
    if (LootDice::so_DiceItemPickInit(ground, p)) return SendResult(p, kDiceStarted, kNone), true;
    return false;
}

int32_t LootType(const party::CLooting& looting, OrvelDropItem& ground) {
    if (ground.so_drpitm_IsQuestDrop() == 1) return 0;
    return CLooting_GetItemLootingTypeConVert(looting, ItemRow::ir_Info(ground.sdi_Record().ItemID()));
}

// The answer's player and his oldest pick of that kind.
bool TakeOldest(const NETCOMMAND* packet, Player** player, Pending* out) {
    Player* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return false;
    PlayerPicks& picks = PicksOf(*p);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(*p);
    // Requests let go on a cut link no longer wait.
    while (!picks.waiting.empty() && (locks == nullptr || !locks->icl_IndexInUse(picks.waiting.front().lockIndex)))
        picks.waiting.pop_front();
    if (picks.waiting.empty()) return false;
    *out = picks.waiting.front();
    picks.waiting.pop_front();
    *player = p;
    return true;
}

void Success(const NETCOMMAND* packet, int n, const char* name) {
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 8)) return;
    Player* p = nullptr;
    Pending d;
    if (!TakeOldest(packet, &p, &d)) return;
    ItemDB::Apply(*p, d.lockIndex, name);
    // The ground item leaves once it is taken; money once every share is.
    if (OrvelDropItem* ground = GroundOf(d.item, d.regNo)) {
        if (d.kind != Kind::Money) {
            ground->so_itempicked();
        } else {
            ItemRecord& r = *reinterpret_cast<ItemRecord*>(&ground->sdi_Record());
            const uint32_t left = MoneyAmount(r) > d.amount ? MoneyAmount(r) - d.amount : 0;
            std::memcpy(r.ir_Attr, &left, 4);
            if (left == 0) ground->so_itempicked();
        }
    }
    // He is free again: a share refused to another may go to him.
    if (d.kind == Kind::Money) Reshare(d.item);
    Release(d.item, uint16_t(p->so_GetHandle()), d.lockIndex);
    if (d.kind != Kind::Money) BroadcastPickUp(*p);
    SendResult(*p, kTaken, kNone);
    // The map's scenario hears of the pick.
    if (p->so_GetFieldMap() != nullptr)
        if (FieldMap* map = ZoneFields().fc_FindFieldMap(p->so_GetFieldMap()->fm_Name)) {
            const uint16_t what[2] = {PicksOf(*p).lastItem, uint16_t(p->so_GetHandle())};
            map->fm_ScriptInterrupt(ScriptInterrupt::sim_PickUpItem, what);
        }
}

void Failure(const NETCOMMAND* packet, int n, const char* name) {
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 10)) return;
    Player* p = nullptr;
    Pending d;
    if (!TakeOldest(packet, &p, &d)) return;
    // Nothing changed: the item stays on the ground for anyone, the player stays.
    ItemDB::Free(*p, d.lockIndex);
    if (d.kind == Kind::Money) {
        // A refused share goes to the next member of its split who can take it.
        auto split = Splits().find(d.item);
        if (split != Splits().end())
            for (Split::Member& m : split->second.members)
                if (m.handle == uint16_t(p->so_GetHandle()) && m.charNo == CharNoOf(*p)) m.refused = true;
        SendResult(*p, PacketField<uint16_t>(packet, 8), kNone);
        if (split != Splits().end()) split->second.unshared += d.amount;
        Reshare(d.item);
        Release(d.item, uint16_t(p->so_GetHandle()), d.lockIndex);
        return;
    }
    Release(d.item, uint16_t(p->so_GetHandle()), d.lockIndex);
    SendResult(*p, PacketField<uint16_t>(packet, 8), kNone);
}

} // namespace

uint32_t MoneyShare(uint32_t amount, int n, int k) {
    if (n <= 0 || k < 0 || k >= n) return 0;
    return amount / uint32_t(n) + (uint32_t(k) < amount % uint32_t(n) ? 1 : 0);
}

bool IsHeld(uint16_t itemHandle) { return SettleHolds(itemHandle, kNone, 0); }

bool so_ply_PickupMoney(Player& p, uint32_t amount, uint16_t itemHandle) {
    const char* name = "OrvelObjectClass::OrvelPlayer::so_ply_PickupMoney";
    ItemDB::Request r(p, 1, name, {kResult, kNotNow});
    if (!r.Ok()) return false;
    const uint32_t charNo = CharNoOf(p);
    const uint64_t none = ~uint64_t(0);
    PacketBuild b(r.Packet(), 13, 56);
    b.u16(uint16_t(p.so_GetHandle())).u32(charNo).u32(charNo).bytes(&none, 8).u32(amount);
    if (!r.Send(b.pb_Length())) return false;
    r.Locks().icl_StoreMoney(r.LockIndex(), amount, 0, 1);
    uint64_t regNo = 0;
    if (OrvelObject* o = g_OrvelObjectManager.som_GetObject(itemHandle))
        if (o->so_ObjectType() == ObjectKind::DropItem) regNo = RecordOf(*static_cast<OrvelDropItem*>(o)).ir_RegNo;
    Remember(p, r.LockIndex(), itemHandle, regNo, Kind::Money, amount);
    r.Done();
    return true;
}

bool so_ply_PickupItem(Player& p, OrvelDropItem& ground, uint16_t itemHandle) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_ply_PickupItem");
    const ItemRecord record = RecordOf(ground);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (record.ir_IsEmpty() || locks == nullptr || IsHeld(itemHandle)) return SendResult(p, kGone, kNone), false;
    if (IsMoney(record)) return so_ply_PickupMoney(p, MoneyAmount(record), itemHandle);
    PlayerPicks& picks = PicksOf(p);
    picks.lastItem = record.ir_ItemID;
    const ItemDataBox::ItemEntry* entry = g_ItemDataBox[record.ir_ItemID];
    if (entry == nullptr) return SendResult(p, kGone, kNone), false;
    if (entry->info == nullptr) {
        ground.so_itempicked();
        return SendResult(p, kGone, kNone), false;
    }
    const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[record.ir_ItemID];
    const uint32_t lot = kind.iac_IsLotItem() ? kind.iac_GetLot(record) : 1;
    picks.lastLot = lot;
    // The kingdom-quest item limit: what he holds plus the lot.
    if (!g_KQItemDataBox.kqidb_CanHold(record.ir_ItemID, int64_t(InventoryLot(p, record.ir_ItemID)) + lot))
        return SendResult(p, kQuestLimit, kNone), false;
    if (int32_t(ItemRow::ir_Type(record.ir_ItemID)) != kQuestItemType) picks.lastPickTime = ServerTick::Now();
    if (kind.iac_IsLotItem()) {
        const uint32_t most = ItemRow::ir_MaxLotColumn(record.ir_ItemID);
        PlayerItems& items = PlayerItems::OfPlayer(p);
        const ItemInventory& inv = items.inventory.inventory;
        const int end = std::min(inv.ib_UsableSize(&items.owner), inv.ib_Capacity());
        for (int s = 0; s < end; ++s) {
            const ItemInventoryCell& cell = inv.ib_Cell(s);
            if (cell.iic_Item.ir_ItemID != record.ir_ItemID || cell.iic_Kind == nullptr ||
                locks->icl_IsLocked(ItemBoxType::Inventory, uint16_t(s)))
                continue;
            if (!cell.iic_Kind->iac_IsLotItem()) {
                g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_PICK_REQ : Invalid unlot item", 0);
                continue;
            }
            const uint64_t sum = uint64_t(cell.iic_Kind->iac_GetLot(cell.iic_Item)) + lot;
            if (sum <= most) return PickMerge(p, ground, itemHandle, record, uint16_t(s), uint32_t(sum));
        }
    }
    return PickAll(p, ground, itemHandle, record);
}

void sp_NC_ITEM_PICK_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_PICK_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 4)) return;
    const uint16_t handle = PacketField<uint16_t>(packet, 2);
    MobPlayerState* menus = MobPlayerState::Of(p);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (((kPickModes >> (p.so_GetMode() & 31)) & 1u) == 0 ||
        (menus != nullptr && (menus->menus.dmc_Bits() & kInteractionMenus) != 0) || locks == nullptr ||
        locks->icl_IsBusy() || PickPending(p))
        return SendResult(p, kNotNow, kNone);
    OrvelObject* o = g_OrvelObjectManager.som_GetObject(handle);
    if (o == nullptr) return SendResult(p, kNoObject, handle);
    if (!o->so_IsSameDimension(&p)) return SendResult(p, kGone, kNone);
    if (o->so_ObjectType() != ObjectKind::DropItem) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_PICK_REQ : try to pick nonitem object",
                               o->so_ObjectType());
        return SendResult(p, kGone, kNone);
    }
    auto* ground = static_cast<OrvelDropItem*>(o);
    // A drop still waiting for the database is nobody's to see yet.
    if (ground->sdi_IsReserved()) return SendResult(p, kNoObject, handle);
    const int64_t dx = int64_t(o->so_GetLocationX()) - p.so_GetLocationX();
    const int64_t dy = int64_t(o->so_GetLocationY()) - p.so_GetLocationY();
    if (uint64_t(dx * dx + dy * dy) >= kPickReachSquare) return SendResult(p, kTooFar, kNone);
    if (!ground->so_drpitm_CanLooting(&p)) return SendResult(p, kNotYours, kNone);
    // Gone, or held for somebody whose pick is pending.
    if (IsHeld(handle) || ground->sdi_Record().ItemID() == ItemRecord::kNoItem) return SendResult(p, kGone, kNone);
    if (LootDice::sd_IsDiceRunning(*ground)) return SendResult(p, kDiceRunning, kNone);
    const ItemRecord& record = RecordOf(*ground);
    if (g_ItemDataBox[record.ir_ItemID] == nullptr) return (void)so_ply_PickupItem(p, *ground, handle);
    const uint16_t raid = player::ObjectOps::Of(p).so_GetRaidNo(p);
    const uint16_t party = player::ObjectOps::Of(p).so_GetPartyNo(p);
    const bool money = IsMoney(record);
    if (raid != kNoGroup) {
        const party::CLooting* setting = SocialService::Get().rd_GetLooting(raid);
        const party::CLooting fresh;
        const int32_t t = LootType(setting != nullptr ? *setting : fresh, *ground);
        if (t < 0 || t > 3) {
            g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_PICK_REQ : Undef item type ",
                                   int(ItemRow::ir_Grade(record.ir_ItemID)));
            return;
        }
        if (money || t == 1) return RaidDistribute(p, *ground, handle, raid);
        if (t == 3) {
            if (!TryDicePick(p, *ground, handle)) SendResult(p, kNoDice, kNone);
            return;
        }
        return (void)so_ply_PickupItem(p, *ground, handle);
    }
    if (party != kNoGroup) {
        const int32_t t = LootType(SocialService::Get().pm_GetParty(party).looting, *ground);
        if (t == 1 || (money && (t == 2 || t == 3))) return PartyDistribute(p, *ground, handle, party);
        if (t == 3) {
            if (!TryDicePick(p, *ground, handle)) SendResult(p, kNoDice, kNone);
            return;
        }
        return (void)so_ply_PickupItem(p, *ground, handle);
    }
    so_ply_PickupItem(p, *ground, handle);
}

void gds_NC_ITEMDB_PICKALLSUC_ACK(const NETCOMMAND* packet, int n) {
    Success(packet, n, "GameDBSession::gds_NC_ITEMDB_PICKALLSUC_ACK");
}
void gds_NC_ITEMDB_PICKALLFAIL_ACK(const NETCOMMAND* packet, int n) {
    Failure(packet, n, "GameDBSession::gds_NC_ITEMDB_PICKALLFAIL_ACK");
}
void gds_NC_ITEMDB_PICKMERGESUC_ACK(const NETCOMMAND* packet, int n) {
    Success(packet, n, "GameDBSession::gds_NC_ITEMDB_PICKMERGESUC_ACK");
}
void gds_NC_ITEMDB_PICKMERGEFAIL_ACK(const NETCOMMAND* packet, int n) {
    Failure(packet, n, "GameDBSession::gds_NC_ITEMDB_PICKMERGEFAIL_ACK");
}
void gds_NC_ITEMDB_PICKMONEYSUC_ACK(const NETCOMMAND* packet, int n) {
    Success(packet, n, "GameDBSession::gds_NC_ITEMDB_PICKMONEYSUC_ACK");
}
void gds_NC_ITEMDB_PICKMONEYFAIL_ACK(const NETCOMMAND* packet, int n) {
    Failure(packet, n, "GameDBSession::gds_NC_ITEMDB_PICKMONEYFAIL_ACK");
}

} // namespace ItemPickup
