/*
 * Builds and answers the table that maps an item ID to its use effect, its cast skill and its
 * effect row. uie_Load reads the rows and uie_Build fills the entries in layers: defaults first,
 * then the effect of the item's class, then a few items by name, and last the table rows, so a
 * later layer replaces an earlier one. Entries hold pointers to the default row or into ownRows_,
 * so both must stay where they are while entries are in use. A bad row makes the build fail, which
 * uie_Load treats as fatal.
 */
#include "itemfeature/UsedItemEffect.h"
#include "itemfeature/WeddingItems.h"

#include <cstring>

#include "abstate/AbstateService.h"
#include "combat/SkillDataBox.h"
#include "combat/SkillDataIndex.h"
#include "combat/SkillNames.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemTableRows.h"
#include "player/Revive.h"
#include "server/StartupLoad.h"

namespace UseEffect {

UsedItemEffect g_UsedItemEffect;

namespace EffectRow {
Pair PairOf(const ItemUseEffect& row, int i) {
    // The index must be 0 to 2. The fields are copied out bytewise because the raw row promises no
    // alignment for them.
    static constexpr size_t kKinds[3] = {kKindA, kKindB, kKindC};
    static constexpr size_t kValues[3] = {kValueA, kValueB, kValueC};
    Pair p{};
    std::memcpy(&p.kind, row.raw + kKinds[i], 4);
    std::memcpy(&p.value, row.raw + kValues[i], 2);
    return p;
}
// Reads the index that AttachRow wrote into the row, or kNoAbstate from the default row; the
// state's name isn't looked up again at use time.
uint32_t AbstateOf(const ItemUseEffect& row) {
    uint32_t v;
    std::memcpy(&v, row.raw + kAbstateIndex, 4);
    return v;
}
} // namespace EffectRow

namespace {

constexpr const char* kLoadName = "UseEffect::UsedItemEffect::uie_Load";
constexpr uint32_t kActionClass = 27;
constexpr uint32_t kRecallScrollClass = 12;
constexpr uint32_t kSkillScrollClass = 11;

std::string RowText(const uint8_t* field, size_t width) {
    // Stops at the field's width, since a text that fills it has no closing zero.
    return std::string(reinterpret_cast<const char*>(field), strnlen(reinterpret_cast<const char*>(field), width));
}

} // namespace

const UsedItemEntry& UsedItemEffect::uie_GetEntry(uint16_t itemID) const {
    static const UsedItemEntry kNone{};
    // Before the first reset there is no entry 0 to fall back on, so a static empty entry, with a
    // null row, is returned.
    if (entries_.empty()) return kNone;
    // An ID past the end shares the entry of item 0, so callers always get a valid reference.
    return itemID < entries_.size() ? entries_[itemID] : entries_[0];
}

// Sets effect and skill together and puts the row back to the default, so an item given an effect
// this way doesn't keep pairs from its former row. An ID out of range is ignored.
void UsedItemEffect::uie_SetEffect(uint16_t itemID, const UseItemBase* effect, uint16_t skill) {
    if (itemID >= entries_.size()) return;
    UsedItemEntry& e = entries_[itemID];
    e.effect = effect;
    e.skill = skill;
    e.row = &defaultRow_;
}

void UsedItemEffect::uie_SetShow(uint16_t itemID, uint8_t show) {
    if (itemID < entries_.size()) entries_[itemID].show = show;
}

// Resolves a skill name to an ID in three steps: the name must be known, it must be an active
// skill, and the skill box must hold it. Each failure is logged under its own text and gives
// kNoSkill.
uint16_t UsedItemEffect::uie_UseSkillID(const char* name) const {
    const int32_t value = SkillDataBoxNames::SkillNameTrie().bt_Find(name);
    if (value < 0) {
        g_Assert.ac_AssertFail("UseEffect::UsedItemEffect::uie_UseSkillID : Not found", name);
        return kNoSkill;
    }
    if (SkillDataBoxNames::KindOf(value) != SkillDataBoxNames::kActive) {
        g_Assert.ac_AssertFail("UseEffect::UsedItemEffect::uie_UseSkillID : Passive", name);
        return kNoSkill;
    }
    const uint16_t id = SkillDataBoxNames::IDOf(value);
    if (g_SkillDataBox.sdb_FindSkill(id) == nullptr) {
        g_Assert.ac_AssertFail("UseEffect::UsedItemEffect::uie_UseSkillID : Skill", name);
        return kNoSkill;
    }
    return id;
}

uint16_t UsedItemEffect::uie_ItemSkill(uint16_t itemID) const {
    const ItemInfo* info = ItemRow::ir_Info(itemID);
    if (info == nullptr) return kNoSkill;
    const std::string name =
        RowText(reinterpret_cast<const uint8_t*>(info) + ItemInfoField::kUseSkillName, ItemInfoField::kUseSkillNameWidth);
    // An empty name or one starting with "-" means the item has no skill, so it is left out of the
    // lookup and not logged as missing.
    if (name.empty() || name[0] == '-') return kNoSkill;
    return uie_UseSkillID(name.c_str());
}

// Brings each entry to a defined state: default row, refusing effect, no skill, show 0. The
// default row is filled before the entries are pointed at it. As they point at a member of this
// object, a copy of the object would still refer to the first one's row.
void UsedItemEffect::uie_Reset(uint32_t count) {
    entries_.assign(count, UsedItemEntry{});
    defaultRow_ = ItemUseEffect{};
    for (int i = 0; i < 3; ++i) {
        // The zeroed row isn't empty yet: kind 0 is the HP heal, so all three kinds have to be set
        // to kNothing.
        static constexpr size_t kKinds[3] = {EffectRow::kKindA, EffectRow::kKindB, EffectRow::kKindC};
        std::memcpy(defaultRow_.raw + kKinds[i], &EffectRow::kNothing, 4);
    }
    std::memcpy(defaultRow_.raw + EffectRow::kAbstateIndex, &EffectRow::kNoAbstate, 4);
    for (UsedItemEntry& e : entries_) e = {&defaultRow_, &DefaultEffect(), kNoSkill, 0};
}

// One ItemUseEffect row: its item and state resolved, the state's index
// written into the row, the row attached to the item's entry.
bool UsedItemEffect::AttachRow(const ItemUseEffect& in) {
    // The table works on its own copy because the state's index is written into it below. The
    // reference to the new last element stays valid only because the caller reserved the room.
    ownRows_.push_back(in);
    ItemUseEffect& row = ownRows_.back();
    const std::string item = RowText(row.raw + EffectRow::kItemName, EffectRow::kNameWidth);
    const uint16_t id = g_ItemDataBox.idb_IndexFromName(item.c_str());
    if (id == ItemDataBox::kNoItem) {
        g_Assert.ac_AssertFail("UseEffect::UsedItemEffect::uie_Load : Invalid item", item.c_str());
        return false;
    }
    const std::string state = RowText(row.raw + EffectRow::kAbstateName, EffectRow::kNameWidth);
    uint32_t index = EffectRow::kNoAbstate;
    // "-" means the row sets no state and keeps kNoAbstate; any other unknown name fails the load.
    if (state != "-") {
        const int32_t found = abstate::service().asd_FindIndex(state.c_str());
        if (found < 0) {
            g_Assert.ac_AssertFail("UseEffect::UsedItemEffect::uie_Load : AbState wrong", state.c_str());
            return false;
        }
        index = uint32_t(found);
    }
    std::memcpy(row.raw + EffectRow::kAbstateIndex, &index, 4);
    // Tested before the entry is touched: the item must exist in the data box and lie within the
    // table.
    if (g_ItemDataBox[id] == nullptr || id >= entries_.size()) {
        g_Assert.ac_AssertFail("UseEffect::UsedItemEffect::uie_Load : Null Item", item.c_str());
        return false;
    }
    entries_[id].row = &row;
    // Action items (class 27) take the row but keep the effect and skill they got from their
    // class. For other items the row decides: they become ByTable and cast the skill their info
    // row names.
    if (ItemRow::ir_Class(id) != int32_t(kActionClass)) {
        entries_[id].effect = &ByTable();
        entries_[id].skill = uie_ItemSkill(id);
    }
    return true;
}

bool UsedItemEffect::uie_AttachRows(const ItemUseEffect* rows, uint32_t count) {
    // The rows are kept in place: room for all before any is attached.
    ownRows_.clear();
    // If the vector had to grow, its rows would move and the pointers already stored in entries
    // would dangle.
    ownRows_.reserve(count);
    // Stops at the first bad row; the rows before it stay attached, and the false result tells the
    // caller not to go on with the table.
    for (uint32_t i = 0; i < count; ++i)
        if (!AttachRow(rows[i])) return false;
    return true;
}

// Each step overwrites what the one before it set, so their order is part of the result. The reset
// also has to come before the rows are attached, since it takes the entries off the old rows that
// are about to be cleared.
bool UsedItemEffect::uie_Build(const ItemUseEffect* rows, uint32_t rowCount) {
    const uint32_t count = g_ItemDataBox.idb_GetEntryCount();
    uie_Reset(count);
    for (uint32_t id = 0; id < count; ++id) {
        if (g_ItemDataBox[id] == nullptr) continue;
        const uint32_t itemClass = uint32_t(ItemRow::ir_Class(id));
        const UseItemBase* effect = EffectOfClass(itemClass);
        // Items of other classes keep the default effect unless a named item or a table row below
        // changes them.
        if (effect == nullptr) continue;
        entries_[id].effect = effect;
        // Classes 33, 35 and 36 cast the skill their info row names; recall
        // scrolls cast their own, skill scrolls and action items the common use skill.
        entries_[id].skill = itemClass == kRecallScrollClass ? uie_UseSkillID("UseStageRecallScroll")
                             : itemClass == kSkillScrollClass || itemClass == kActionClass ? uie_UseSkillID("UseSkill")
                                                                                           : uie_ItemSkill(uint16_t(id));
    }
    // Named items come after the class pass, so their effect wins over the one of their class.
    const uint16_t propose = g_ItemDataBox.idb_IndexFromName("ProposeRing");
    if (propose != ItemDataBox::kNoItem && propose < entries_.size())
        uie_SetEffect(propose, &Propose(), uie_UseSkillID("UseSkill"));
    const uint16_t divorce = g_ItemDataBox.idb_IndexFromName("InstantDivorce");
    // A missing item is only logged and the build goes on, unlike a bad table row.
    if (divorce == ItemDataBox::kNoItem)
        g_Assert.ac_AssertFail("UseEffect::UsedItemEffect::uie_Load : cannot find InstantDivorce item", 0);
    else if (divorce < entries_.size())
        uie_SetEffect(divorce, &ImmediateDivorce(), uie_UseSkillID("UseSkill"));
    // The revive item is used by its own request, while dead.
    const uint16_t revive = Revive::ReviveItemID();
    if (revive != ItemDataBox::kNoItem && revive < entries_.size())
        uie_SetEffect(revive, &JustReviveAtDead(), uie_UseSkillID("UseSkill"));
    // Comes last, so a row for any item outside class 27 replaces the effect set above, even that
    // of a named item.
    return uie_AttachRows(rows, rowCount);
}

void UsedItemEffect::uie_Load() {
    FUNCTION_TRACE(kLoadName);
    startup::ReadTableOrStop(rows_, "ItemUseEffect.orv");
    std::vector<ItemUseEffect> rows;
    // Rows are read until the first null and copied into one block, as uie_Build takes a pointer
    // and a count.
    for (uint32_t i = 0; const ItemUseEffect* r = rows_.bdb_GetRow(i); ++i) rows.push_back(*r);
    // An incomplete table isn't served: a failed build ends in ac_AssertExit.
    if (!uie_Build(rows.data(), uint32_t(rows.size()))) g_Assert.ac_AssertExit(kLoadName);
}

} // namespace UseEffect
