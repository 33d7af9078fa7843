// The operator's points, powers and test modes.
#include <cstring>

#include "combat/CombatService.h"
#include "combat/EnemyTests.h"
#include "combat/NormalAttack.h"
#include "combat/RulesOfEngagementHolder.h"
#include "combat/skill/CharacterSkillStore.h"
#include "command/AdminCommandSupport.h"
#include "command/OperatorMode.h"
#include "foundation/CallTrace.h"
#include "mob/MobService.h"
#include "player/ExperiencePlayer.h"
#include "player/ParameterPlayer.h"
#include "player/PlayerPoints.h"
#include "player/PlayerState.h"
#include "server/ProtocolPacket.h"
#include "server/GameDBSession.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;
using namespace admincmd;

namespace {

// The bonuses "&HP", "&SP", "&gmtestmode" and "&godmode" raise the maxima by.
void PowersRaiseMaxHP(OrvelPlayer& p, int32_t bonus) {
    // The bonus is assigned, not added: a second command replaces the first bonus instead of
    // stacking on it.
    if (PlayerState* s = PlayerState::Of(p)) s->parameters.adminMaxHP = bonus;
    // Recalculated before the recovery, so that the points are given back against the raised
    // maximum and not the old one. The client is told last, when both values stand.
    PlayerParameter::sp_CalcMaxHP(p);
    combat::ObjectOps::Of(p).so_recoverhp(p, uint32_t(bonus));
    PlayerParameter::smo_NotifyParameterChange(p, true);
}

// The SP twin of PowersRaiseMaxHP, with the same order: store the bonus, recalculate, recover,
// notify.
void PowersRaiseMaxSP(OrvelPlayer& p, int32_t bonus) {
    if (PlayerState* s = PlayerState::Of(p)) s->parameters.adminMaxSP = bonus;
    PlayerParameter::sp_CalcMaxSP(p);
    combat::ObjectOps::Of(p).so_recoversp(p, uint32_t(bonus));
    PlayerParameter::smo_NotifyParameterChange(p, true);
}

// HP or SP := n taken unsigned: 0 gives 1, above the maximum gives it.
uint32_t PowersPointValue(int32_t n, uint32_t max) {
    // A negative number turns into a very large unsigned one and so ends at the maximum. With a
    // maximum of 500: 0 gives 1, 200 gives 200, 700 gives 500 and -1 gives 500.
    const uint32_t v = uint32_t(n);
    return v == 0 ? 1u : v > max ? max : v;
}

void PowersSetIgnoreCoolTime(OrvelObject& player, bool on) {
    CharacterSkillStore::OfPlayer(player).skills.csl_SetIgnoreCoolTime(on);
}

// Sets two things that must agree, the immortal flag and the operator mode. Switching off puts the
// mode to NoAdmin whatever it was before, so a running death aura would end as well.
void PowersImmortal(OrvelObject& player, bool on) {
    enemy::SetOperatorImmortal(player, on);
    OperatorMode::Set(player, on ? OperatorMode::Hook::Immortal : OperatorMode::Hook::NoAdmin);
}

} // namespace

void AmpersandCommand::ac_AdminLevel(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_AdminLevel");
    Say(player, "Admin level is %d", int(player::ObjectOps::Of(player).sp_GetAdminLevel(player)));
}

// Marks the operator as chatting here first and then reports his registration number to the world
// manager. The local mark stays set even when the packet cannot be completed.
void AmpersandCommand::ac_GMChat(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_GMChat");
    OrvelPlayer* p = CastToPlayer(&player);
    PlayerState* s = p != nullptr ? PlayerState::Of(*p) : nullptr;
    if (s == nullptr) return;
    s->operatorChat = 1;
    PacketBuilder<16> out;
    PacketBuild body(out, 2, 61);
    body.u32(s->nCharRegNo);
    if (body.pb_Finish()) WorldManagerLinks().sls_SendPacket(out);
}

// Fills HP and SP to the current maxima, including a bonus given earlier, and sends both values,
// because setting them is a separate step from informing the client.
void AmpersandCommand::ac_fullpoint(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_fullpoint");
    OrvelPlayer* p = CastToPlayer(&player);
    PlayerState* s = p != nullptr ? PlayerState::Of(*p) : nullptr;
    if (s == nullptr) return;
    s->SetHP(points::MaxHP(*p));
    s->SetSP(points::MaxSP(*p));
    points::sp_SendHPinform(*p);
    points::sp_SendSPinform(*p);
}

// Takes the number through PowersPointValue, so the command can bring the operator down to 1 HP
// but not to 0.
void AmpersandCommand::ac_Sethp(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_Sethp");
    OrvelPlayer* p = CastToPlayer(&player);
    PlayerState* s = p != nullptr ? PlayerState::Of(*p) : nullptr;
    if (s == nullptr) return;
    s->SetHP(PowersPointValue(ac_Scanf(args[0]), points::MaxHP(*p)));
    points::sp_SendHPinform(*p);
}

void AmpersandCommand::ac_Setsp(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_Setsp");
    OrvelPlayer* p = CastToPlayer(&player);
    PlayerState* s = p != nullptr ? PlayerState::Of(*p) : nullptr;
    if (s == nullptr) return;
    s->SetSP(PowersPointValue(ac_Scanf(args[0]), points::MaxSP(*p)));
    points::sp_SendSPinform(*p);
}

// argc counts the command word, so 1 means no argument and gives 100000. A given number has a
// floor of 1000: "500" raises by 1000, "25000" by 25000. Text that reads as a negative number also
// ends at 1000.
void AmpersandCommand::ac_HPChange(uint16_t, OrvelObject& player, int argc, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_HPChange");
    OrvelPlayer* p = CastToPlayer(&player);
    if (p == nullptr) return;
    const int32_t n = ac_Scanf(args[0]);
    PowersRaiseMaxHP(*p, argc == 1 ? 100000 : n < 1000 ? 1000 : n);
    ac_wall(player, "MaxHP Plue OK");
}

// Same default and floor as ac_HPChange, applied to SP.
void AmpersandCommand::ac_SPChange(uint16_t, OrvelObject& player, int argc, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_SPChange");
    OrvelPlayer* p = CastToPlayer(&player);
    if (p == nullptr) return;
    const int32_t n = ac_Scanf(args[0]);
    PowersRaiseMaxSP(*p, argc == 1 ? 100000 : n < 1000 ? 1000 : n);
    ac_wall(player, "MaxSP Plue OK");
}

void AmpersandCommand::ac_LevelUp(uint16_t, OrvelObject& player, int argc, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_LevelUp");
    OrvelPlayer* p = CastToPlayer(&player);
    if (p == nullptr) return;
    // Exactly one argument is read as the count; with none or with several, one level is gained. A
    // count of zero or less skips the loop and changes nothing.
    const int32_t count = argc == 2 ? ac_Scanf(args[0]) : 1;
    // Stops at the level cap: a count in the millions would otherwise level,
    // save and announce that many times in one round.
    for (int32_t i = 0; i < count; ++i)
        if (!PlayerExperience::sp_CommandLevelUp(*p)) break;
}

// Writes LP directly into the player's points and then sends it; unlike HP and SP, the number does
// not go through PowersPointValue.
void AmpersandCommand::ac_SetLP(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_SetLP");
    OrvelPlayer* p = CastToPlayer(&player);
    PlayerState* s = p != nullptr ? PlayerState::Of(*p) : nullptr;
    if (s == nullptr) return;
    s->points.lp = uint32_t(ac_Scanf(args[0]));
    points::sp_SendLPinform(*p);
}

void AmpersandCommand::ac_staticdamage(uint16_t, OrvelObject& player, int argc, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_staticdamage");
    // No argument counts as 0, and so does a negative number, so the fixed damage handed on is
    // never below zero.
    const int32_t n = argc >= 2 ? ac_Scanf(args[0]) : 0;
    normal_attack::smo_SetFixedDamage(player, n < 0 ? 0 : n);
}

void AmpersandCommand::ac_AllCritical(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_AllCritical");
    combat::roe_AllCritical(player, args[0]);
}

void AmpersandCommand::ac_IgnoreSkillCoolTime(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_IgnoreSkillCoolTime");
    // The argument works the other way round from ac_Captivate: exactly "1" switches the ignoring
    // off and any other text switches it on. ac_GMTestMode reads its fourth argument by the same
    // rule, so a change here must be made there too.
    const bool off = std::strcmp(args[0], "1") == 0;
    PowersSetIgnoreCoolTime(player, !off);
    ac_wall(player, off ? "IgnoreSkillCoolTime false" : "IgnoreSkillCoolTime true");
}

void AmpersandCommand::ac_Captivate(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_Captivate");
    // Only the exact text "1" switches this on; "01" or "true" switch it off.
    const bool on = std::strcmp(args[0], "1") == 0;
    MobService::Get().smo_SetCaptivated(player, on);
    ac_wall(player, on ? "smo_SetCaptivate true" : "smo_SetCaptivate false");
}

// A toggle that looks at the operator mode, not at the immortal flag. After immortality and then
// the death aura, the mode is DeathAura, so the next call takes the second branch and makes the
// operator immortal again instead of ending it.
void AmpersandCommand::ac_immortal(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_immortal");
    if (OperatorMode::Current(player) == OperatorMode::Hook::Immortal) {
        PowersImmortal(player, false);
        ac_wall(player, "Immortal Mode False");
    } else {
        PowersImmortal(player, true);
        ac_wall(player, "Immortal Mode True");
    }
}

void AmpersandCommand::ac_deathaura(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_deathaura");
    // Replaces immortality; the immortal flag stays as it was.
    OperatorMode::Set(player, OperatorMode::Current(player) == OperatorMode::Hook::DeathAura
                                  ? OperatorMode::Hook::NoAdmin
                                  : OperatorMode::Hook::DeathAura);
}

void AmpersandCommand::ac_killallmob(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_killallmob");
    OperatorMode::sp_KillAllMob(player);
}

// Four arguments in order: HP bonus, SP bonus, speed and the cool time switch. Every step is
// answered on its own, so the operator can see how far the command came.
void AmpersandCommand::ac_GMTestMode(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_GMTestMode");
    OrvelPlayer* p = CastToPlayer(&player);
    if (p == nullptr) return;
    const long hp = std::strtol(args[0], nullptr, 10), sp = std::strtol(args[1], nullptr, 10);
    const long speed = std::strtol(args[2], nullptr, 10);
    // A bonus counts only from 100000 up: "250000" is used as it is, while "50000" or text without
    // digits, which strtol reads as 0, gives 100000. The INT32_MAX test comes before the cast,
    // since a long may be wider than 32 bits; a larger number falls back to the default instead of
    // being cut.
    PowersRaiseMaxHP(*p, hp > 99999 && hp <= INT32_MAX ? int32_t(hp) : 100000);
    ac_wall(player, "MaxHP Plue OK");
    PowersRaiseMaxSP(*p, sp > 99999 && sp <= INT32_MAX ? int32_t(sp) : 100000);
    ac_wall(player, "MaxSP Plue OK");
    // The speed follows the same pattern with a floor of 3000: "2000" gives 3000 and "5000" stays
    // 5000.
    player::ObjectOps::Of(player).sp_SetEditSpeed(player, speed > 2999 && speed <= INT32_MAX ? uint32_t(speed) : 3000u);
    ac_wall(player, "Speed Change OK");
    const bool off = std::strcmp(args[3], "1") == 0;
    PowersSetIgnoreCoolTime(player, !off);
    ac_wall(player, off ? "IgnoreSkillCoolTime false" : "IgnoreSkillCoolTime true");
}

// Turns on fixed damage, ignored cool times, speed, immortality and both bonuses in one go with
// set values. The command is no toggle: a second call sets the same values again, and each power
// is changed back through its own command.
void AmpersandCommand::ac_GodMode(uint16_t, OrvelObject& player, int, AmpArgs&) {
    FUNCTION_TRACE("AmpersandCommand::ac_GodMode");
    OrvelPlayer* p = CastToPlayer(&player);
    if (p == nullptr) return;
    normal_attack::smo_SetFixedDamage(player, 1000000);
    ac_wall(player, "StaticDamage 1mil true");
    PowersSetIgnoreCoolTime(player, true);
    ac_wall(player, "IgnoreSkillCoolTime true");
    player::ObjectOps::Of(player).sp_SetEditSpeed(player, 10000);
    ac_wall(player, "EditSpeed 10x true");
    PowersImmortal(player, true);
    ac_wall(player, "Immortal Mode true");
    PowersRaiseMaxHP(*p, 10000000);
    ac_wall(player, "MaxHP Plus 10mil true");
    PowersRaiseMaxSP(*p, 10000000);
    ac_wall(player, "MaxSP Plus 10mil true");
    // Must come after both raises, because points::MaxHP and points::MaxSP are read here to fill
    // the bars. The raise itself only recovers the amount of the bonus.
    if (PlayerState* s = PlayerState::Of(*p)) {
        s->SetHP(points::MaxHP(*p));
        s->SetSP(points::MaxSP(*p));
        points::sp_SendHPinform(*p);
        points::sp_SendSPinform(*p);
    }
}
