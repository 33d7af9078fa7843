// Operator commands on abnormal states and skills.
#include <cstring>

#include "abstate/AbnormalStateDictionary.h"
#include "abstate/AbstateElementInObject.h"
#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "combat/PassiveDataBox.h"
#include "combat/SkillDataBox.h"
#include "combat/skill/CharacterSkillStore.h"
#include "command/AdminCommandSupport.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemTableRows.h"
#include "item/UseClassTypeInfo.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ServerTick.h"
#include "player/PlayerState.h"
#include "server/ProtocolPacket.h"
#include "server/GameDBSession.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "world/OrvelMobileObject.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;
using namespace admincmd;
namespace dict = AbnormalStateDictionary;

namespace {

constexpr uint16_t kKnockBackState = 346;
// The highest valid index, itself included: 0 to 791 makes 792 states. The commands that take a
// name turn away a larger index.
constexpr int kLastState = 791;
// The erase packet has no passive flag, unlike the teach packet, so a passive's number is shifted
// up by this much to tell it apart: passive 12 is erased as 30012.
constexpr uint16_t kPassiveEraseOffset = 30000;

// Gives null for strength 0, for one past the slots, and for a slot that holds nothing. A slot may
// also point to one shared empty row, which is recognised by its address, so callers need only a
// null test.
const SubAbStateInfo* StatesRow(const dict::AbStateEntry& entry, uint32_t strength) {
    if (strength < 1 || strength >= uint32_t(dict::kStrengthSlots)) return nullptr;
    const SubAbStateInfo* row = entry.slot[strength].subAbState;
    return row != nullptr && row != &dict::SubAbState::sas_Empty() ? row : nullptr;
}

// A missing strength and one outside 1 to 39 both become 1: typing 40 gives 1, not 39.
uint32_t StatesStrength(const char* argument) {
    const int32_t s = argument[0] != '\0' ? AmpersandCommand::ac_Scanf(argument) : 1;
    return s < 1 || s > 39 ? 1u : uint32_t(s);
}

// Sets the state on the holder, cast by the caster; informs and broadcasts
// with the typed keep (or the row's, shown for a target) once it is set.
void StatesSet(OrvelObject& holder, OrvelObject& caster, uint16_t index, const dict::AbStateEntry& entry,
               AmpArgs& args, bool showRowKeep) {
    uint32_t keep = args[1][0] != '\0' ? uint32_t(AmpersandCommand::ac_Scanf(args[1])) : 0;
    const uint32_t strength = StatesStrength(args[2]);
    const SubAbStateInfo* row = StatesRow(entry, strength);
    if (row == nullptr) return;
    if (keep == 0) keep = row->KeepTime;
    AbnormalStateContainer::AbstateSetArgs set;
    set.caster = &caster;
    set.index = index;
    set.strength = strength;
    set.entry = &entry;
    set.start = ServerTick::Now();
    set.extraMs = 0;
    set.restCount = -1;
    set.keepMs = keep;
    set.sourceKind = 0;
    abstate::ObjectOps& states = abstate::ObjectOps::Of(holder);
    // A refused set returns before the bit and the two messages, so nobody is told here of a state
    // that the holder did not get.
    if (!states.so_AbnormalState_Set(holder, set)) return;
    states.so_SetAbstateBit(holder, index);
    // Only the shown time is chosen here; keepMs is already fixed. With 5000 typed and 60000 in
    // the row, the state is set with 5000, while the target form shows 60000.
    const uint32_t shown = showRowKeep ? row->KeepTime : keep;
    states.so_AbnormalState_Inform(holder, index, shown, true);
    states.so_AbnormalState_BroadcastSet(holder, index, shown, strength);
}

// 18/1 for the operator: handle, character number twice, skill, passive flag, 0xFFFF.
void StatesTeach(OrvelObject& player, uint16_t skill, uint8_t passive) {
    OrvelPlayer* p = CastToPlayer(&player);
    PlayerState* s = p != nullptr ? PlayerState::Of(*p) : nullptr;
    if (s == nullptr) return;
    PacketBuilder<32> out;
    PacketBuild body(out, 18, 1);
    body.u16(uint16_t(player.so_GetHandle())).u32(s->nCharRegNo).u32(s->nCharRegNo).u16(skill).u8(passive).u16(0xFFFF);
    // This only sends a request over the game database link; the skill store in memory isn't
    // changed here. A packet that doesn't finish is not sent.
    if (body.pb_Finish()) GameDBLinks().sls_SendPacket(out);
}

// 18/37 for the operator: handle, character number, skill.
void StatesErase(OrvelObject& player, uint16_t skill) {
    OrvelPlayer* p = CastToPlayer(&player);
    PlayerState* s = p != nullptr ? PlayerState::Of(*p) : nullptr;
    if (s == nullptr) return;
    PacketBuilder<32> out;
    PacketBuild body(out, 18, 37);
    body.u16(uint16_t(player.so_GetHandle())).u32(s->nCharRegNo).u16(skill);
    if (body.pb_Finish()) GameDBLinks().sls_SendPacket(out);
}

// The skill book of a skill: the item of the skill's index name, when its
// table entry is sound (a missing one is logged with the table position).
const ItemDataBox::ItemEntry* StatesBook(const void* row, size_t nameAt, int position, uint16_t* id) {
    const DataBoxField::Name name(row, nameAt, 32);
    *id = g_ItemDataBox.idb_IndexFromName(name.c_str());
    const ItemDataBox::ItemEntry* entry = *id == ItemDataBox::kNoItem ? nullptr : g_ItemDataBox[*id];
    // The tests run from left to right, each guarding the next. The last compares the item's
    // stored ID with the index it was found under, so a misplaced row counts as missing. *id is
    // already written by then, so callers use it only after a non-null return.
    if (entry == nullptr || entry->info == nullptr || DataBoxField::U16(entry->info, ItemInfoField::kID) != *id) {
        // Packs two numbers into one: item 345 at table position 12 logs 120345. The last four
        // digits are the item as long as its index is below 10000.
        g_Assert.ac_AssertFail("ItemDataBox::operator [] :Invalid Item index", int(*id) + 10000 * position);
        return nullptr;
    }
    return entry;
}

} // namespace

// Walks the skill table, then the passive table, and sends one teach request for each row that
// fits the operator's class, has a sound book, is within the level and is not learned yet. The
// learned lists are read but not changed here.
void AmpersandCommand::ac_AllLearnSKill(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_AllLearnSKill");
    OrvelPlayer* p = CastToPlayer(&player);
    const PlayerState* state = p != nullptr ? PlayerState::Of(*p) : nullptr;
    if (state == nullptr) return;
    const uint32_t charClass = state->ClassId();
    const uint32_t level = player::ObjectOps::Of(player).so_GetLevel(player);
    CharacterSkillStore& learned = CharacterSkillStore::OfPlayer(player);
    // i starts at -1 because sdb_NextIndex itself moves it on and returns false at the end, which
    // is why the loop has no step of its own.
    for (int i = -1; g_SkillDataBox.sdb_NextIndex(&i);) {
        const SkillDataIndex* skill = g_SkillDataBox.sdb_GetByIndex(i);
        if (skill == nullptr || skill->SkillInfo == nullptr) continue;
        const uint32_t usable = SkillDataIndex::sdi_Read<uint32_t>(skill->SkillInfo, SkillDataIndex::kUsableClass);
        // The class test comes before the book lookup, so a skill of another class can't log a
        // missing book.
        if (!g_UseClassTypeInfo.ucti_Contains(usable, charClass)) continue;
        uint16_t book = 0;
        if (StatesBook(skill->SkillInfo, SkillDataIndex::kInxName, i, &book) == nullptr) continue;
        if (level < ItemRow::ir_U32(book, ItemInfoField::kRequiredLevel) || learned.skills.csl_IsLearn(skill->sdi_ID()))
            continue;
        StatesTeach(player, skill->sdi_ID(), 0);
    }
    for (int i = -1; g_PassiveDataBox.pdb_NextIndex(&i);) {
        const PassiveSkill* row = g_PassiveDataBox.pdb_GetByIndex(i);
        uint16_t book = 0;
        // Here the book comes first, since a passive's class is read from its book rather than
        // from its own row. A missing book is therefore logged whatever the operator's class.
        if (row == nullptr || StatesBook(row, PassiveDataBox::kInxName, i, &book) == nullptr) continue;
        const uint16_t id = DataBoxField::U16(row, 0);
        if (level < ItemRow::ir_U32(book, ItemInfoField::kRequiredLevel) ||
            !g_UseClassTypeInfo.ucti_Contains(ItemRow::ir_UseClass(book), charClass) ||
            learned.passives.cpl_IsLearned(id))
            continue;
        StatesTeach(player, id, 1);
    }
}

// Sets a named state on the operator, who is both holder and caster; the optional arguments are
// keep time and strength. An index past the last state is logged, while one without an entry or
// row ends silently.
void AmpersandCommand::ac_Setabstate(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_Setabstate");
    const uint16_t index = dict::AbState::as_IndexFromName(args[0]);
    if (index > kLastState) {
        g_Assert.ac_AssertFail("AbnormalStateDictionary::AbState::as_FromID : Invalid skill id", int(index));
        return;
    }
    const dict::AbStateEntry* entry = dict::AbState::as_FromIndex(index);
    if (entry == nullptr || entry->row == nullptr) return;
    StatesSet(player, player, index, *entry, args, false);
}

// Like ac_Setabstate, but the target holds the state and the operator is its caster. An unknown
// name ends without a log entry from here.
void AmpersandCommand::ac_SetAbstateTarget(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_SetAbstateTarget");
    OrvelObject* target = combat::ObjectOps::Of(player).so_GetTarget(player);
    if (target == nullptr) return;
    const uint16_t index = dict::AbState::as_IndexFromName(args[0]);
    const dict::AbStateEntry* entry = dict::AbState::as_FromName(args[0]);
    if (entry == nullptr || entry->row == nullptr || index > kLastState) return;
    StatesSet(*target, player, index, *entry, args, true);
}

// Tries every index without asking which states are held, and sends no broadcast itself, unlike
// ac_ReSetAbstateTarget.
void AmpersandCommand::ac_resetabstate(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_resetabstate");
    OrvelObjectClass::OrvelMobileObject* mobile = CastToMobileObject(&player);
    if (mobile == nullptr) return;
    for (int i = 0; i <= kLastState; ++i) mobile->so_AbnormalStateReset(uint16_t(i));
}

void AmpersandCommand::ac_ReSetAbstateTarget(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_ReSetAbstateTarget");
    OrvelObject* target = combat::ObjectOps::Of(player).so_GetTarget(player);
    OrvelObjectClass::OrvelMobileObject* mobile = target != nullptr ? CastToMobileObject(target) : nullptr;
    if (mobile == nullptr) return;
    const uint16_t index = dict::AbState::as_IndexFromName(args[0]);
    if (dict::AbState::as_FromName(args[0]) == nullptr || index > kLastState) return;
    abstate::ObjectOps& states = abstate::ObjectOps::Of(*target);
    abstate::AbstateFound found;
    // Without this test the bit reset and the broadcast would go out for a state that the target
    // does not have.
    if (!states.asl_Find(*target, index, &found)) return;
    mobile->so_AbnormalStateReset(index);
    states.so_ResetAbstateBit(*target, index);
    states.so_AbnormalState_BroadcastReset(*target, index);
}

// Sets the state on the operator, with the target as caster, as if the target had struck. Without
// a target nothing happens.
void AmpersandCommand::ac_KnockBack(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_KnockBack");
    OrvelObject* target = combat::ObjectOps::Of(player).so_GetTarget(player);
    const dict::AbStateEntry* entry = dict::AbState::as_FromIndex(kKnockBackState);
    if (target == nullptr || entry == nullptr || entry->row == nullptr) return;
    AbnormalStateContainer::AbstateSetArgs set;
    set.caster = target;
    set.index = kKnockBackState;
    set.strength = 1;
    set.entry = entry;
    set.start = ServerTick::Now();
    set.keepMs = 1000;
    set.sourceKind = 5;
    abstate::ObjectOps& states = abstate::ObjectOps::Of(player);
    states.so_AbnormalState_Set(player, set);
    states.so_SetAbstateBit(player, kKnockBackState);
    if (const SubAbStateInfo* row = StatesRow(*entry, 1)) {
        states.so_AbnormalState_Inform(player, kKnockBackState, row->KeepTime, true);
        states.so_AbnormalState_BroadcastSet(player, kKnockBackState, row->KeepTime, 1);
    }
}

// The number is passed on without a look at class, level or book, unlike in ac_AllLearnSKill.
void AmpersandCommand::ac_learnskill(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_learnskill");
    StatesTeach(player, uint16_t(ac_Scanf(args[0])), 0);
}

void AmpersandCommand::ac_learnPassive(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_learnPassive");
    StatesTeach(player, uint16_t(ac_Scanf(args[0])), 1);
}

void AmpersandCommand::ac_Unlearnskill(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_Unlearnskill");
    StatesErase(player, uint16_t(ac_Scanf(args[0])));
}

void AmpersandCommand::ac_UnlearnPassive(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_UnlearnPassive");
    StatesErase(player, uint16_t(ac_Scanf(args[0]) + kPassiveEraseOffset));
}

void AmpersandCommand::ac_skillcooltime(uint16_t, OrvelObject&, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_skillcooltime");
}
