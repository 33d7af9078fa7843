#pragma once
// The seven item-action tables and the shared objects built from them once
// at start: range factors, conditions (with their object checks), effects
// and actions, the set, abstate and item lookups. Every object is owned by
// its table and never changed after loading. See docs/item-actions.md.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "itemfeature/ItemFeatureTableRows.h"

namespace OrvelObjectClass {
class OrvelObject;
}

// One event raised on a player's item actions. Kind/Value select the
// conditions; QueryType/QuerySubType ask for a kind of value (10: none).
struct ItemActionEvent {
    uint32_t Kind = 10;
    uint32_t Value = 0;
    uint32_t QueryType = 10;
    uint32_t QuerySubType = 0;
    OrvelObjectClass::OrvelObject* Owner = nullptr;
    OrvelObjectClass::OrvelObject* First = nullptr;
    OrvelObjectClass::OrvelObject* Second = nullptr;

    void iae_Init() { *this = ItemActionEvent{}; }
};

struct ItemActionResult {
    uint8_t fired = 0;
    int32_t value = 0;
};

namespace item_action {

using Object = OrvelObjectClass::OrvelObject;

// Target codes: an object check's parameter and an effect's TargetType.
namespace Target {
constexpr uint32_t kEnemy = 0, kSelf = 1, kParty = 2, kAll = 5, kEnemyPlayer = 7, kWarGuild = 9, kGuild = 10,
                   kRaid = 12, kOwner14 = 14, kEnemyOther15 = 15, kEnemyOther16 = 16, kOwner17 = 17;
}

// The object tests the targets and effects need; the defaults read the
// game objects, tests replace them.
struct Facts {
    virtual ~Facts() = default;
    virtual bool IsEnemy(Object& owner, Object* other);
    virtual uint16_t PartyNo(Object* o);   // 0xFFFF none
    virtual uint16_t RaidNo(Object* o);    // 0xFFFF none
    virtual uint32_t GuildNo(Object* o);   // 0 none
    virtual bool IsWarGuild(uint32_t a, uint32_t b);
    virtual uint32_t Level(Object& o);
    // Monster grade and type columns; false for an object without monster data.
    virtual bool MobColumns(Object* o, uint32_t* grade, uint32_t* type);
    // The line number of a player's class (1, 6, 11, 16, 21, 26); 0 for none.
    virtual uint32_t ClassLine(Object* o);
    virtual uint32_t RollPerMille();
};
Facts& CurrentFacts();
// Null restores the game's facts.
void SetFacts(Facts* facts);

// A test of the event's owner and one other object.
class IObjectTypeValidator {
public:
    explicit IObjectTypeValidator(uint32_t param) : param_(param) {}
    virtual ~IObjectTypeValidator() = default;
    virtual bool Test(Object* owner, Object* other) const = 0;

protected:
    uint32_t param_;
};
class TargetTypeValidator : public IObjectTypeValidator {
public:
    using IObjectTypeValidator::IObjectTypeValidator;
    bool Test(Object* owner, Object* other) const override;
};
class MobGradeTypeValidator : public IObjectTypeValidator {
public:
    using IObjectTypeValidator::IObjectTypeValidator;
    bool Test(Object* owner, Object* other) const override;
};
class MobTypeValidator : public IObjectTypeValidator {
public:
    using IObjectTypeValidator::IObjectTypeValidator;
    bool Test(Object* owner, Object* other) const override;
};
class CharClassValidator : public IObjectTypeValidator {
public:
    using IObjectTypeValidator::IObjectTypeValidator;
    bool Test(Object* owner, Object* other) const override;
};
// Kinds 0-3; null for another kind.
std::unique_ptr<IObjectTypeValidator> MakeValidator(uint32_t kind, uint32_t param);
// The relation a target code names between owner and other (as object check).
bool TargetRelation(uint32_t code, Object* owner, Object* other);

} // namespace item_action

class IActCondition {
public:
    explicit IActCondition(const ItemActionCondition& row);
    virtual ~IActCondition() = default;
    virtual bool Match(const ItemActionEvent& e) const;
    virtual bool ObjectTest(const ItemActionEvent& e) const;
    // Match, chance, distance, object test.
    bool Evaluate(const ItemActionEvent& e) const;
    const ItemActionCondition& Row() const { return row_; }

protected:
    const ItemActionCondition& row_;
    std::unique_ptr<item_action::IObjectTypeValidator> a_, b_;
};
class AttackTypeCondition : public IActCondition {
    using IActCondition::IActCondition;
};
class ABStateCondition : public IActCondition {
    using IActCondition::IActCondition;
};
class TargetActionCondition : public IActCondition {
    using IActCondition::IActCondition;
};
class ActiveSkillGroupCondition : public IActCondition {
    using IActCondition::IActCondition;
};
class EtcCondition : public IActCondition {
    using IActCondition::IActCondition;
};
class RangeCondition : public IActCondition {
public:
    RangeCondition(const ItemActionCondition& row, const ActionRangeFactor& factor)
        : IActCondition(row), factor_(factor) {}
    bool ObjectTest(const ItemActionEvent& e) const override;
    // The factor's measure of the owner; false for an unknown FactorType.
    static bool Measure(const ActionRangeFactor& f, item_action::Object& owner, uint32_t* out);

private:
    const ActionRangeFactor& factor_;
};

class IActEffect {
public:
    explicit IActEffect(const ItemActionEffect& row) : row_(row) {}
    virtual ~IActEffect() = default;
    virtual void Reserved1() const {}
    virtual void Reserved2() const {}
    virtual void SetAbstate() const {}
    virtual int32_t PassiveAnswer(const ItemActionEvent& e) const { return (void)e, row_.Value; }
    virtual int32_t ApplyTo(item_action::Object& target, const ItemActionEvent& e) const {
        return (void)target, (void)e, row_.Value;
    }
    virtual bool Applicable(const ItemActionEvent& e) const;
    // Applicability, targets, application.
    ItemActionResult Apply(const ItemActionEvent& e) const;
    const ItemActionEffect& Row() const { return row_; }

protected:
    // For the recover, abstate and dispel kinds: the event asks no value.
    bool AsksNoValue(const ItemActionEvent& e) const { return e.QueryType != 0 && e.QueryType != 5 && e.QueryType != 9; }
    const ItemActionEffect& row_;
};
class AttackTypeEffect : public IActEffect {
    using IActEffect::IActEffect;
};
class ActionImpowerTypeEffect : public IActEffect {
public:
    using IActEffect::IActEffect;
    int32_t PassiveAnswer(const ItemActionEvent& e) const override;
};
class ActionEffectTypeEffect : public IActEffect {
public:
    using IActEffect::IActEffect;
    int32_t PassiveAnswer(const ItemActionEvent& e) const override;
};
class RecoverTypeEffect : public IActEffect {
public:
    using IActEffect::IActEffect;
    bool Applicable(const ItemActionEvent& e) const override { return AsksNoValue(e); }
    int32_t ApplyTo(item_action::Object& target, const ItemActionEvent& e) const override;
};
class AbStateTypeEffect : public IActEffect {
public:
    using IActEffect::IActEffect;
    bool Applicable(const ItemActionEvent& e) const override { return AsksNoValue(e); }
    int32_t ApplyTo(item_action::Object& target, const ItemActionEvent& e) const override;
};
class DispelAttrTypeEffect : public IActEffect {
public:
    using IActEffect::IActEffect;
    bool Applicable(const ItemActionEvent& e) const override { return AsksNoValue(e); }
    int32_t ApplyTo(item_action::Object& target, const ItemActionEvent& e) const override;
};

class Action {
public:
    Action(uint16_t id, uint32_t coolTime, uint16_t group) : ActionID(id), CoolTime(coolTime), ActionGroup(group) {}
    // False (logged) for an unknown id; a condition or effect met twice is kept once.
    bool addCondition(uint16_t conditionID);
    bool addEffect(uint16_t effectID);
    // The first passing condition, then every effect; the last effect's result.
    ItemActionResult Run(const ItemActionEvent& e) const;

    uint16_t ActionID;
    uint32_t CoolTime;
    uint16_t ActionGroup;
    std::vector<const IActCondition*> conditions;
    std::vector<const IActEffect*> effects;
};

class ActionRangeFactors : public ITableBase<ActionRangeFactor, ActionRangeFactors> {
public:
    bool DataProcess() override;
    const ActionRangeFactor* getRangeFactor(uint32_t id) const;

private:
    std::map<uint32_t, const ActionRangeFactor*> index_;
};

class ItemActionConditions : public ITableBase<ItemActionCondition, ItemActionConditions> {
public:
    bool DataProcess() override;
    // Null, logged, for an unknown id.
    const IActCondition* Find(uint16_t id) const;

private:
    std::map<uint16_t, std::unique_ptr<IActCondition>> index_;
};

class ItemActionEffects : public ITableBase<ItemActionEffect, ItemActionEffects> {
public:
    bool DataProcess() override;
    const IActEffect* Find(uint16_t id) const;

private:
    std::map<uint16_t, std::unique_ptr<IActEffect>> index_;
};

class ItemActions : public ITableBase<ItemAction, ItemActions> {
public:
    bool DataProcess() override;
    const Action* Find(uint16_t id) const;

private:
    std::map<uint16_t, std::unique_ptr<Action>> index_;
};

class SetEffectTable : public ITableBase<SetEffect, SetEffectTable> {
public:
    // The first row of the name and count; false for count 0 or none.
    bool FindAction(const char* setName, uint32_t pieceCount, uint16_t* actionID) const;
};

class ActionEffectItemTable : public ITableBase<ActionEffectItem, ActionEffectItemTable> {
public:
    bool DataProcess() override;
    // The rows of an item in table order (none: empty).
    std::vector<const ActionEffectItem*> Rows(uint16_t itemID) const;
    const ActionEffectItem* FirstRow(uint16_t itemID) const;

private:
    std::multimap<uint16_t, const ActionEffectItem*> index_;
};

class ActionEffectAbStateTable : public ITableBase<ActionEffectAbState, ActionEffectAbStateTable> {
public:
    bool FindAction(const char* abstateName, uint16_t* actionID) const;
};

inline void LoadTable_ActionEffectAbState(const char* name) { LoadTable<ActionEffectAbStateTable>(name); }
inline void LoadTable_ActionEffectItem(const char* name) { LoadTable<ActionEffectItemTable>(name); }
inline void LoadTable_ActionRangeFactor(const char* name) { LoadTable<ActionRangeFactors>(name); }
inline void LoadTable_ItemAction(const char* name) { LoadTable<ItemActions>(name); }
inline void LoadTable_ItemActionCondition(const char* name) { LoadTable<ItemActionConditions>(name); }
inline void LoadTable_ItemActionEffect(const char* name) { LoadTable<ItemActionEffects>(name); }
inline void LoadTable_SetEffect(const char* name) { LoadTable<SetEffectTable>(name); }

namespace item_action {
// The loaded action of an id; null when unknown or not loaded.
const Action* FindAction(uint16_t id);
}
