// The use-effect objects: the base, the consumption, the table-driven
// potions, the state items, the amount potions, the roar and the pet item.
#include <cstring>

#include "abstate/AbstateService.h"
#include "abstate/ReviveCommands.h"
#include "combat/skill/CharacterSkillStore.h"
#include "combat/skill/SkillCast.h"
#include "combat/skill/SkillTeach.h"
#include "combat/CombatService.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/RandomTable.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemService.h"
#include "item/ItemUseResult.h"
#include "itemfeature/ItemUse.h"
#include "itemfeature/StatReset.h"
#include "itemfeature/StateItemDataBox.h"
#include "itemfeature/UsedItemEffect.h"
#include "itemfeature/UseItemCardOpen.h"
#include "itemfeature/UseItemMiniHouse.h"
#include "itemfeature/UseItemTable.h"
#include "itemfeature/WingItems.h"
#include "itemfeature/WeddingItems.h"
#include "mob/PetSystem.h"
#include "player/PlayerService.h"
#include "world/FieldListRow.h"
#include "world/FieldMapBase.h"
#include "world/AxialListVisitors.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace UseEffect {

// The base answers stand for an effect that overrides nothing: the check refuses with kUseInvalid,
// direct use returns false, and the two later steps do nothing. An effect class therefore has to
// override uib_CanUseItem to be usable through the check.
uint16_t UseItemBase::uib_CanUseItem(Player&, ItemInventoryCell*) const { return kUseInvalid; }
bool UseItemBase::uib_DirectUse(Player&, uint8_t, ItemInventoryCell*) const { return false; }
void UseItemBase::uib_AfterCast(Player&, ItemBag&, uint16_t, uint8_t) const {}
void UseItemBase::uib_Effect(Player&, const ItemRecord&, const UsedItemEntry&) const {}

// Hands this effect object to Consume together with the item ID and slot, so the spending is tied
// to the effect that asked for it. Classes derived straight from UseItemBase keep the empty step
// instead and spend nothing after a cast.
void UseItemNormal::uib_AfterCast(Player& p, ItemBag&, uint16_t itemID, uint8_t slot) const {
    item_use::Consume(p, *this, itemID, slot);
}

namespace {

// Passes the check and leaves uib_Effect empty, so being spent after the cast is all that happens
// to the item.
class UseItemNoEffect final : public UseItemNormal {
public:
    uint16_t uib_CanUseItem(Player&, ItemInventoryCell*) const override { return kUseDone; }
};

class UseItemItemPackage final : public UseItemNormal {
public:
    uint16_t uib_CanUseItem(Player&, ItemInventoryCell*) const override { return kUseDone; }
};

// Works on the three kind and value pairs of the item's ItemUseEffect row. The check and the
// effect both go through item_table, which gives each kind its condition and its action.
class UseItemByTable final : public UseItemNormal {
public:
    uint16_t uib_CanUseItem(Player& p, ItemInventoryCell* cell) const override {
        if (cell == nullptr) return kUseTableRefused;
        // An ID beyond the table still gets an entry (that of item 0, or an empty one), so the
        // row, not the reference, is what has to be tested.
        const UsedItemEntry& e = g_UsedItemEffect.uie_GetEntry(cell->iic_Item.ir_ItemID);
        if (e.row == nullptr) return kUseTableRefused;
        // One passing pair is enough. With pair 0 restoring HP and pair 1 restoring SP, a player
        // at full HP but short of SP fails at i = 0, passes at i = 1 and may use the item.
        for (int i = 0; i < 3; ++i) {
            const EffectRow::Pair pair = EffectRow::PairOf(*e.row, i);
            if (item_table::sp_CanUseItemCheck_ByTable(p, pair.kind, pair.value, e.row) != 0) return kUseDone;
        }
        return kUseTableRefused;
    }
    // Every pair is applied, whether or not its own condition passed.
    void uib_Effect(Player& p, const ItemRecord&, const UsedItemEntry& entry) const override {
        if (entry.row == nullptr) return;
        for (int i = 0; i < 3; ++i) {
            const EffectRow::Pair pair = EffectRow::PairOf(*entry.row, i);
            item_table::so_ply_ItemEffect(p, pair.kind, pair.value, entry);
        }
    }
};

class UseItemByAbstate final : public UseItemNormal {
public:
    uint16_t uib_CanUseItem(Player&, ItemInventoryCell* cell) const override {
        // The same lookup is made again by the effect, so an item without a state entry is refused
        // here before it can be cast or spent.
        return cell != nullptr && g_StateItemDataBox.sidb_Find(cell->iic_Item.ir_ItemID) != nullptr ? kUseDone
                                                                                                       : kUseInvalid;
    }
    void uib_Effect(Player& p, const ItemRecord& used, const UsedItemEntry&) const override {
        // The per-mille draw is made once per use and passed in, which keeps the choice of the
        // state's row inside item_table a plain function of item and draw.
        item_table::UseItemByAbstate_Effect(p, used.ir_ItemID, g_RandomTable.rt_PerMille());
    }
};

// Derives from UseItemBase and not from UseItemNormal because the potion isn't spent as one piece:
// each use takes only the healed points off its stored amount, and item_table destroys it when the
// amount is used up.
class UseItemAmount final : public UseItemBase {
public:
    explicit UseItemAmount(bool hp) : hp_(hp) {}
    uint16_t uib_CanUseItem(Player&, ItemInventoryCell*) const override { return kUseDone; }
    bool uib_DirectUse(Player& p, uint8_t slot, ItemInventoryCell*) const override {
        if (hp_)
            item_table::sp_UseAmountHP(p, slot);
        else
            item_table::sp_UseAmountSP(p, slot);
        // Sent whatever the heal did. At full points item_table returns early without touching the
        // item, and the client still gets kUseDone as the answer to its request.
        item_use::so_ply_ItemUseResultPacket(p, kUseDone, item_use::kInventoryBox);
        return true;
    }

private:
    bool hp_;
};

// Supplies only the effect and no check or direct use of its own.
class UseItemRoar final : public UseItemNormal {
public:
    void uib_Effect(Player& p, const ItemRecord&, const UsedItemEntry&) const override {
        item_use::so_ply_RoarItemUseSuccess(p);
    }
};

// The pet item's refusals, those marked "told" also as the pet use-item
// failure (53/17).
enum PetUseCode : uint16_t {
    kPetNoMap = 13378,
    kPetNoMapRow = 13379,
    // Returned without a packet on a mini-house map, but sent as 53/17 when the map row's
    // item-drop field is 0.
    kPetMapRefuses = 13380,
    kPetWrongMode = 13381,
    // Covers three cases: a cast that hasn't ended and a running re-use time, both told to the
    // client, and a pet already in kCasting, which is only returned.
    kPetBusy = 13403,
    kPetInPlace = 13404,
    kPetLinking = 13405,
    kPetOddState = 13408,
};
constexpr uint8_t kMiniHouseMap = 2;

// Returns the code it was given so that a check can tell the client and refuse in one statement.
// The refusal stands even if the packet can't be finished.
uint16_t PetRefusal(Player& p, uint16_t code) {
    PacketBuilder<8> out;
    PacketBuild b(out, 53, 17);
    b.u16(code);
    if (b.pb_Finish()) p.so_SendProtocol(out);
    return code;
}

// The pet's re-use time is the cool time its summon gives the summon skill
// (PupCoolTime): the learned-skill list keeps it, and carries it through the
// character's saves and zone links. A player who never learned the skill
// gets no cool time from a summon, so nothing waits.
bool PetReuseTimeCome(Player& p) {
    const uint16_t skill = g_UsedItemEffect.uie_SummonPetSkill();
    // Without a summon skill there is no cool time to look up, so the pet counts as ready.
    if (skill == UsedItemEffect::kNoSkill) return true;
    const CharaterSkillList& skills = CharacterSkillStore::OfPlayer(p).skills;
    return !skills.csl_IsLearn(skill) || skills.csl_CoolTimeCheck(skill);
}

// The pet item: the map, the pet's re-use time and the pet's state decide;
// a pet item in modes 1 and 2 starts the summon cast.
class UseItemPet final : public UseItemNormal {
public:
    // The order matters: the map row can be read only after the map is known, and the pet's own
    // state is asked last, when map, running cast and re-use time have all let the use through.
    // The first refusal decides the code.
    uint16_t uib_CanUseItem(Player& p, ItemInventoryCell*) const override {
        const FieldMapBase* map = p.so_GetFieldMap();
        if (map == nullptr) return PetRefusal(p, kPetNoMap);
        const uint8_t* row = map->fm_GetFieldRow();
        if (row == nullptr) return PetRefusal(p, kPetNoMapRow);
        if (row[FieldListRow::kMapKind] == kMiniHouseMap) return kPetMapRefuses;
        if (row[FieldListRow::kItemDrop] == 0) return PetRefusal(p, kPetMapRefuses);
        if (skillcast::CastEnd(p) != 0) return PetRefusal(p, kPetBusy);
        if (!PetReuseTimeCome(p)) return PetRefusal(p, kPetBusy);
        const pets::PetRecord* r = pets::FindRecord(p);
        // A player without a pet record is treated like one in state kNone and may go on to the
        // mode test.
        switch (r != nullptr ? r->info.state : uint32_t(pets::kNone)) {
        case pets::kNone:
        case pets::kSummonedNew:
        case pets::kSummoned: {
            const uint8_t mode = p.so_GetMode();
            // Modes 0 and 3 to 7 are refused. Mode 1 or 2 passes here and also starts the cast in
            // uib_DirectUse; a mode of 8 or more passes here but starts nothing there.
            return mode == 0 || (mode >= 3 && mode <= 7) ? PetRefusal(p, kPetWrongMode) : uint16_t(kUseDone);
        }
        case pets::kCasting: return kPetBusy;
        case pets::kSummoning:
        case pets::kCreating:
        case pets::kCreated: return kPetInPlace;
        case pets::kLinkResummon: return kPetLinking;
        default: return kPetOddState;
        }
    }
    bool uib_DirectUse(Player& p, uint8_t slot, ItemInventoryCell* cell) const override {
        const uint8_t mode = p.so_GetMode();
        // Returning true ends the direct use without a cast. The mode is read again here, since
        // this method doesn't rely on the check's result.
        if (mode != 1 && mode != 2) return true;
        // The cell is tested again before the cast, as the slot alone is passed on: it must hold
        // an item of class 36, the class that EffectOfClass maps to this effect.
        if (cell == nullptr || cell->iic_Kind == nullptr || cell->iic_Kind->iac_ItemClass() != 36) return false;
        pets::sp_PetSystem_Cast(p, slot);
        return true;
    }
};

// Used by the skill unlearn request: the erase goes to the database once
// the item is spent.
class UseItemSkillErase final : public UseItemNormal {
public:
    void uib_Effect(Player& p, const ItemRecord&, const UsedItemEntry&) const override {
        skillteach::so_ply_SkillEraseItemUseSuccess(p);
    }
};

// The revive item, used by the revive request while dead.
class UseItemJustReviveAtDead final : public UseItemNormal {
public:
    void uib_Effect(Player& p, const ItemRecord&, const UsedItemEntry&) const override {
        ReviveCommands::uib_Effect_JustReviveAtDead(p);
    }
};

// The client goes on with the weapon title's licence clear, which names
// the item's cell; nothing is spent here.
class UseItemLicenseClear final : public UseItemNormal {
public:
    uint16_t uib_CanUseItem(Player&, ItemInventoryCell*) const override { return kUseDone; }
    bool uib_DirectUse(Player& p, uint8_t slot, ItemInventoryCell*) const override {
        item_use::so_ply_ItemUseResultPacket(p, kUseDone, item_use::kInventoryBox);
        PacketBuilder<8> out;
        PacketBuild b(out, 36, 11);
        // Box and cell share one 16-bit value: the box type sits above the low 10 bits, the slot
        // within them. Slot 5 gives box * 1024 + 5, and an 8-bit slot (255 at most) can't reach
        // the box bits.
        b.u16(uint16_t(ItemBoxType::Inventory << 10 | slot));
        if (b.pb_Finish()) p.so_SendProtocol(out);
        return true;
    }
};

// Every boss of the map shows itself; the item stays.
class UseItemBossMobDetect final : public UseItemNormal {
public:
    uint16_t uib_CanUseItem(Player&, ItemInventoryCell*) const override { return kUseDone; }
    bool uib_DirectUse(Player& p, uint8_t, ItemInventoryCell*) const override {
        // Without a map there is nothing to scan, but the use is still answered below.
        if (p.so_GetFieldMap() != nullptr) {
            AxialListBossFind scan;
            p.so_AllInMap1(&scan, true);
        }
        item_use::so_ply_ItemUseResultPacket(p, kUseDone, item_use::kInventoryBox);
        return true;
    }
};

// The effects hold no player data, so one constant object of each serves every use. Item entries
// and the keyword table keep the addresses of these objects, which live as long as the program.
const UseItemNoEffect kNoEffect;
const UseItemSkillErase kSkillErase;
const UseItemJustReviveAtDead kJustRevive;
const UseItemLicenseClear kLicenseClear;
const UseItemBossMobDetect kBossMobDetect;
const UseItemItemPackage kItemPackage;
const UseItemByTable kByTable;
const UseItemByAbstate kByAbstate;
// HP and SP potions share a class; the flag given here picks the branch in uib_DirectUse.
const UseItemAmount kAmountHP(true);
const UseItemAmount kAmountSP(false);
const UseItemRoar kRoar;
const UseItemPet kPet;
// A plain base object, so an entry left at the default refuses its use with kUseInvalid.
const UseItemBase kDefault;

} // namespace

// The accessors give out the objects by base reference, which keeps their classes private to this
// file while the item table can still take their addresses.
const UseItemBase& DefaultEffect() { return kDefault; }
const UseItemBase& NoEffect() { return kNoEffect; }
const UseItemBase& ByTable() { return kByTable; }
const UseItemBase& ByAbstate() { return kByAbstate; }
const UseItemBase& AmountHP() { return kAmountHP; }
const UseItemBase& AmountSP() { return kAmountSP; }
const UseItemBase& Roar() { return kRoar; }
const UseItemBase& Pet() { return kPet; }
const UseItemBase& ItemPackage() { return kItemPackage; }
const UseItemBase& SkillErase() { return kSkillErase; }
const UseItemBase& JustReviveAtDead() { return kJustRevive; }
const UseItemBase& LicenseClear() { return kLicenseClear; }
const UseItemBase& BossMobDetect() { return kBossMobDetect; }

// Finds an effect by its exact, case-sensitive keyword. The keyword is compared directly, so it
// must not be null.
const UseItemBase* EffectOfKeyword(const char* keyword) {
    struct Keyword {
        const char* name;
        const UseItemBase* effect;
    };
    // Keywords whose effects are features of their own are known here and
    // keep the base effect until those features are built.
    static const Keyword kKeywords[] = {
        {"UseSilverWings", &SilverWing()}, {"StatClearStat", &StatClearStat()}, {"StatClearEmpow", &StatClearEmpow()},
        {"LicenceClear", &kLicenseClear},   {"AmountHP", &kAmountHP},     {"AmountMP", &kAmountSP},
        {"MemoryFeather", &MemoryFeather()}, {"BossMobDetect", &kBossMobDetect}, {"NoEffect", &kNoEffect},
        {"Propose", &Propose()},       {"IM_Divorce", &ImmediateDivorce()},    {"MobCardOpen", &CardOpen()},
    };
    for (const Keyword& k : kKeywords)
        if (std::strcmp(k.name, keyword) == 0) return k.effect;
    // Null means the keyword is unknown and leaves the choice of a fallback to the caller.
    return nullptr;
}

// Gives the effect that an item's class alone decides. uie_Build calls it for each known item
// before the named items and the table rows, which can replace the result.
const UseItemBase* EffectOfClass(uint32_t itemClass) {
    switch (itemClass) {
    case 33:
    case 35: return &kNoEffect;
    case 36: return &kPet;
    case 9: return &MiniHouseFurniture();
    case 11: return &SkillScroll();
    case 12: return &RecallScroll();
    case 15: return &Chest();
    case 27: return &ActionItem();
    case 29: return &Capsule();
    // Null is no error: uie_Build then keeps the default effect, and an ItemUseEffect row may
    // still turn the item into a ByTable one.
    default: return nullptr;
    }
}

} // namespace UseEffect
