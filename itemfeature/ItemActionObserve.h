#pragma once
// A player's item actions at run time: observers lent from one pool of
// 5000, the manager per player that runs events through them, and the cool
// times of its action groups that travel with the character (18/44 to the
// client, 16/35 to the database, 16/52 to the world manager, 4/208 back).
// See docs/item-actions.md.
#include <cstdint>
#include <vector>

#include "itemfeature/ItemActionTables.h"
#include "itemfeature/ItemFeatureService.h"

struct ItemActionObserve {
    uint16_t poolIndex = 0;
    const Action* iao_pAction = nullptr;
    uint16_t actionID = 0xFFFF;
    uint16_t itemID = 0xFFFF;
    uint8_t stone = 0;
};

class ItemActionObserveBuffer {
public:
    static constexpr int kSize = 5000;
    static ItemActionObserveBuffer& Get();

    // Null, logged, when the pool is empty.
    ItemActionObserve* alloc();
    // False for an observer that is not a lent one of this pool.
    bool free(ItemActionObserve* o);
    int FreeCount() const { return int(free_.size()); }

private:
    ItemActionObserveBuffer();
    ItemActionObserve entries_[kSize];
    bool lent_[kSize] = {};
    std::vector<uint16_t> free_;
};

struct ItemActionCoolTime {
    uint32_t start = 0;    // server tick
    uint32_t period = 0;   // ticks
    uint16_t group = 0;
    uint16_t actionID = 0;
    uint32_t setTick = 0;
};

class ItemActionObserveManager {
public:
    static constexpr int kMaxNest = 4;
    static constexpr uint32_t kPeriodicTicks = 20;

    void SetOwner(OrvelObjectClass::OrvelObject* owner) { owner_ = owner; }
    OrvelObjectClass::OrvelObject* Owner() const { return owner_; }

    // Register: false for an unknown action or an empty pool.
    bool AddAction(uint16_t actionID, uint16_t itemID);
    // The same with the action given (null refused).
    bool AddObserver(const Action* action, uint16_t actionID, uint16_t itemID);
    // Unregister the first observer of both ids.
    bool DelAction(uint16_t actionID, uint16_t itemID);
    void Clear();
    int ObserverCount() const { return int(observers_.size()); }
    const std::vector<ItemActionObserve*>& Observers() const { return observers_; }

    bool EventRun(itemfeature::ItemActionResults* results, const ItemActionEvent* e, uint16_t key);
    bool EventRunAll(itemfeature::ItemActionResults* results, const ItemActionEvent* e) {
        return EventRun(results, e, 0xFFFF);
    }
    bool EventRunSkill(itemfeature::ItemActionResults* results, uint16_t skill, uint32_t subType,
                       OrvelObjectClass::OrvelObject* caster, OrvelObjectClass::OrvelObject* target);
    bool EventRunAttack(OrvelObjectClass::OrvelObject* attacker, OrvelObjectClass::OrvelObject* target, uint32_t value,
                        itemfeature::ItemActionResults* results);

    void SetCoolTime(uint32_t ms, uint16_t group, uint16_t actionID);
    // Removes the entries whose period has passed; reads nothing before the
    // earliest entry is due.
    void ExpireCoolTimes();
    void ClearCoolTimes();
    const std::vector<ItemActionCoolTime>& CoolTimes() const { return coolTimes_; }
    // Whole seconds left of an entry, × 1000.
    static uint32_t RemainingMs(const ItemActionCoolTime& c, uint32_t now);

    void SendCoolTimes2Client();
    void SendCoolTimes2DB();
    void SendCoolTimes2World();
    void SendCoolTimeReset();
    // 4/208's records {16-bit action id, 64-bit end in wall seconds}.
    void CoolTimesFromWorld(const uint8_t* records, int count);

    // The periodic checks (every 20 ticks from the login completion).
    void StartPeriodic();
    void Routine();
    // The tick from which Routine may have work; false while it has none.
    // A due made earlier raises the owner's mark (OrvelPlayer::kWorkItemAction).
    bool NextDue(uint32_t* tick) const;

private:
    void RunPeriodic();
    void RecomputeDue();
    void DueMoved() const;
    // Records of the cool times with their end in wall seconds; count.
    int FillEndRecords(uint8_t* out, int room) const;

    std::vector<ItemActionObserve*> observers_;
    std::vector<ItemActionCoolTime> coolTimes_;
    OrvelObjectClass::OrvelObject* owner_ = nullptr;
    uint32_t expireDue_ = 0;
    bool expireArmed_ = false;
    uint32_t nextPeriodic_ = 0;
    bool periodicOn_ = false;
    int nest_ = 0;
};

namespace item_action {

// The manager of a player; null for every other object.
ItemActionObserveManager* ManagerOf(OrvelObjectClass::OrvelObject& o);

// The item's ActionEffectItem rows registered (or unregistered) in table
// order with the item id; false at the first failure, true without rows.
bool AddItemActionsOfItem(uint16_t itemID, OrvelObjectClass::OrvelObject& player);
bool DelItemActionsOfItem(uint16_t itemID, OrvelObjectClass::OrvelObject& player);
// The login rebuild from equipment, stones, sets and abstates.
void so_GetItemActionObserves(OrvelObjectClass::OrvelObject& player);
// The actions of one equipped item taken away (its stones, its set count).
void so_ply_ItemAction_UnEquip(OrvelObjectClass::OrvelObject& player, uint16_t itemID);
// The actions of one item just put on (its stones, its set's new count).
void so_ply_ItemAction_Equip(OrvelObjectClass::OrvelObject& player, uint16_t itemID);
// The worn items taken, and the actions brought in line with them after a
// change of the equipment (items, their stones, the set counts).
void TakeWorn(OrvelObjectClass::OrvelObject& player, itemfeature::WornItems& worn);
void FollowWorn(OrvelObjectClass::OrvelObject& player, const itemfeature::WornItems& before);
// An abstate attached to or detached from an object.
void AbstateAttached(OrvelObjectClass::OrvelObject& o, uint16_t index, bool attached);

// The player behaviour of the item actions; the players' item-feature
// behaviour derives from it.
class ItemActionPlayerOps : public itemfeature::ObjectOps {
public:
    ItemActionObserveManager* so_GetItemActionObserver(OrvelObjectClass::OrvelObject& self) override;
    bool EventRunAll(OrvelObjectClass::OrvelObject& self, ItemActionObserveManager* observer, const uint32_t words[4],
                     OrvelObjectClass::OrvelObject* attacker, OrvelObjectClass::OrvelObject* target,
                     itemfeature::ItemActionResults& results) override;
    bool EventRun(OrvelObjectClass::OrvelObject& self, ItemActionObserveManager* observer, const uint32_t words[4],
                  OrvelObjectClass::OrvelObject* first, OrvelObjectClass::OrvelObject* second,
                  itemfeature::ItemActionResults& results, uint16_t key) override;
    bool EventRunSkill(OrvelObjectClass::OrvelObject& self, ItemActionObserveManager* observer,
                       itemfeature::ItemActionResults& results, uint16_t skill, int kind,
                       OrvelObjectClass::OrvelObject* cause) override;
    bool EventRunAttack(OrvelObjectClass::OrvelObject& self, ItemActionObserveManager* observer,
                        itemfeature::ItemActionResults& results, OrvelObjectClass::OrvelObject* attacker,
                        OrvelObjectClass::OrvelObject* target, int value) override;
    void so_GetItemActionObserves(OrvelObjectClass::OrvelObject& self) override;
    void sp_ItemActionRoutine(OrvelObjectClass::OrvelObject& self) override;
    void sp_ItemActionRegister(OrvelObjectClass::OrvelObject& self) override;
    void sp_ItemActionCoolTimesFromWorld(OrvelObjectClass::OrvelObject& self, const uint8_t* records,
                                         int count) override;
    void sp_ItemActionSave(OrvelObjectClass::OrvelObject& self, bool toWorld) override;
    bool sp_ItemActionCoolTimeReset(OrvelObjectClass::OrvelObject& self) override;
    bool AddItemActionsOfItem(OrvelObjectClass::OrvelObject& self, uint16_t itemID) override;
    bool DelItemActionsOfItem(OrvelObjectClass::OrvelObject& self, uint16_t itemID) override;
    void so_ply_ItemAction_Equip(OrvelObjectClass::OrvelObject& self, uint16_t itemID, bool on) override;
    void sp_ItemActionWornBefore(OrvelObjectClass::OrvelObject& self, itemfeature::WornItems& worn) override;
    void sp_ItemActionWornAfter(OrvelObjectClass::OrvelObject& self, const itemfeature::WornItems& worn) override;
    void sp_ItemActionAbstate(OrvelObjectClass::OrvelObject& self, uint16_t abstateIndex, bool attached) override;
    void so_ply_EnchantActionUse(OrvelObjectClass::OrvelObject& self, uint16_t stone) override;
    int32_t sp_AreaDamageReduction(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* attacker,
                                   int32_t damage) override;
};

} // namespace item_action
