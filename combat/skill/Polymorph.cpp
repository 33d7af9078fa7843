/*
 * Tracks which monster a player is shown as and what keeps that look alive: a skill, or one
 * abnormal state. The look sits in the brief record and the holder in g_Held; sp_SetPolymorph
 * writes both and sends the packet. The other functions compare the holder first, so the end of
 * one source does not remove the look of another.
 */
#include "combat/skill/Polymorph.h"

#include <array>

#include "abstate/AbstateService.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "server/ProtocolPacket.h"
#include "world/BriefRecords.h"
#include "world/ObjectBroadcast.h"
#include "world/ObjectCasts.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace polymorph {

uint16_t (*g_EraseState)(OrvelObject& player, uint16_t index, uint16_t defaultCode) = nullptr;

namespace {

namespace R = BriefRecord::Char;

// The state holding each player's look, by pool slot; a slot taken again
// (another serial) holds none.
struct Held {
    uint32_t serial = 0;
    uint16_t abstate = kSkillHeld;
};
std::array<Held, ObjectPoolCapacity(ObjectKind::Player)> g_Held;

Held* HeldOf(const OrvelObject& player) {
    // A handle below the player range wraps to a huge slot number, so the single size test refuses
    // handles on both sides of the range.
    const uint32_t slot = uint32_t(player.so_OwnHandle()) - kObjectKindRanges[ObjectKind::Player].first;
    return slot < g_Held.size() ? &g_Held[slot] : nullptr;
}

void StoreLook(OrvelObject& player, uint16_t look) {
    if (auto* p = CastToPlayer(&player)) BriefRecord::Put16(p->sp_BriefRecord(), R::kPolymorph, look);
}

void Drop(OrvelObject& o, uint16_t index) {
    abstate::ObjectOps& states = abstate::ObjectOps::Of(o);
    if (!states.so_IsAbstateActive(o, index)) return;
    states.so_AbnormalState_Reset(o, index);
    states.so_ResetAbstateBit(o, index);
    states.so_AbnormalState_BroadcastReset(o, index);
}

} // namespace

uint16_t Look(const OrvelObject& player) {
    auto* p = CastToPlayer(const_cast<OrvelObject*>(&player));
    return p != nullptr ? BriefRecord::Get16(p->sp_BriefRecord(), R::kPolymorph) : kNoLook;
}

uint16_t HeldBy(const OrvelObject& player) {
    const Held* h = HeldOf(player);
    // A record left by an earlier user of the slot has another serial and counts as held by a
    // skill.
    return h != nullptr && h->serial == player.so_GetSerial() ? h->abstate : kSkillHeld;
}

void sp_SetPolymorph(OrvelObject& player, uint16_t look, uint16_t abstate, bool broadcast) {
    // With no look the state passed in is replaced, so both the record and the packet carry 792.
    if (look == kNoLook) abstate = kSkillHeld;
    StoreLook(player, look);
    if (Held* h = HeldOf(player)) *h = {player.so_GetSerial(), abstate};
    PacketBuilder<32> out;
    PacketBuild b(out, 4, 175);
    b.u16(player.so_GetHandle()).u16(look).u32(abstate);
    if (!b.pb_Finish()) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_SetPolymorph : Packet Too Long", b.pb_Length());
        return;
    }
    if (broadcast)
        ObjectBroadcast_InView(player, out, b.pb_Length(), true);
    else
        player.so_SendProtocol(out);
}

uint16_t sp_ChangePolymorph(OrvelObject& player, uint16_t look, uint16_t abstate) {
    const uint16_t shown = Look(player), held = HeldBy(player);
    // The end of a state that no longer holds the look is ignored. If state 401 took over from
    // 400, the later end of 400 finds 401 here and the new look stays.
    if (look == kNoLook && abstate != held) return kNoLook;
    if (look != kNoLook && shown != kNoLook) {
        uint16_t ending = held;
        // A skill's look brings states with a very long keep time that would outlast it, so they
        // are dropped when another look takes over. A look held by a state leaves that state
        // running.
        if (held == kSkillHeld) {
            Drop(player, kPolymorphState);
            Drop(player, kProtected);
            ending = kPolymorphState;
        }
        sp_SetPolymorph(player, kNoLook, ending, true);
    }
    sp_SetPolymorph(player, look, abstate, true);
    return look;
}

void smo_ply_Polymorph(OrvelObject& player, const skill_extras::SkillRecord* record) {
    if (player.so_ObjectType() != ObjectKind::Player) return;
    abstate::ObjectOps& states = abstate::ObjectOps::Of(player);
    uint16_t look = kNoLook;
    if (record != nullptr) {
        states.so_AbnormalState_SetByIndex(player, &player, kProtected, 1, true, kSkillPolymorphMs, kSkillPolymorphMs, 9);
        look = record->polymorphMob;
    } else {
        Drop(player, kProtected);
    }
    // A skill neither replaces nor ends a look that a state holds; it acts only on no look or on a
    // skill's own.
    if (Look(player) == kNoLook || HeldBy(player) == kSkillHeld) sp_SetPolymorph(player, look, kSkillHeld, true);
}

void sp_EndPolymorph(OrvelObject& player) {
    if (Look(player) == kNoLook) return;
    const uint16_t held = HeldBy(player);
    if (held == kSkillHeld) {
        // The look is cleared before the states are dropped, so anything that reacts to their end
        // already finds no look and 792 as holder.
        sp_SetPolymorph(player, kNoLook, kSkillHeld, true);
        Drop(player, kPolymorphState);
        Drop(player, kProtected);
        return;
    }
    // Only the state is dropped here; clearing the look is left to that state's end, through
    // sp_ChangePolymorph.
    Drop(player, held);
}

void sp_NC_CHAR_DEPOLYMORPH_CMD(OrvelObject& player) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_CHAR_DEPOLYMORPH_CMD");
    const uint16_t held = HeldBy(player);
    if (held == kSkillHeld) {
        sp_EndPolymorph(player);
        return;
    }
    if (!abstate::ObjectOps::Of(player).so_IsAbstateActive(player, held)) return;
    // The player's own request goes through the erase hook with a refusal code, where
    // sp_EndPolymorph drops the state without asking.
    if (g_EraseState != nullptr) g_EraseState(player, held, kEraseRefused);
}

void sp_ForgetPolymorphState(OrvelObject& player) {
    if (Held* h = HeldOf(player)) *h = {player.so_GetSerial(), kSkillHeld};
}

void sp_LoginPolymorph(OrvelObject& player, uint16_t look) {
    const uint16_t held = HeldBy(player);
    // Says something only if a state took hold after sp_ForgetPolymorphState reset the holder; a
    // skill's look is not restored.
    if (held == kSkillHeld || look == kNoLook) return;
    sp_SetPolymorph(player, look, held, false);
}

} // namespace polymorph
