/*
 * Keeps the item actions each player has active and runs them when something happens to him. Worn
 * items, weapon stones, set counts and abnormal states register observers, which are lent from one
 * shared pool to the manager of the player's handle. Events from combat, skills or the periodic
 * check all end in EventRun, which walks the observers, collects the results, starts cool times
 * and wears the stones. Cool times belong to an action group, run in server ticks, and travel to
 * the database and the world manager as wall clock end times. ItemActionPlayerOps at the end is
 * the entrance for the player's code and finds the manager by handle.
 */
#include "itemfeature/ItemActionObserve.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "abstate/AbnormalStateDictionary.h"
#include "abstate/AbstateService.h"
#include "combat/SkillDataBox.h"
#include "combat/SkillDataIndex.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemClassQuery.h"
#include "foundation/ItemDataBox.h"
#include "foundation/ServerTick.h"
#include "item/ItemBoxPlayer.h"
#include "itemfeature/ItemActionAreaDamage.h"
#include "itemfeature/ItemActionEnchant.h"
#include "platform/Clock.h"
#include "player/PlayerService.h"
#include "server/ServerLinkSet.h"
#include "world/ObjectCasts.h"
#include "world/ObjectOpsTable.h"
#include "world/OrvelObject.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

using Object = OrvelObjectClass::OrvelObject;

// --- the pool ---

ItemActionObserveBuffer& ItemActionObserveBuffer::Get() {
    static ItemActionObserveBuffer buffer;
    return buffer;
}

ItemActionObserveBuffer::ItemActionObserveBuffer() {
    free_.reserve(kSize);
    // Filled from the top down because alloc takes from the back: entry 0 is the first one lent.
    for (int i = kSize - 1; i >= 0; --i) {
        entries_[i].poolIndex = uint16_t(i);
        free_.push_back(uint16_t(i));
    }
}

// Returns null when every entry is lent, and AddObserver then reports failure to its caller. The
// entry stays lent until free gets the same pointer back.
ItemActionObserve* ItemActionObserveBuffer::alloc() {
    if (free_.empty()) {
        g_Assert.ac_AssertFail("ItemActionObserveBuffer::alloc Buffer Full", 0);
        return nullptr;
    }
    const uint16_t i = free_.back();
    free_.pop_back();
    lent_[i] = true;
    return &entries_[i];
}

// Refuses null, a pointer from outside the pool and an entry that is not lent, so giving one back
// twice cannot put its index on the free list twice.
bool ItemActionObserveBuffer::free(ItemActionObserve* o) {
    if (o == nullptr || o < entries_ || o >= entries_ + kSize) return false;
    const uint16_t i = uint16_t(o - entries_);
    if (!lent_[i]) return false;
    lent_[i] = false;
    *o = ItemActionObserve{};
    // The reset above wiped the index, so it is written back.
    o->poolIndex = i;
    free_.push_back(i);
    return true;
}

// --- registration ---

namespace {

constexpr uint32_t kStoneClass = 34, kWeaponClass = 5;
constexpr int kEquipSlots = 30, kSockets = 3, kSocketAt = 48;
constexpr uint8_t kEquipmentBox = 8;

const ItemInfo* InfoOf(uint16_t itemID) {
    const ItemDataBox::ItemEntry* e = g_ItemDataBox[itemID];
    return e != nullptr ? e->info : nullptr;
}

} // namespace

// An action id with no action behind it gives a null pointer here, which AddObserver turns into
// false.
bool ItemActionObserveManager::AddAction(uint16_t actionID, uint16_t itemID) {
    return AddObserver(item_action::FindAction(actionID), actionID, itemID);
}

// The same action and item may be registered more than once, and each call takes an entry of its
// own. Two worn pieces with one item id therefore hold two observers. An item id of 0xFFFF marks
// an action that comes from a set or an abnormal state.
bool ItemActionObserveManager::AddObserver(const Action* action, uint16_t actionID, uint16_t itemID) {
    if (action == nullptr) return false;
    ItemActionObserve* o = ItemActionObserveBuffer::Get().alloc();
    if (o == nullptr) return false;
    o->iao_pAction = action;
    o->actionID = actionID;
    o->itemID = itemID;
    const ItemInfo* info = itemID != 0xFFFF ? InfoOf(itemID) : nullptr;
    // Remembered at registration so that EventRun knows whose use to take without looking the item
    // up again.
    o->stone = info != nullptr && ItemClassQuery::iacc_ClassNumber(info) == kStoneClass ? 1 : 0;
    observers_.push_back(o);
    return true;
}

// Removes the first match and leaves further ones, so adding and removing must come in pairs: with
// two equal pieces worn, taking one off leaves the other's observer in place.
bool ItemActionObserveManager::DelAction(uint16_t actionID, uint16_t itemID) {
    for (auto it = observers_.begin(); it != observers_.end(); ++it) {
        ItemActionObserve* o = *it;
        if (o->actionID != actionID || o->itemID != itemID) continue;
        observers_.erase(it);
        if (!ItemActionObserveBuffer::Get().free(o)) g_Assert.ac_AssertFail("ItemActionObserveManager::DelAction Can`t Free", 0);
        return true;
    }
    return false;
}

// Gives the observers back to the pool. Cool times are not touched, so registering everything anew
// does not make an action ready early.
void ItemActionObserveManager::Clear() {
    for (ItemActionObserve* o : observers_)
        if (!ItemActionObserveBuffer::Get().free(o)) g_Assert.ac_AssertFail("ItemActionObserveManager::Clear Can`t Free", 0);
    observers_.clear();
}

// --- events ---

bool ItemActionObserveManager::EventRun(itemfeature::ItemActionResults* results, const ItemActionEvent* e,
                                        uint16_t key) {
    FUNCTION_TRACE("ItemActionObserveManager::EventRun");
    // The return value says whether the results hold anything, including what the caller's vector
    // held before this run.
    if (results == nullptr || e == nullptr || e->Owner == nullptr) return false;
    // An effect may raise another event on this manager (a kill inside a
    // damage); past a small depth the inner run is dropped.
    if (nest_ >= kMaxNest) {
        g_Assert.ac_AssertFail("ItemActionObserveManager::EventRun Too deep", nest_);
        return !results->empty();
    }
    // Effects may add or remove observers during the walk: walk a copy.
    struct Snapshot {
        const Action* action;
        uint16_t actionID, itemID;
        uint8_t stone;
        bool null;
    };
    // Up to 32 observers fit on the stack and a longer list goes to the heap. The fields are
    // copied, not the pointers, because a removed observer's pool entry is reset and may be lent
    // again. An observer removed during the walk therefore still runs in it, and one added during
    // the walk waits for the next event.
    Snapshot local[32];
    std::unique_ptr<Snapshot[]> heap;
    const size_t n = observers_.size();
    Snapshot* list = local;
    if (n > 32) {
        heap.reset(new Snapshot[n]);
        list = heap.get();
    }
    for (size_t i = 0; i < n; ++i) {
        const ItemActionObserve* o = observers_[i];
        list[i] = o != nullptr ? Snapshot{o->iao_pAction, o->actionID, o->itemID, o->stone, false}
                               : Snapshot{nullptr, 0xFFFF, 0xFFFF, 0, true};
    }
    // Paired with the decrement after the loop. A return placed between the two would leave the
    // depth raised and in time block this manager's events.
    ++nest_;
    const uint32_t now = ServerTick::Now();
    for (size_t i = 0; i < n; ++i) {
        const Snapshot& s = list[i];
        if (s.null) {
            g_Assert.ac_AssertFail("ItemActionObserveManager::EventRun NULL Observer", 0);
            continue;
        }
        if (s.action == nullptr) {
            g_Assert.ac_AssertFail("ItemActionObserveManager::EventRun NULL Action", 0);
            continue;
        }
        // With key 0xFFFF all observers are considered; another key limits the run to the
        // observers of that item id.
        if (key != 0xFFFF && key != s.itemID) continue;
        bool cooling = false;
        for (const ItemActionCoolTime& c : coolTimes_)
            if (c.group == s.action->ActionGroup && c.setTick != now) cooling = true;
        if (cooling) continue;
        const ItemActionResult r = s.action->Run(*e);
        // An action that did not fire leaves no result, starts no cool time and wears no stone.
        if (r.fired == 0) continue;
        results->push_back(r.value);
        SetCoolTime(s.action->CoolTime, s.action->ActionGroup, s.actionID);
        if (s.stone == 1)
            itemfeature::ObjectOps::Of(*e->Owner).so_ply_EnchantActionUse(*e->Owner, s.itemID);
    }
    --nest_;
    return !results->empty();
}

// Raises one event for each group row of the skill, with the group's id as the value. The caster
// is both owner and first object, and the target may be null. A skill without group rows raises
// nothing.
bool ItemActionObserveManager::EventRunSkill(itemfeature::ItemActionResults* results, uint16_t skill,
                                             uint32_t subType, Object* caster, Object* target) {
    const SkillDataIndex* record = g_SkillDataBox.sdb_FindSkill(skill);
    if (record == nullptr || caster == nullptr || results == nullptr || record->GroupRows.empty()) return false;
    bool any = false;
    for (const ActiveSkillGroup* g : record->GroupRows) {
        ItemActionEvent e;
        e.Kind = 7;
        e.Value = uint32_t(SkillDataIndex::sdi_Read<int32_t>(g, SkillDataIndex::kGroupId));
        e.QueryType = 5;
        e.QuerySubType = subType;
        e.Owner = caster;
        e.First = caster;
        e.Second = target;
        if (EventRun(results, &e, 0xFFFF)) any = true;
    }
    return any;
}

bool ItemActionObserveManager::EventRunAttack(Object* attacker, Object* target, uint32_t value,
                                              itemfeature::ItemActionResults* results) {
    if (attacker == nullptr || target == nullptr || results == nullptr || owner_ == nullptr) return false;
    ItemActionEvent e;
    e.Kind = 0;
    e.Value = value;
    e.QueryType = 9;
    e.QuerySubType = 1;
    // The owner is the player this manager belongs to, whichever side of the hit he is on;
    // attacker and target keep their own places.
    e.Owner = owner_;
    e.First = attacker;
    e.Second = target;
    return EventRun(results, &e, 0xFFFF);
}

// --- cool times ---

namespace {

// Writes a two-byte count and then eight bytes for each record: action id, group and milliseconds.
// An empty list still goes out with count 0. When the records do not fit, nothing is sent at all.
void SendClientRecords(Object* owner, const std::vector<std::pair<const ItemActionCoolTime*, uint32_t>>& records,
                       const char* who) {
    if (owner == nullptr) return;
    PacketBuilder<ProtocolPacket::kMaxSendLength + 8> out;
    PacketBuild b(out, 18, 44);
    b.u16(uint16_t(records.size()));
    for (const auto& r : records) b.u16(r.first->actionID).u16(r.first->group).u32(r.second);
    if (!b.pb_Finish()) {
        g_Assert.ac_AssertFail((std::string(who) + " : Packet Too Long").c_str(), 0);
        return;
    }
    owner->so_SendProtocol(out);
}

} // namespace

// Ten ticks make a second, and dividing before multiplying drops the part of a second. With a
// period of 100 ticks and 35 gone, 65 are left, which gives 6000 ms; fewer than 10 ticks left give
// 0. The unsigned subtraction stays right when the tick counter wraps.
uint32_t ItemActionObserveManager::RemainingMs(const ItemActionCoolTime& c, uint32_t now) {
    const uint32_t elapsed = now - c.start;
    return elapsed >= c.period ? 0 : (c.period - elapsed) / 10 * 1000;
}

// Keeps at most one entry for each group: a second call while one is present leaves the first
// period as it is. Zero milliseconds means the action has no cool time.
void ItemActionObserveManager::SetCoolTime(uint32_t ms, uint16_t group, uint16_t actionID) {
    if (ms == 0) return;
    for (const ItemActionCoolTime& c : coolTimes_)
        if (c.group == group) {
            g_Assert.ac_AssertFail("ItemActionObserveManager::SetCoolTime ActionIDGroup", group);
            return;
        }
    ItemActionCoolTime c;
    c.start = c.setTick = ServerTick::Now();
    // 1500 ms become 15 ticks. The product is taken in 64 bits because a large time multiplied by
    // ten would not fit in 32.
    c.period = uint32_t(uint64_t(ms) * 10 / 1000);
    c.group = group;
    c.actionID = actionID;
    coolTimes_.push_back(c);
    RecomputeDue();
    PacketBuilder<32> out;
    PacketBuild b(out, 18, 44);
    b.u16(1).u16(actionID).u16(group).u32(ms);
    if (owner_ != nullptr && b.pb_Finish()) owner_->so_SendProtocol(out);
}

// Finds the earliest tick at which an entry can be dropped, so that ExpireCoolTimes can return
// early until then. It must run after every change to the list that leaves entries in it.
void ItemActionObserveManager::RecomputeDue() {
    expireArmed_ = !coolTimes_.empty();
    if (!expireArmed_) return;
    const uint32_t now = ServerTick::Now();
    uint32_t soonest = UINT32_MAX;
    for (const ItemActionCoolTime& c : coolTimes_) {
        // The min keeps an overdue entry at 0 instead of letting the subtraction wrap. One is
        // added because an entry is dropped only once more ticks than its period have passed:
        // started at 100 with period 15, it is still there at 115 and goes at 116.
        const uint32_t left = c.period - std::min(c.period, now - c.start);
        soonest = std::min(soonest, left + 1);
    }
    expireDue_ = now + soonest;
    DueMoved();
}

// Notes item action work on the player after a due time was set.
void ItemActionObserveManager::DueMoved() const {
    if (owner_ == nullptr) return;
    if (OrvelObjectClass::OrvelPlayer* p = CastToPlayer(owner_))
        p->sp_NoteRoutineWork(OrvelObjectClass::OrvelPlayer::kWorkItemAction);
}

// Ticks stay within 2^31 of each other, so the earlier of the two is the
// one a signed difference picks.
bool ItemActionObserveManager::NextDue(uint32_t* tick) const {
    // Routine does no periodic check without an owner, so none is reported as due. Expiry needs no
    // owner. When neither is pending the caller's tick is left unwritten.
    const bool periodic = periodicOn_ && owner_ != nullptr;
    if (!expireArmed_ && !periodic) return false;
    if (!periodic)
        *tick = expireDue_;
    else if (!expireArmed_)
        *tick = nextPeriodic_;
    else
        *tick = int32_t(expireDue_ - nextPeriodic_) < 0 ? expireDue_ : nextPeriodic_;
    return true;
}

void ItemActionObserveManager::ExpireCoolTimes() {
    if (!expireArmed_) return;
    const uint32_t now = ServerTick::Now();
    // The signed difference keeps the comparison right across a wrap of the tick counter.
    if (int32_t(now - expireDue_) < 0) return;
    coolTimes_.erase(std::remove_if(coolTimes_.begin(), coolTimes_.end(),
                                    [&](const ItemActionCoolTime& c) { return now - c.start > c.period; }),
                     coolTimes_.end());
    RecomputeDue();
}

// Tells the client nothing; SendCoolTimeReset is the way that does.
void ItemActionObserveManager::ClearCoolTimes() {
    coolTimes_.clear();
    expireArmed_ = false;
}

void ItemActionObserveManager::SendCoolTimes2Client() {
    const uint32_t now = ServerTick::Now();
    std::vector<std::pair<const ItemActionCoolTime*, uint32_t>> records;
    for (const ItemActionCoolTime& c : coolTimes_) records.emplace_back(&c, RemainingMs(c, now));
    SendClientRecords(owner_, records, "ItemActionObserveManager::SendCoolTimes2Client");
}

// Sends every running cool time with 0 ms left and then forgets them. The records point into the
// cool time list, so it may be cleared only after the packet is built.
void ItemActionObserveManager::SendCoolTimeReset() {
    std::vector<std::pair<const ItemActionCoolTime*, uint32_t>> records;
    for (const ItemActionCoolTime& c : coolTimes_) records.emplace_back(&c, 0);
    SendClientRecords(owner_, records, "ItemActionObserveManager::SendCoolTimeReset");
    ClearCoolTimes();
}

// Writes ten bytes for each entry: the action id and an eight-byte end time in wall clock seconds,
// the form CoolTimesFromWorld reads back. The return value is the number that fitted, and both
// senders compare it with the list's size so that they do not send a shortened list.
int ItemActionObserveManager::FillEndRecords(uint8_t* out, int room) const {
    const uint32_t now = ServerTick::Now();
    const int64_t wall = int64_t(platform::NowSeconds());
    int n = 0;
    for (const ItemActionCoolTime& c : coolTimes_) {
        if ((n + 1) * 10 > room) break;
        // At wall time 1000 with 6000 ms left the end is 1006. With less than a second left the
        // end equals the present time, and a reader at that second or later drops it.
        const uint64_t end = uint64_t(wall + RemainingMs(c, now) / 1000);
        std::memcpy(out + n * 10, &c.actionID, 2);
        std::memcpy(out + n * 10 + 2, &end, 8);
        ++n;
    }
    return n;
}

// Sends nothing when no cool time is held. The list itself is kept, so saving does not end the
// cool times of a player who stays.
void ItemActionObserveManager::SendCoolTimes2DB() {
    if (coolTimes_.empty() || owner_ == nullptr) return;
    PacketBuilder<ProtocolPacket::kMaxSendLength + 8> out;
    PacketBuild b(out, 16, 35);
    b.u16(uint16_t(owner_->so_OwnHandle())).u32(player::ObjectOps::Of(*owner_).sp_GetCharNo(*owner_));
    uint8_t records[ProtocolPacket::kMaxSendLength];
    const int n = FillEndRecords(records, int(sizeof records));
    if (size_t(n) != coolTimes_.size()) {
        g_Assert.ac_AssertFail("ItemActionObserveManager::SendCoolTimes2DB : Packet Too Long", 0);
        return;
    }
    b.u16(uint16_t(n)).bytes(records, n * 10);
    if (!b.pb_Finish()) {
        g_Assert.ac_AssertFail("ItemActionObserveManager::SendCoolTimes2DB : Packet Too Long", 0);
        return;
    }
    GameDBLinks().sls_SendPacket(out);
}

void ItemActionObserveManager::SendCoolTimes2World() {
    if (coolTimes_.empty() || owner_ == nullptr) return;
    PacketBuilder<ProtocolPacket::kMaxSendLength + 8> out;
    PacketBuild b(out, 16, 52);
    // The world manager's packet names the player by character number alone, while the database's
    // also carries his handle.
    b.u32(player::ObjectOps::Of(*owner_).sp_GetCharNo(*owner_));
    uint8_t records[ProtocolPacket::kMaxSendLength];
    const int n = FillEndRecords(records, int(sizeof records));
    if (size_t(n) != coolTimes_.size()) {
        g_Assert.ac_AssertFail("ItemActionObserveManager::SendCoolTimes2World : Packet Too Long", 0);
        return;
    }
    b.u16(uint16_t(n)).bytes(records, n * 10);
    if (!b.pb_Finish()) {
        g_Assert.ac_AssertFail("ItemActionObserveManager::SendCoolTimes2World : Packet Too Long", 0);
        return;
    }
    WorldManagerLinks().sls_SendPacket(out);
}

// Reads records of ten bytes, so the caller must provide count times ten. The time left is
// measured against this server's clock: an end of 1006 read at 1000 gives 6000 ms, or 60 ticks.
void ItemActionObserveManager::CoolTimesFromWorld(const uint8_t* records, int count) {
    const int64_t wall = int64_t(platform::NowSeconds());
    for (int i = 0; i < count; ++i) {
        uint16_t actionID = 0;
        uint64_t end = 0;
        std::memcpy(&actionID, records + i * 10, 2);
        std::memcpy(&end, records + i * 10 + 2, 8);
        // A past (or absurd) end, or an action that no longer exists, is dropped.
        if (end > uint64_t(INT64_MAX) || int64_t(end) <= wall) continue;
        const Action* action = item_action::FindAction(actionID);
        if (action == nullptr) continue;
        const uint64_t ms = std::min<uint64_t>((end - uint64_t(wall)) * 1000, UINT32_MAX);
        // The group comes from the present action data, as the record does not carry it. Where
        // several records share a group, the first accepted one stands.
        SetCoolTime(uint32_t(ms), action->ActionGroup, actionID);
    }
}

// --- periodic checks ---

void ItemActionObserveManager::StartPeriodic() {
    // The first check comes a full interval from now, and calling this again starts the interval
    // anew.
    nextPeriodic_ = ServerTick::Now() + kPeriodicTicks;
    periodicOn_ = true;
    DueMoved();
}

void ItemActionObserveManager::Routine() {
    // Expiry comes first and does not depend on the periodic check being on.
    ExpireCoolTimes();
    if (!periodicOn_ || owner_ == nullptr) return;
    const uint32_t now = ServerTick::Now();
    if (int32_t(now - nextPeriodic_) < 0) return;
    nextPeriodic_ += kPeriodicTicks;
    // Adding the step keeps the rhythm when the call is a little late. When a whole interval or
    // more was missed, the next check is set from now, so missed ones are not made up. Say the
    // step is 10 and the check was due at 100: a call at 103 sets 110, a call at 125 sets 135.
    if (int32_t(now - nextPeriodic_) >= 0) nextPeriodic_ = now + kPeriodicTicks;
    RunPeriodic();
}

// Needs an owner, which Routine has checked. The results are dropped here, so what counts is what
// the actions do as they run.
void ItemActionObserveManager::RunPeriodic() {
    Object& p = *owner_;
    itemfeature::ItemActionResults results;
    ItemActionEvent e;
    e.Owner = e.First = e.Second = &p;
    e.Kind = 8, e.Value = 0, e.QueryType = 2, e.QuerySubType = 0;
    EventRunAll(&results, &e);
    e.QueryType = 10;
    const uint32_t level = item_action::CurrentFacts().Level(p);
    auto run = [&](uint32_t kind, uint32_t value) {
        results.clear();
        e.Kind = kind, e.Value = value;
        EventRunAll(&results, &e);
    };
    // This condition is separate from the level bands below: level 30 raises value 1 and value 4,
    // level 45 just value 4. Above level 150 no level event is raised.
    if (level <= 40) run(6, 1);
    if (level < 20)
        run(6, 3);
    else if (level < 50)
        run(6, 4);
    else if (level < 80)
        run(6, 5);
    else if (level < 100)
        run(6, 6);
    else if (level <= 150)
        run(6, 7);
    const uint32_t max = p.so_GetMaxHP();
    // Negative hit points count as 0, and 64 bits keep the product by 100 from overflowing.
    const uint64_t hp = uint64_t(uint32_t(std::max<int32_t>(p.so_GetHP(), 0)));
    // The percentage is cut to a whole number: 199 of 1000 gives 19 and fires, 200 gives 20 and
    // does not.
    if (max != 0 && hp * 100 / max < 20) run(6, 0);
    run(6, 2);
}

// --- the players' managers and operations ---

namespace item_action {

namespace {

constexpr uint16_t kFirstPlayerHandle = 8000, kPlayerHandles = 1500;

// One manager for each player handle, created together at the first use. They outlive the players,
// so what a former holder of the handle left must be cleared for the next one.
ItemActionObserveManager* Managers() {
    static std::unique_ptr<ItemActionObserveManager[]> all(new ItemActionObserveManager[kPlayerHandles]);
    return all.get();
}

// Points into the item's record, where the name has a fixed width. Callers that need a terminated
// string copy it into a buffer one byte longer.
const char* SetNameOf(const ItemInfo* info) {
    return reinterpret_cast<const char*>(info->raw) + ItemInfoField::kSetName;
}

bool SameSetName(const char* a, const char* b) { return strncmp(a, b, ItemInfoField::kSetNameWidth) == 0; }

ItemBag* Equipment(Object& p) { return PlayerItems::OfPlayer(p).inventory.ci_Box(kEquipmentBox); }

int CountSetPieces(ItemBag& box, const char* setName) {
    int n = 0;
    for (int slot = 0; slot < kEquipSlots && slot < box.ib_Capacity(); ++slot) {
        const ItemInfo* info = InfoOf(box.ib_Cell(slot).iic_Item.ir_ItemID);
        if (info != nullptr && SameSetName(SetNameOf(info), setName)) ++n;
    }
    return n;
}

// An item belongs to no set when its set name is empty or a single dash.
bool IsNoSet(const char* name) { return name[0] == 0 || (name[0] == '-' && name[1] == 0); }

uint16_t StoneAt(const ItemInventoryCell& cell, int socket) {
    uint16_t id = 0;
    std::memcpy(&id, cell.iic_Item.ir_Attr + kSocketAt + 3 * socket, 2);
    return id;
}

// The search is by item id alone, so with two equal items worn the first slot's cell is returned.
const ItemInventoryCell* EquippedCellOf(Object& p, uint16_t itemID) {
    ItemBag* box = Equipment(p);
    if (box == nullptr) return nullptr;
    for (int slot = 0; slot < kEquipSlots && slot < box->ib_Capacity(); ++slot)
        if (!box->ib_Cell(slot).iic_Item.ir_IsEmpty() && box->ib_Cell(slot).iic_Item.ir_ItemID == itemID)
            return &box->ib_Cell(slot);
    return nullptr;
}

} // namespace

// Returns null for an object that is not a player or whose handle is outside 8000 to 9499; handle
// 8003 gets manager 3. The owner is set anew on every call, because a handle can pass to another
// player.
ItemActionObserveManager* ManagerOf(Object& o) {
    if (CastToPlayer(&o) == nullptr) return nullptr;
    const uint16_t h = uint16_t(o.so_OwnHandle());
    if (h < kFirstPlayerHandle || h >= kFirstPlayerHandle + kPlayerHandles) return nullptr;
    ItemActionObserveManager& m = Managers()[h - kFirstPlayerHandle];
    m.SetOwner(&o);
    return &m;
}

// No table, or item id 0xFFFF as an empty socket holds, counts as success because there is nothing
// to register. It stops at the first action that cannot be added, and those added before it stay.
bool AddItemActionsOfItem(uint16_t itemID, Object& player) {
    ItemActionObserveManager* m = ManagerOf(player);
    const ActionEffectItemTable* table = ActionEffectItemTable::GetTable();
    if (table == nullptr || itemID == 0xFFFF) return true;
    for (const ActionEffectItem* row : table->Rows(itemID))
        if (m == nullptr || !m->AddAction(row->ActionID, itemID)) return false;
    return true;
}

// The counterpart of AddItemActionsOfItem, stopping at the first action that is not registered.
// The rows after that one are then left as they are.
bool DelItemActionsOfItem(uint16_t itemID, Object& player) {
    ItemActionObserveManager* m = ManagerOf(player);
    const ActionEffectItemTable* table = ActionEffectItemTable::GetTable();
    if (table == nullptr || itemID == 0xFFFF) return true;
    for (const ActionEffectItem* row : table->Rows(itemID))
        if (m == nullptr || !m->DelAction(row->ActionID, itemID)) return false;
    return true;
}

void so_GetItemActionObserves(Object& player) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_GetItemActionObserves");
    ItemActionObserveManager* m = ManagerOf(player);
    if (m == nullptr) return;
    // Everything is registered from nothing below, so without this the observers already held
    // would be doubled.
    m->Clear();
    const SetEffectTable* sets = SetEffectTable::GetTable();
    if (ItemBag* box = Equipment(player)) {
        std::vector<const char*> metSets;
        for (int slot = 0; slot < kEquipSlots && slot < box->ib_Capacity(); ++slot) {
            const ItemInventoryCell& cell = box->ib_Cell(slot);
            if (cell.iic_Item.ir_IsEmpty()) continue;
            const uint16_t id = cell.iic_Item.ir_ItemID;
            const ItemInfo* info = InfoOf(id);
            if (info == nullptr) continue;
            if (!AddItemActionsOfItem(id, player))
                g_Assert.ac_AssertFail("OrvelPlayer::so_GetItemActionObserves itemAction Can`t Add ActionID. OrvelItemID=", id);
            if (ItemClassQuery::iacc_ClassNumber(info) == kWeaponClass)
                for (int s = 0; s < kSockets; ++s) {
                    const uint16_t stone = StoneAt(cell, s);
                    if (!AddItemActionsOfItem(stone, player))
                        g_Assert.ac_AssertFail(
                            "OrvelPlayer::so_GetItemActionObserves itemAction Can`t Add ActionID. OrvelItemID=", stone);
                }
            const char* set = SetNameOf(info);
            if (IsNoSet(set) || sets == nullptr) continue;
            // A set is handled once, at its first piece, since all its pieces are counted there.
            // Without this, three pieces would register the set's actions three times.
            if (std::any_of(metSets.begin(), metSets.end(), [&](const char* s) { return SameSetName(s, set); }))
                continue;
            metSets.push_back(set);
            const int pieces = CountSetPieces(*box, set);
            char name[ItemInfoField::kSetNameWidth + 1] = {};
            std::memcpy(name, set, ItemInfoField::kSetNameWidth);
            // Lower counts stay in force: three pieces register the actions of counts 1, 2 and 3,
            // where the table has one.
            for (int count = 1; count <= pieces; ++count) {
                uint16_t action = 0;
                if (sets->FindAction(name, uint32_t(count), &action) && !m->AddAction(action, 0xFFFF))
                    g_Assert.ac_AssertFail("OrvelPlayer::so_GetItemActionObserves Setitem Can`t Add ActionID", action);
            }
        }
    }
    if (const ActionEffectAbStateTable* abstates = ActionEffectAbStateTable::GetTable()) {
        const abstate::AbstateBits bits = abstate::ObjectOps::Of(player).so_GetAbstateBits(player);
        // States already on the player are taken in here, as AbstateAttached handles just the
        // moment one comes or goes.
        for (uint16_t i = 0; i < abstate::kAbstateCount; ++i) {
            if (!bits.ab_Test(i)) continue;
            const AbnormalStateDictionary::AbStateEntry* entry = AbnormalStateDictionary::AbState::as_FromIndex(i);
            if (entry == nullptr || entry->row == nullptr) continue;
            char name[sizeof entry->row->InxName + 1] = {};
            std::memcpy(name, entry->row->InxName, sizeof entry->row->InxName);
            uint16_t action = 0;
            if (abstates->FindAction(name, &action) && !m->AddAction(action, 0xFFFF))
                g_Assert.ac_AssertFail("OrvelPlayer::so_GetItemActionObserves Abstate Can`t Add ActionID", action);
        }
    }
    m->SendCoolTimes2Client();
}

namespace {

// One equipped item's actions, its stones' and its set's count (taken
// with the item on) added or removed.
void EquipChange(Object& player, uint16_t itemID, bool on) {
    ItemActionObserveManager* m = ManagerOf(player);
    const ItemInfo* info = InfoOf(itemID);
    if (m == nullptr || info == nullptr) return;
    const char* where = on ? "OrvelPlayer::so_ply_ItemAction_Equip. OrvelItemID=" : "OrvelPlayer::so_ply_ItemAction_UnEquip. OrvelItemID=";
    if (!(on ? AddItemActionsOfItem(itemID, player) : DelItemActionsOfItem(itemID, player)))
        g_Assert.ac_AssertFail(where, itemID);
    const ItemInventoryCell* cell = EquippedCellOf(player, itemID);
    if (cell != nullptr && ItemClassQuery::iacc_ClassNumber(info) == kWeaponClass)
        for (int s = 0; s < kSockets; ++s) {
            const uint16_t stone = StoneAt(*cell, s);
            if (!(on ? AddItemActionsOfItem(stone, player) : DelItemActionsOfItem(stone, player)))
                g_Assert.ac_AssertFail(where, stone);
        }
    const char* set = SetNameOf(info);
    ItemBag* box = Equipment(player);
    const SetEffectTable* sets = SetEffectTable::GetTable();
    if (IsNoSet(set) || box == nullptr || sets == nullptr) return;
    char name[ItemInfoField::kSetNameWidth + 1] = {};
    std::memcpy(name, set, ItemInfoField::kSetNameWidth);
    // The count with the piece on: after putting on, or before taking off.
    const int pieces = CountSetPieces(*box, name);
    uint16_t action = 0;
    // Just one count changes with one piece, as the lower ones are registered already. Putting on
    // a third piece adds the action of count 3, and taking it off removes that one and leaves 1
    // and 2.
    if (pieces <= 0 || !sets->FindAction(name, uint32_t(pieces), &action)) return;
    if (on ? !m->AddAction(action, 0xFFFF) : !m->DelAction(action, 0xFFFF))
        g_Assert.ac_AssertFail(on ? "OrvelPlayer::so_ply_ItemAction_Equip. SetItem Can`t Add ActionID"
                                  : "OrvelPlayer::so_ply_ItemAction_UnEquip. SetItem Can`t Del ActionID",
                               action);
}

} // namespace

namespace {

const char* WornSetName(uint16_t itemID) {
    const ItemInfo* info = InfoOf(itemID);
    if (info == nullptr) return nullptr;
    const char* set = SetNameOf(info);
    return IsNoSet(set) ? nullptr : set;
}

// Counts in a snapshot rather than in the box, so FollowWorn can compare the time before the
// change with the time after it.
int WornSetCount(const itemfeature::WornItems& w, const char* setName) {
    int n = 0;
    for (int slot = 0; slot < itemfeature::WornItems::kSlots; ++slot) {
        const char* set = w.item[slot] != 0xFFFF ? WornSetName(w.item[slot]) : nullptr;
        if (set != nullptr && SameSetName(set, setName)) ++n;
    }
    return n;
}

// One slot's item with its stones (a weapon's) registered or unregistered.
void WornSlotActions(Object& player, const itemfeature::WornItems& w, int slot, bool on) {
    const uint16_t id = w.item[slot];
    const ItemInfo* info = InfoOf(id);
    if (info == nullptr) return;
    const char* where =
        on ? "OrvelPlayer::so_ply_ItemAction_Equip. OrvelItemID=" : "OrvelPlayer::so_ply_ItemAction_UnEquip. OrvelItemID=";
    if (!(on ? AddItemActionsOfItem(id, player) : DelItemActionsOfItem(id, player))) g_Assert.ac_AssertFail(where, id);
    if (ItemClassQuery::iacc_ClassNumber(info) != kWeaponClass) return;
    for (int s = 0; s < itemfeature::WornItems::kSockets; ++s) {
        const uint16_t stone = w.stone[slot][s];
        if (!(on ? AddItemActionsOfItem(stone, player) : DelItemActionsOfItem(stone, player)))
            g_Assert.ac_AssertFail(where, stone);
    }
}

} // namespace

// Records item ids, registration numbers and stones by slot, with 0xFFFF for an empty slot or one
// beyond the box's capacity. Without an equipment box the snapshot stays marked as not taken, and
// FollowWorn then does nothing.
void TakeWorn(Object& player, itemfeature::WornItems& w) {
    w = itemfeature::WornItems{};
    ItemBag* box = Equipment(player);
    if (box == nullptr) return;
    for (int slot = 0; slot < itemfeature::WornItems::kSlots; ++slot) {
        w.item[slot] = 0xFFFF;
        for (uint16_t& stone : w.stone[slot]) stone = 0xFFFF;
        if (slot >= box->ib_Capacity()) continue;
        const ItemInventoryCell& cell = box->ib_Cell(slot);
        if (cell.iic_Item.ir_IsEmpty()) continue;
        w.item[slot] = cell.iic_Item.ir_ItemID;
        w.regNo[slot] = cell.iic_Item.ir_RegNo;
        for (int s = 0; s < itemfeature::WornItems::kSockets; ++s) w.stone[slot][s] = StoneAt(cell, s);
    }
    w.taken = true;
}

// Brings the observers in line with the equipment after a change, given the snapshot TakeWorn made
// before it. Slots are compared one by one, so several pieces may change in one go. Set counts are
// settled once at the end, over the whole equipment.
void FollowWorn(Object& player, const itemfeature::WornItems& before) {
    ItemActionObserveManager* m = ManagerOf(player);
    if (m == nullptr || !before.taken) return;
    itemfeature::WornItems after;
    TakeWorn(player, after);
    if (!after.taken) return;
    bool changed = false;
    for (int slot = 0; slot < itemfeature::WornItems::kSlots; ++slot) {
        // The same piece in its slot keeps its actions; a stone set into it or
        // taken out is the enchant requests' own registration.
        if (before.item[slot] == after.item[slot] && before.regNo[slot] == after.regNo[slot]) continue;
        changed = true;
        WornSlotActions(player, before, slot, false);
        WornSlotActions(player, after, slot, true);
    }
    if (!changed) return;
    // n pieces of a set hold the actions of counts 1..n: the counts between
    // the old and the new number change hands.
    const SetEffectTable* sets = SetEffectTable::GetTable();
    if (sets == nullptr) return;
    std::vector<const char*> met;
    // Both snapshots are searched: a set taken off completely is found just in the first, a newly
    // begun one just in the second.
    const itemfeature::WornItems* both[] = {&before, &after};
    for (const itemfeature::WornItems* w : both)
        for (int slot = 0; slot < itemfeature::WornItems::kSlots; ++slot) {
            const char* set = w->item[slot] != 0xFFFF ? WornSetName(w->item[slot]) : nullptr;
            if (set == nullptr ||
                std::any_of(met.begin(), met.end(), [&](const char* s) { return SameSetName(s, set); }))
                continue;
            met.push_back(set);
            char name[ItemInfoField::kSetNameWidth + 1] = {};
            std::memcpy(name, set, ItemInfoField::kSetNameWidth);
            const int was = WornSetCount(before, name), now = WornSetCount(after, name);
            // At most one of the two loops runs. Going from 3 pieces to 1 removes counts 3 and 2;
            // going from 2 to 4 adds 3 and 4. A swap within the set leaves the number equal and
            // changes nothing.
            for (int count = was; count > now; --count) {
                uint16_t action = 0;
                if (sets->FindAction(name, uint32_t(count), &action) && !m->DelAction(action, 0xFFFF))
                    g_Assert.ac_AssertFail("OrvelPlayer::so_ply_ItemAction_UnEquip. SetItem Can`t Del ActionID", action);
            }
            for (int count = was + 1; count <= now; ++count) {
                uint16_t action = 0;
                if (sets->FindAction(name, uint32_t(count), &action) && !m->AddAction(action, 0xFFFF))
                    g_Assert.ac_AssertFail("OrvelPlayer::so_ply_ItemAction_Equip. SetItem Can`t Add ActionID", action);
            }
        }
}

void so_ply_ItemAction_UnEquip(Object& player, uint16_t itemID) { EquipChange(player, itemID, false); }
void so_ply_ItemAction_Equip(Object& player, uint16_t itemID) { EquipChange(player, itemID, true); }

// Each attach adds an observer and each detach removes one, so calls for a state must come in
// pairs. A state with no entry in the table is passed over.
void AbstateAttached(Object& o, uint16_t index, bool attached) {
    ItemActionObserveManager* m = ManagerOf(o);
    const ActionEffectAbStateTable* table = ActionEffectAbStateTable::GetTable();
    if (m == nullptr || table == nullptr) return;
    const AbnormalStateDictionary::AbStateEntry* entry = AbnormalStateDictionary::AbState::as_FromIndex(index);
    if (entry == nullptr || entry->row == nullptr) return;
    char name[sizeof entry->row->InxName + 1] = {};
    std::memcpy(name, entry->row->InxName, sizeof entry->row->InxName);
    uint16_t action = 0;
    if (!table->FindAction(name, &action)) return;
    if (attached)
        m->AddAction(action, 0xFFFF);
    else
        m->DelAction(action, 0xFFFF);
}

// --- the player operations ---

namespace {
// The four words are, in order, the kind, the value, the query type and the query sub type.
ItemActionEvent EventOf(const uint32_t w[4], Object& owner, Object* first, Object* second) {
    ItemActionEvent e;
    e.Kind = w[0], e.Value = w[1], e.QueryType = w[2], e.QuerySubType = w[3];
    e.Owner = &owner, e.First = first, e.Second = second;
    return e;
}
} // namespace

ItemActionObserveManager* ItemActionPlayerOps::so_GetItemActionObserver(Object& self) { return ManagerOf(self); }

bool ItemActionPlayerOps::EventRunAll(Object& self, ItemActionObserveManager* observer, const uint32_t words[4],
                                      Object* attacker, Object* target, itemfeature::ItemActionResults& results) {
    return EventRun(self, observer, words, attacker, target, results, 0xFFFF);
}

bool ItemActionPlayerOps::EventRun(Object& self, ItemActionObserveManager* observer, const uint32_t words[4],
                                   Object* first, Object* second, itemfeature::ItemActionResults& results,
                                   uint16_t key) {
    // Without an observer nothing runs, and the answer tells just whether the caller's results
    // already held something.
    if (observer == nullptr || words == nullptr) return !results.empty();
    const ItemActionEvent e = EventOf(words, self, first, second);
    return observer->EventRun(&results, &e, key);
}

bool ItemActionPlayerOps::EventRunSkill(Object& self, ItemActionObserveManager* observer,
                                        itemfeature::ItemActionResults& results, uint16_t skill, int kind,
                                        Object* cause) {
    // The kind is passed on as the event's query sub type, and the cause becomes the second
    // object.
    return observer != nullptr && observer->EventRunSkill(&results, skill, uint32_t(kind), &self, cause);
}

bool ItemActionPlayerOps::EventRunAttack(Object&, ItemActionObserveManager* observer,
                                         itemfeature::ItemActionResults& results, Object* attacker, Object* target,
                                         int value) {
    return observer != nullptr && observer->EventRunAttack(attacker, target, uint32_t(value), &results);
}

void ItemActionPlayerOps::so_GetItemActionObserves(Object& self) {
    item_action::so_GetItemActionObserves(self);
    // Periodic checks begin once the observers are registered, and a later registration starts
    // their interval anew.
    if (ItemActionObserveManager* m = ManagerOf(self)) m->StartPeriodic();
}

void ItemActionPlayerOps::sp_ItemActionRoutine(Object& self) {
    if (ItemActionObserveManager* m = ManagerOf(self)) m->Routine();
}

void ItemActionPlayerOps::sp_ItemActionRegister(Object& self) {
    // Drops the cool times a former holder of this handle left behind. It must come before those
    // from the world are read in, or it would wipe them as well.
    if (ItemActionObserveManager* m = ManagerOf(self)) m->ClearCoolTimes();
}

void ItemActionPlayerOps::sp_ItemActionCoolTimesFromWorld(Object& self, const uint8_t* records, int count) {
    if (ItemActionObserveManager* m = ManagerOf(self); m != nullptr && records != nullptr && count > 0)
        m->CoolTimesFromWorld(records, count);
}

void ItemActionPlayerOps::sp_ItemActionSave(Object& self, bool toWorld) {
    ItemActionObserveManager* m = ManagerOf(self);
    if (m == nullptr) return;
    // Finished cool times are dropped first so that they are not saved.
    m->ExpireCoolTimes();
    if (toWorld)
        m->SendCoolTimes2World();
    else
        m->SendCoolTimes2DB();
}

bool ItemActionPlayerOps::sp_ItemActionCoolTimeReset(Object& self) {
    ItemActionObserveManager* m = ManagerOf(self);
    if (m == nullptr) return false;
    m->SendCoolTimeReset();
    return true;
}

bool ItemActionPlayerOps::AddItemActionsOfItem(Object& self, uint16_t itemID) {
    return item_action::AddItemActionsOfItem(itemID, self);
}

bool ItemActionPlayerOps::DelItemActionsOfItem(Object& self, uint16_t itemID) {
    return item_action::DelItemActionsOfItem(itemID, self);
}

void ItemActionPlayerOps::so_ply_ItemAction_Equip(Object& self, uint16_t itemID, bool on) {
    EquipChange(self, itemID, on);
}

void ItemActionPlayerOps::sp_ItemActionWornBefore(Object& self, itemfeature::WornItems& worn) {
    // Without a manager the snapshot is left as the caller made it; FollowWorn returns early in
    // that case too.
    if (ManagerOf(self) != nullptr) TakeWorn(self, worn);
}

void ItemActionPlayerOps::sp_ItemActionWornAfter(Object& self, const itemfeature::WornItems& worn) {
    FollowWorn(self, worn);
}

void ItemActionPlayerOps::sp_ItemActionAbstate(Object& self, uint16_t abstateIndex, bool attached) {
    AbstateAttached(self, abstateIndex, attached);
}

void ItemActionPlayerOps::so_ply_EnchantActionUse(Object& self, uint16_t stone) {
    item_action::so_ply_EnchantActionUse(self, stone);
}

int32_t ItemActionPlayerOps::sp_AreaDamageReduction(Object& self, Object* attacker, int32_t damage) {
    return AreaDamageReduction(self, attacker, damage);
}

} // namespace item_action
