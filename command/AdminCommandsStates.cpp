// Operator commands on abnormal states and skills.
#include <cstring>

#include "abstate/AbnormalStateDictionary.h"
#include "abstate/AbstateElementInObject.h"
#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "command/AdminCommandSupport.h"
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
constexpr int kLastState = 791;
constexpr uint16_t kPassiveEraseOffset = 30000;

const SubAbStateInfo* StatesRow(const dict::AbStateEntry& entry, uint32_t strength) {
    if (strength < 1 || strength >= uint32_t(dict::kStrengthSlots)) return nullptr;
    const SubAbStateInfo* row = entry.slot[strength].subAbState;
    return row != nullptr && row != &dict::SubAbState::sas_Empty() ? row : nullptr;
}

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
    if (!states.so_AbnormalState_Set(holder, set)) return;
    states.so_SetAbstateBit(holder, index);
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

} // namespace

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

void AmpersandCommand::ac_SetAbstateTarget(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_SetAbstateTarget");
    OrvelObject* target = combat::ObjectOps::Of(player).so_GetTarget(player);
    if (target == nullptr) return;
    const uint16_t index = dict::AbState::as_IndexFromName(args[0]);
    const dict::AbStateEntry* entry = dict::AbState::as_FromName(args[0]);
    if (entry == nullptr || entry->row == nullptr || index > kLastState) return;
    StatesSet(*target, player, index, *entry, args, true);
}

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
    if (!states.asl_Find(*target, index, &found)) return;
    mobile->so_AbnormalStateReset(index);
    states.so_ResetAbstateBit(*target, index);
    states.so_AbnormalState_BroadcastReset(*target, index);
}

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
