#pragma once
// neutral-owner: itemfeature
// What world calls in the item-use, upgrade and production subsystem.
// Header only: the neutral bodies answer until the subsystem installs its
// behaviour for the kinds (ObjectOpsTable) at start.
#include <cstdint>
#include <vector>

#include "foundation/ServiceSlot.h"
#include "world/ObjectOpsTable.h"

class ItemActionObserveManager;
struct ItemRecord;

namespace itemfeature {

// What the player's charged (premium) effects give its parameters and
// experience; without premium effects every rate is unchanged.
struct ChargedParameters {
    uint8_t allStats = 0;            // added to each primary stat
    uint16_t attackRate = 1000;      // per mille
    uint16_t defenceRate = 1000;
    uint16_t hpRate = 1000;
    uint16_t spRate = 1000;
    uint16_t attackDisplay = 1024;   // per 1024, what the client is shown
    uint16_t defenceDisplay = 1024;
    uint16_t expRate = 1000;
    uint8_t expLock = 0;             // 1: no experience is gained
    uint16_t hpStoneRate = 1000;
    uint16_t spStoneRate = 1000;
    uint8_t deathProtection = 0;     // set: a death costs no experience
    uint16_t dropRate = 1000;        // per mille, the monster drops of the player's kills
};

// The per-mille rates an item-action event collected.
using ItemActionResults = std::vector<int32_t>;

// What the 30 equipment slots hold, by item and registration number, with
// the three socket stones of each (taken by the caller's stack, so that a
// change inside another change keeps its own picture).
struct WornItems {
    static constexpr int kSlots = 30, kSockets = 3;
    bool taken = false;
    uint16_t item[kSlots] = {};
    uint64_t regNo[kSlots] = {};
    uint16_t stone[kSlots][kSockets] = {};
};

class ObjectOps {
public:
    virtual ~ObjectOps() = default;
    static ObjectOps& Of(const OrvelObjectClass::OrvelObject& o) { return ObjectOpsTable<ObjectOps>::Of(o); }

    // The object's item-action observer; players have one, others none.
    virtual ItemActionObserveManager* so_GetItemActionObserver(OrvelObjectClass::OrvelObject& self) {
        return (void)self, nullptr;
    }
    // ItemActionObserveManager::EventRunAll: one event record (four words,
    // the attacker and the target) through the observer's item actions; the
    // results of those that fire are appended to the list. True when the
    // list then holds any result.
    virtual bool EventRunAll(OrvelObjectClass::OrvelObject& self, ItemActionObserveManager* observer,
                             const uint32_t words[4], OrvelObjectClass::OrvelObject* attacker,
                             OrvelObjectClass::OrvelObject* target, ItemActionResults& results) {
        (void)self, (void)observer, (void)words, (void)attacker, (void)target;
        return !results.empty();
    }

    // ItemActionObserveManager::EventRun: the same event through the
    // observers whose item id is the key only (0xFFFF: all), first and
    // second as the event's two objects.
    virtual bool EventRun(OrvelObjectClass::OrvelObject& self, ItemActionObserveManager* observer,
                          const uint32_t words[4], OrvelObjectClass::OrvelObject* first,
                          OrvelObjectClass::OrvelObject* second, ItemActionResults& results, uint16_t key) {
        (void)self, (void)observer, (void)words, (void)first, (void)second, (void)key;
        return !results.empty();
    }
    // The item actions' life with the character: the login rebuild, the
    // periodic checks and cool-time expiry of the routine, the clear at the
    // character's registration, the world manager's cool times (4/208
    // records of 10 bytes), the saves (16/35, or 16/52 to the world manager)
    // and the operator's reset (false without a manager).
    virtual void so_GetItemActionObserves(OrvelObjectClass::OrvelObject& self) { (void)self; }
    virtual void sp_ItemActionRoutine(OrvelObjectClass::OrvelObject& self) { (void)self; }
    virtual void sp_ItemActionRegister(OrvelObjectClass::OrvelObject& self) { (void)self; }
    virtual void sp_ItemActionCoolTimesFromWorld(OrvelObjectClass::OrvelObject& self, const uint8_t* records,
                                                 int count) {
        (void)self, (void)records, (void)count;
    }
    virtual void sp_ItemActionSave(OrvelObjectClass::OrvelObject& self, bool toWorld) { (void)self, (void)toWorld; }
    virtual bool sp_ItemActionCoolTimeReset(OrvelObjectClass::OrvelObject& self) { return (void)self, false; }
    // AddItemActionsOfItem / DelItemActionsOfItem: the item's actions on the
    // player; so_ply_ItemAction_Equip: an equipped item put on (on) or taken
    // off with its stones and its set's count.
    virtual bool AddItemActionsOfItem(OrvelObjectClass::OrvelObject& self, uint16_t itemID) {
        return (void)self, (void)itemID, true;
    }
    virtual bool DelItemActionsOfItem(OrvelObjectClass::OrvelObject& self, uint16_t itemID) {
        return (void)self, (void)itemID, true;
    }
    virtual void so_ply_ItemAction_Equip(OrvelObjectClass::OrvelObject& self, uint16_t itemID, bool on) {
        (void)self, (void)itemID, (void)on;
    }

    // The worn items taken before an applied change of the items and the
    // item actions brought in line with them after it: what left its
    // equipment slot gives its actions back (with its stones and the set
    // counts it made), what came in registers them.
    virtual void sp_ItemActionWornBefore(OrvelObjectClass::OrvelObject& self, WornItems& worn) {
        (void)self, (void)worn;
    }
    virtual void sp_ItemActionWornAfter(OrvelObjectClass::OrvelObject& self, const WornItems& worn) {
        (void)self, (void)worn;
    }
    // An abstate attached to the object (or detached from it): the action of
    // its row, if any, registered (or unregistered).
    virtual void sp_ItemActionAbstate(OrvelObjectClass::OrvelObject& self, uint16_t abstateIndex, bool attached) {
        (void)self, (void)abstateIndex, (void)attached;
    }

    // The area damage reduction of a damaged player (the damage as it
    // stands in, the damage to take out); others take it whole.
    virtual int32_t sp_AreaDamageReduction(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* attacker,
                                           int32_t damage) {
        return (void)self, (void)attacker, damage;
    }

    // so_ply_EnchantActionUse: an enchant stone in the worn weapon whose
    // action fired wears by one use.
    virtual void so_ply_EnchantActionUse(OrvelObjectClass::OrvelObject& self, uint16_t stone) {
        (void)self, (void)stone;
    }

    // ItemActionObserveManager::EventRunSkill: runs the observer's item
    // actions of the event kind for the skill; true when one fired, with its
    // per-mille rates added to the results.
    virtual bool EventRunSkill(OrvelObjectClass::OrvelObject& self, ItemActionObserveManager* observer,
                               ItemActionResults& results, uint16_t skill, int kind,
                               OrvelObjectClass::OrvelObject* cause) {
        (void)self, (void)observer, (void)results, (void)skill, (void)kind, (void)cause;
        return false;
    }

    // ItemActionObserveManager::EventRunAttack (attacker, target, value:
    // 0 normal attack, 1 skill): the observer's item actions that scale a
    // hit's attack range; true when one fired, with its per-mille rates
    // added to the results.
    virtual bool EventRunAttack(OrvelObjectClass::OrvelObject& self, ItemActionObserveManager* observer,
                                ItemActionResults& results, OrvelObjectClass::OrvelObject* attacker,
                                OrvelObjectClass::OrvelObject* target, int value) {
        (void)self, (void)observer, (void)results, (void)attacker, (void)target, (void)value;
        return false;
    }

    // A flag of the player's running charged effects (13-15: the chat
    // colours shown); none without charged effects.
    virtual bool sp_ChargedEffectFlag(const OrvelObjectClass::OrvelObject& self, int flag) {
        return (void)self, (void)flag, false;
    }

    // SetItemData::SkillEffect::se_Clear: the shared set-item skill-effect
    // record back to its 17 rates of 1000, at the start of every mobile routine.
    virtual void se_Clear(OrvelObjectClass::OrvelObject& self) { (void)self; }

    // --- what the database's acknowledgements do ---
    // The wait of a mover upgrade for its answer.
    virtual void sp_SetMoverUpgradeWaiting(OrvelObjectClass::OrvelObject& self, int value) { (void)self, (void)value; }
    // The random-option change's answer after the stone was spent (the
    // acknowledgement's body after its command word).
    virtual void so_ply_RandOptChangeProcessConsumeAndCountingAckPacket(OrvelObjectClass::OrvelObject& self,
                                                                       const uint8_t* body, int n) {
        (void)self, (void)body, (void)n;
    }

    // The charged effects' values for the parameters and experience.
    virtual ChargedParameters sp_ChargedParameters(const OrvelObjectClass::OrvelObject& self) {
        return (void)self, ChargedParameters{};
    }
    // The weapon title's kill counter (true: the title counted it).
    virtual bool sp_WeaponTitleMobKill(OrvelObjectClass::OrvelObject& self, uint16_t mobId) {
        return (void)self, (void)mobId, false;
    }
    // The weapon title chosen as current title: false without an equipped
    // weapon one of whose three title slots holds value; otherwise the level
    // its kill count reaches and its row's name, the weapon's shown title set
    // to value and the weapon saved.
    virtual bool sp_SelectWeaponTitle(OrvelObjectClass::OrvelObject& self, uint16_t value, uint8_t* level,
                                      const char** text) {
        return (void)self, (void)value, (void)level, (void)text, false;
    }
    // An item an auto-use minimon uses from an inventory cell: the item-use
    // checks and cast of an ordinary use (an item of the normal list holding
    // an abnormal state is used only when the player lacks it at that
    // strength). False when it was not used.
    virtual bool sp_MinimonUseItem(OrvelObjectClass::OrvelObject& self, uint16_t cell, bool normalList) {
        return (void)self, (void)cell, (void)normalList, false;
    }
    // The end of an item-use cast: the item's entry in the item table, its
    // inventory slot and the flag (0: the client hears 12/26).
    virtual void smo_ply_ItemUse(OrvelObjectClass::OrvelObject& self, const void* itemEntry, uint8_t slot,
                                 uint8_t flag) {
        (void)self, (void)itemEntry, (void)slot, (void)flag;
    }
    // The end of an item-production cast: the recipe of the skill made
    // through the game database.
    virtual void smo_ply_ItemProduce(OrvelObjectClass::OrvelObject& self, uint16_t skillId) { (void)self, (void)skillId; }
    // The silver wing's delay in ms that the charged effects give.
    virtual uint32_t sp_SilverWingDelayMs(const OrvelObjectClass::OrvelObject& self) { return (void)self, 0; }
    // The street-booth steps of the charged effects (0-20).
    virtual uint8_t sp_ChargedBoothSteps(const OrvelObjectClass::OrvelObject& self) { return (void)self, 0; }
    // so_CharChargedBuffData (4/50): the list emptied and each 14-byte record
    // {slot, effect id, start, end} stored in its slot.
    virtual void so_CharChargedBuffData(OrvelObjectClass::OrvelObject& self, const uint8_t* records, int count) {
        (void)self, (void)records, (void)count;
    }
    // The login completion's refresh of the charged effects, and the
    // abnormal states of the restored ones after it.
    virtual void sp_ChargedLoginRefresh(OrvelObjectClass::OrvelObject& self) { (void)self; }
    virtual void sp_ChargedEffectAfterLoginComplete(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // The charged effects' and timed items' work of a world-time minute.
    virtual void sp_ChargedMinuteRoutine(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // The item-use lock applied (the database consumed the item): the
    // remembered use effect runs with a copy of the used item.
    virtual void uib_ApplyUseEffect(OrvelObjectClass::OrvelObject& self, const ItemRecord& used, const void* effect) {
        (void)self, (void)used, (void)effect;
    }
    // An item used by its own request rather than the use road (the revive
    // item): one item of the inventory slot consumed through the game
    // database with the item's use effect, which runs once the database
    // agreed. False when nothing was sent.
    virtual bool sp_ReviveItemConsume(OrvelObjectClass::OrvelObject& self, uint8_t slot) {
        return (void)self, (void)slot, false;
    }
    // Worn timed decorations without an end date get theirs; changed items
    // go on the equipment's pending view list (after an equip's answer).
    virtual void sp_DecorationActivCheck(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // The weapon of an equipment slot saves its title slots to the game
    // database (before it is taken off).
    virtual void iic_WeaponTitleSave(OrvelObjectClass::OrvelObject& self, int equipSlot) {
        (void)self, (void)equipSlot;
    }
};

// What the item kinds ask of item use and upgrade when an item is made or
// shown; the neutral answers hold until the tables behind them are built.
class Service {
public:
    // A random-option block: a count byte, then up to 8 entries of 3 bytes.
    static constexpr int kOptionBlockBytes = 25;

    virtual ~Service() = default;
    // ItemOptionsData::OptionCardStack::ocs_make: the random options of a
    // new item drawn from an option card stack into the block (never more
    // than its 8 entries); nothing drawn by default.
    virtual void ocs_make(uint16_t stack, uint8_t* optionBlock) { (void)stack, (void)optionBlock; }
    // GetEnchantSocketRateData: a weapon's number of sockets; -1 while the
    // socket data is not loaded.
    virtual int GetEnchantSocketRateData(uint16_t itemID) { return (void)itemID, -1; }
    // WeaponTitleData::wtd_Level: the title level (0-9) a kill count reaches.
    virtual uint8_t wtd_Level(uint16_t mobID, uint32_t kills) { return (void)mobID, (void)kills, 0; }
    // The weapon title named so in the title data's name index; 0xFFFF when unknown.
    virtual uint16_t wtd_TitleFromName(const char* name) { return (void)name, 0xFFFF; }
    // CostumWeaponItem_GetCharge: a costume item's starting charge.
    virtual uint32_t CostumWeaponItem_GetCharge(uint16_t itemID) { return (void)itemID, 0; }
};

inline Service& service() { return ServiceSlot<Service>::Get(); }
// Null restores the neutral service.
inline void Install(Service* s) { ServiceSlot<Service>::Install(s); }

// ItemActionResult_ApplyRate: the value scaled by every collected rate,
// unsigned and truncating at each step.
inline int32_t ItemActionResult_ApplyRate(const ItemActionResults& results, int32_t value) {
    uint64_t v = uint32_t(value);
    for (int32_t rate : results)
        v = uint32_t(v * uint32_t(rate) / 1000);
    return int32_t(uint32_t(v));
}
// ItemActionResult_Sum: the sum of the values.
inline int32_t ItemActionResult_Sum(const ItemActionResults& results) {
    int64_t sum = 0;
    for (int32_t v : results) sum += v;
    return int32_t(sum);
}

} // namespace itemfeature
