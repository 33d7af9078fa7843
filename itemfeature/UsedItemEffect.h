#pragma once
// What using an item does. Every item id has one entry {effect row, effect
// object, use skill, show flag}; the effect objects are stateless strategy
// objects that the item-use road (itemfeature/ItemUse.h) asks four
// questions: may the item be used now, does it act at once, what goes to the
// database after the cast, and what happens once the database agreed.
#include <cstdint>
#include <vector>

#include "foundation/DataReader.h"
#include "item/ItemRecord.h"
#include "itemfeature/ItemFeatureTableRows.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}
class ItemBag;
class ItemInventoryCell;

namespace UseEffect {

using Player = OrvelObjectClass::OrvelPlayer;
struct UsedItemEntry;

// The item-use answers (12/22) that the effects give.
enum UseCode : uint16_t {
    kUseDone = 1792,
    kUseNotNow = 1793,
    kUseInvalid = 1794,
    kUseEmpty = 1795,
    kUseNotConsumable = 1796,
    kUseLevel = 1800,
    kUseClass = 1801,
    kUseLocked = 1802,
    kUseNoSkill = 1805,
    kUseCasting = 1806,
    kUseMap = 1808,
    kUseTableRefused = 1811,
    kUseNoAction = 1826,
    // The ride items and their food.
    kUseRideCoolTime = 4290,
    kUseRideNotNow = 4291,
    kUseRideCasting = 4292,
    kUseRideWrongFood = 4295,
    kUseRideMap = 4296,
    kUseRideNotHungry = 4297,
    kUseRideNotLearned = 4298,
};

// ItemUseEffect.orv, read in place: three (kind, value) pairs and the state.
namespace EffectRow {
constexpr size_t kItemName = 0, kNameWidth = 32;
constexpr size_t kKindA = 32, kValueA = 36, kKindB = 38, kValueB = 42, kKindC = 44, kValueC = 48;
constexpr size_t kAbstateName = 50;
constexpr size_t kAbstateIndex = 82;  // replaced at load
constexpr uint32_t kNothing = 10;
constexpr uint32_t kNoAbstate = 792;
struct Pair {
    uint32_t kind;
    uint16_t value;
};
Pair PairOf(const ItemUseEffect& row, int i);
uint32_t AbstateOf(const ItemUseEffect& row);
} // namespace EffectRow

class UseItemBase {
public:
    virtual ~UseItemBase() = default;
    virtual uint16_t uib_CanUseItem(Player& p, ItemInventoryCell* cell) const;
    virtual bool uib_DirectUse(Player& p, uint8_t slot, ItemInventoryCell* cell) const;
    virtual void uib_AfterCast(Player& p, ItemBag& box, uint16_t itemID, uint8_t slot) const;
    virtual void uib_Effect(Player& p, const ItemRecord& used, const UsedItemEntry& entry) const;
};

// Consumes one item through the game database after the cast; the effect
// runs when the database agreed.
class UseItemNormal : public UseItemBase {
public:
    void uib_AfterCast(Player& p, ItemBag& box, uint16_t itemID, uint8_t slot) const override;
};

struct UsedItemEntry {
    const ItemUseEffect* row = nullptr;
    const UseItemBase* effect = nullptr;
    uint16_t skill = 0xFFFF;
    uint8_t show = 0;
};

class UsedItemEffect {
public:
    static constexpr uint16_t kNoSkill = 0xFFFF;

    // The table at start; a bad row stops the server.
    void uie_Load();
    // The entry of the id; entry 0 for an id at or past the table.
    const UsedItemEntry& uie_GetEntry(uint16_t itemID) const;
    void uie_SetEffect(uint16_t itemID, const UseItemBase* effect, uint16_t skill);
    void uie_SetShow(uint16_t itemID, uint8_t show);
    // The skill id of an active skill by name; kNoSkill (with a line) when
    // the name is unknown, passive or has no skill record.
    uint16_t uie_UseSkillID(const char* name) const;
    // The skill of the name in an item's info row; none for "-" or empty.
    uint16_t uie_ItemSkill(uint16_t itemID) const;
    // The stage "sun" keeps the skills of riding and of summoning a pet.
    void uie_KeepRideSkills(uint16_t ride, uint16_t summonPet) {
        rideSkill_ = ride;
        summonPetSkill_ = summonPet;
    }
    uint16_t uie_RideSkill() const { return rideSkill_; }
    uint16_t uie_SummonPetSkill() const { return summonPetSkill_; }

    // The table over the loaded item table and the ItemUseEffect rows;
    // false (with the line) at a bad row.
    bool uie_Build(const ItemUseEffect* rows, uint32_t count);
    void uie_Reset(uint32_t count);
    bool uie_AttachRows(const ItemUseEffect* rows, uint32_t count);
    const ItemUseEffect& uie_DefaultRow() const { return defaultRow_; }

private:
    bool AttachRow(const ItemUseEffect& row);

    std::vector<UsedItemEntry> entries_;
    std::vector<ItemUseEffect> ownRows_;
    ItemUseEffect defaultRow_{};
    BinaryDataBox<ItemUseEffect> rows_;
    uint16_t rideSkill_ = kNoSkill;
    uint16_t summonPetSkill_ = kNoSkill;
};

extern UsedItemEffect g_UsedItemEffect;

// The effect objects, one of each (UseItemEffects.cpp).
const UseItemBase& DefaultEffect();
const UseItemBase& NoEffect();
const UseItemBase& ByTable();
const UseItemBase& ByAbstate();
const UseItemBase& AmountHP();
const UseItemBase& AmountSP();
const UseItemBase& Roar();
const UseItemBase& Pet();
const UseItemBase& ItemPackage();
const UseItemBase& SkillErase();
const UseItemBase& JustReviveAtDead();
const UseItemBase& LicenseClear();
const UseItemBase& BossMobDetect();
// Containers (UseItemContainers.cpp).
const UseItemBase& Chest();
const UseItemBase& Capsule();
const UseItemBase& SkillDummy2Real();
// The mystery vault box (MysteryVault.cpp).
const UseItemBase& MysteryBolt();
// Travel items (TravelItems.cpp).
const UseItemBase& RecallScroll();
const UseItemBase& SkillScroll();  // UseItemSkillScroll.cpp
// Ride items and their food (UseEffectRide.cpp); the mover's ride items
// and food take them once the mover tables are read.
const UseItemBase& Ride();
const UseItemBase& HorseFood();
void RegisterMoverItems();
// Action items (UseEffectActionItem.cpp).
const UseItemBase& ActionItem();
// The function keywords of "World/ItemUseFunction.txt" and the item
// classes; null for an unknown keyword.
const UseItemBase* EffectOfKeyword(const char* keyword);
const UseItemBase* EffectOfClass(uint32_t itemClass);

} // namespace UseEffect
