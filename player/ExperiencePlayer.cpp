/*
 * Applies experience, fame and level changes to a player's stored state and reports each to
 * whoever must know: the client, players in view, the world manager, the game database and the
 * game log. A kill is first turned into a gain by the personal factors, then follows the same path
 * as any other gain, which may raise the level once. Both ways of gaining a level set the new
 * level first and then run one shared sequence of steps. The arithmetic is left to the Experience
 * functions, and the results are written back here.
 */
#include "player/ExperiencePlayer.h"
#include "player/CharacterTitle.h"
#include "player/StatPoints.h"

#include <cstring>
#include <memory>

#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "house/HouseService.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "itemfeature/ItemFeatureService.h"
#include "player/CharClassManager.h"
#include "player/CharacterSaver.h"
#include "player/Experience.h"
#include "player/MobileClass.h"
#include "player/OrvelCommonParameter.h"
#include "player/ParameterBlock.h"
#include "player/ParameterPackets.h"
#include "player/ParameterPlayer.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "player/WorldEventList.h"
#include "script/ScriptService.h"
#include "server/AnnounceSystem.h"
#include "server/PacketContainer.h"
#include "server/ProtocolPacket.h"
#include "server/GameDBSession.h"
#include "server/GameLogSession.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "world/BriefRecords.h"
#include "world/FieldMap.h"
#include "world/ObjectBroadcast.h"
#include "world/OrvelPlayer.h"

namespace PlayerExperience {

namespace {

// Size of the array that receives the states' experience answers; the count is clamped to it
// before use.
constexpr int kMaxStates = 29;

void Send(Player& player, const ProtocolPacket& packet) { player.so_GetPacketSink()->pcb_Append(&player, packet); }

// The highest level a character may reach here: LevelLimit, never past the tables.
uint8_t LevelCap() {
    // A LevelLimit of 120 gives 120, while 200 gives 150.
    const uint8_t limit = g_OrvelCommonParameter.scp_LevelLimit();
    return limit < Experience::kMaxLevel ? limit : Experience::kMaxLevel;
}

void SendExpToWorldManager(const PlayerState& s) {
    PacketBuilder<64> out;
    // The packet is sent only when the builder yields a layout to fill; the other packets here
    // follow the same pattern.
    if (auto* o = out.pp_Layout<layout::NC_CHAR_EXPCHANGED_CMD>(proto::NC_CHAR_EXPCHANGED_CMD)) {
        o->nWMSHandle = s.nWMSHandle;
        o->nCharRegNo = s.nCharRegNo;
        o->exp = s.Exp();
        WorldManagerLinks().sls_SendPacket(out);
    }
}

// Least forms of the steps whose own subsystems are not here yet.
// The character titles' level check.
void ct_CheckLevel(Player& player, uint8_t level) {
    WithTitles(player, [&](CCharacterTitleZone& t) { t.CountLevel(level); });
}
// The level record to the world manager.
void ws_savelevel2worldmamager(Player& player) { g_WholeSaver.ws_savelevel2worldmamager(player); }
// The gamble-coin exchange state.
void sp_GambleCoinExchangeRefresh(Player& player) { HouseService::Get().so_Gamble_ChangeExchangedCoin(player); }
// The timed world events of the player.
void wel_CheckPlayer(Player& player) { g_WorldEventList.wel_ApplyToPlayer(player); }

void so_ply_SaveFame(Player& player, const PlayerState& s) {
    (void)player;
    PacketBuilder<32> out;
    if (auto* o = out.pp_Layout<layout::NC_CHAR_FAMESAVE_CMD>(proto::NC_CHAR_FAMESAVE_CMD)) {
        o->nCharRegNo = s.nCharRegNo;
        o->fame = s.Fame();
        GameDBLinks().sls_SendPacket(out);
    }
}

void so_ply_ChangeFame(Player& player, const PlayerState& s) {
    PacketBuilder<16> out;
    if (auto* o = out.pp_Layout<layout::NC_CHAR_FAME_CMD>(proto::NC_CHAR_FAME_CMD)) {
        o->fame = s.Fame();
        Send(player, out);
    }
}

// Everything a new level brings, after the level itself was raised.
void LevelUpSteps(Player& player, PlayerState& s, uint16_t handle, bool timedEvents) {
    // Read once from the stored state, so the caller must already have set the new level. Every
    // packet and record below carries this value.
    const uint8_t level = s.base.level;
    // Must come first: the maximum HP and SP read next, and the parameter block sent to the
    // client, should be those of the new level. The player is then filled up to these maxima.
    PlayerParameter::so_allparametercalculate(player);
    s.SetHP(PlayerParameter::so_GetMaxHP(player));
    s.SetSP(PlayerParameter::so_GetMaxSP(player));
    ct_CheckLevel(player, level);
    gAnnounceSystem.AnnounceLevelUp(player, level);
    script::ObjectOps::Of(player).CheckLevelUp(player, level);

    {
        PacketBuilder<512> out;
        if (auto* o = out.pp_Layout<layout::NC_BAT_LEVELUP_CMD>(proto::NC_BAT_LEVELUP_CMD)) {
            o->level = level;
            o->handle = handle;
            CHAR_PARAMETER_DATA block;
            so_fill_CHAR_PARAMETER_DATA(player, &block);
            o->parameters = block;
            Send(player, out);
        }
    }
    {
        PacketBuilder<32> out;
        if (auto* o = out.pp_Layout<layout::NC_BAT_LEVELUPBROADCAST_CMD>(proto::NC_BAT_LEVELUPBROADCAST_CMD)) {
            // Names the player who rose, while the second handle is the one the caller passed in
            // with the gain. The client's own packet above needs only the latter.
            o->player = uint16_t(player.so_OwnHandle());
            o->handle = handle;
            ObjectBroadcast_InView(player, out, out.pp_Length(), false);
        }
    }
    ws_savelevel2worldmamager(player);
    {
        PacketBuilder<32> out;
        if (auto* o = out.pp_Layout<layout::NC_CHAR_LEVELCHANGED_CMD>(proto::NC_CHAR_LEVELCHANGED_CMD)) {
            o->nWMSHandle = s.nWMSHandle;
            o->nCharRegNo = s.nCharRegNo;
            o->level = level;
            WorldManagerLinks().sls_SendPacket(out);
        }
    }
    {
        PacketBuilder<64> out;
        if (auto* o = out.pp_Layout<layout::NC_LOG_GAME_LEVELUP>(proto::NC_LOG_GAME_LEVELUP)) {
            o->nCharRegNo = s.nCharRegNo;
            // Without a map the name is not copied, but the log record is still sent with the
            // position, level and experience.
            if (const FieldMapBase* map = player.so_GetFieldMap()) memcpy(o->map, map->fm_Name.fn_Bytes, sizeof o->map);
            o->x = player.so_GetLocationX();
            o->y = player.so_GetLocationY();
            o->level = level;
            o->exp = s.Exp();
            GameLogLinks().sls_SendPacket(out);
        }
    }
    player::ObjectOps::Of(player).ws_save2DB(player, 1, kLevelUpSaveReason);
    // An academy number of 0 means the character belongs to none, and no request is made.
    if (s.academyNo != 0) {
        PacketBuilder<32> out;
        if (auto* o = out.pp_Layout<layout::NC_GUILD_ACADEMY_LEVELUP_REQ>(proto::NC_GUILD_ACADEMY_LEVELUP_REQ)) {
            o->player = uint16_t(player.so_OwnHandle());
            o->nCharRegNo = o->nCharRegNo2 = s.nCharRegNo;
            o->academy = s.academyNo;
            o->level = level;
            GameDBLinks().sls_SendPacket(out);
        }
    }
    {
        const CharClass& cls = smo_GetCharClass(player);
        // Computed in signed 64 bits so that having used more points than the level's row grants
        // gives a negative number, which the test below drops, and not a huge unsigned one.
        const int64_t free = int64_t(cls.cc_GetRow(level).empowerPoints) -
                             combat::ObjectOps::Of(player).csl_UsedEmpowerPoints(player);
        if (free > 0) {
            PacketBuilder<16> out;
            if (auto* o = out.pp_Layout<layout::NC_SKILL_EMPOWPOINT_CMD>(proto::NC_SKILL_EMPOWPOINT_CMD)) {
                // The packet field is one byte: 300 free points are sent as 255.
                o->points = uint8_t(free > 255 ? 255 : free);
                Send(player, out);
            }
        }
    }
    StatPoints::sp_StatRemainSend(player);
    // The new level itself is the amount of fame gained, so reaching level 20 gives 20. This must
    // precede the save and the report, which read the fame from the state; those two go out even
    // when fame was already at its cap.
    so_GainFame(player, level);
    so_ply_SaveFame(player, s);
    so_ply_ChangeFame(player, s);
    // Keeps the level in the brief record in step with the stored one.
    player.sp_BriefRecord()[BriefRecord::Char::kLevel] = level;
    sp_GambleCoinExchangeRefresh(player);
    // Set for a level gained by experience, and not for one given by command.
    if (timedEvents) wel_CheckPlayer(player);
}

} // namespace

void so_GetExperienceFromMob(Player& player, int32_t base, uint16_t mobId, uint16_t handle) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_GetExperienceFromMob");
    Experience::MobFactors f;
    f.chargedRate = itemfeature::ObjectOps::Of(player).sp_ChargedParameters(player).expRate;
    // Only an object that really is a FieldMap supplies a map rate. With no map, or another kind
    // of map, the factor is left out.
    if (const FieldMap* map = dynamic_cast<const FieldMap*>(player.so_GetFieldMap())) {
        int32_t item = 0;
        f.onMap = true;
        // The call fills both an experience and an item rate; the item rate is not used here.
        map->fm_GetBonusRate(&f.mapRate, &item);
    }
    f.connectedFrom = player.sp_GetConnectFrom();
    abstate::ObjectOps& states = abstate::ObjectOps::Of(player);
    f.restBonus = states.so_GetAbstateBits(player).ab_Test(kRestBonusState);
    f.restExpRate = uint32_t(g_OrvelCommonParameter.scp_RestExpRate());
    int32_t answers[kMaxStates];
    f.stateCount = states.asl_ExpRateAnswers(player, answers, kMaxStates);
    // Held to 0 through 29 so that ExpRate cannot read beyond the local array, whatever count was
    // answered.
    if (f.stateCount > kMaxStates) f.stateCount = kMaxStates;
    if (f.stateCount < 0) f.stateCount = 0;
    f.stateAnswers = answers;
    f.maxExpBonus = g_OrvelCommonParameter.scp_MaxExpBonus();
    // A base of 100 at a rate of 1.5 gives 150; even a base of 0 gives 1.
    const int32_t gain = Experience::GainFromRate(base, Experience::ExpRate(f));
    if (PlayerState* s = PlayerState::Of(player)) {
        // The hunt log is created at the first kill that needs it.
        if (!s->huntLog) s->huntLog = std::make_shared<HuntLog::MobHuntLog>();
        // Records the gain as calculated, before sp_GainExp applies the experience lock or the
        // level cap.
        s->huntLog->mhl_Logging(s->nCharRegNo, mobId, uint32_t(gain));
    }
    sp_GainExp(player, gain, handle, mobId);
}

void sp_GainExp(Player& player, int32_t exp, uint16_t handle, uint16_t mobId) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_GainExp");
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return;
    const uint8_t mode = player.so_GetMode();
    // In modes 0 and 3 the call ends here: no kill is counted and no experience added.
    if (mode == 3 || mode == 0) return;
    itemfeature::ObjectOps& charged = itemfeature::ObjectOps::Of(player);
    // Stands before the lock and the level cap, so a weapon title still counts kills for a player
    // who can gain no experience. Gains without a monster pass kNoHandle and are not counted.
    if (exp > 0 && mobId != kNoHandle && charged.sp_WeaponTitleMobKill(player, mobId)) {
        PacketBuilder<16> out;
        if (auto* o = out.pp_Layout<layout::NC_WT_MOBKILLCOUNT_CMD>(proto::NC_WT_MOBKILLCOUNT_CMD)) {
            o->monsterId = mobId;
            Send(player, out);
        }
    }
    // The lock zeroes the gain but does not leave: the client is still sent a gain of 0, and the
    // level test below still runs. A negative amount is zeroed as well.
    if (charged.sp_ChargedParameters(player).expLock == 1) exp = 0;
    if (s->Level() >= LevelCap()) return;
    s->SetExp(Experience::AddExp(s->Exp(), exp));
    {
        PacketBuilder<16> out;
        if (auto* o = out.pp_Layout<layout::NC_BAT_EXPGAIN_CMD>(proto::NC_BAT_EXPGAIN_CMD)) {
            o->exp = exp;
            o->handle = handle;
            Send(player, out);
        }
    }
    SendExpToWorldManager(*s);
    // An if and not a loop, so one call raises at most one level. The total is not reduced: if it
    // also passes the next threshold, the following call raises the level again, even with a gain
    // of 0.
    if (s->Exp() >= g_OrvelCommonParameter.scp_NeedExp(s->Level())) {
        s->SetLevel(uint8_t(s->Level() + 1));
        LevelUpSteps(player, *s, handle, true);
    }
}

void so_GainFame(Player& player, uint32_t amount) {
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return;
    uint32_t fame = s->Fame();
    // At the cap nothing is sent; below it the client is told the amount really added, which can
    // be less than the amount asked for.
    if (fame >= Experience::kFameCap) return;
    const uint32_t added = Experience::AddFame(&fame, amount);
    s->SetFame(fame);
    PacketBuilder<16> out;
    if (auto* o = out.pp_Layout<layout::NC_BAT_FAMEGAIN_CMD>(proto::NC_BAT_FAMEGAIN_CMD)) {
        o->amount = added;
        Send(player, out);
    }
}

void sp_SaveAndReportFame(Player& player) {
    const PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return;
    so_ply_SaveFame(player, *s);
    so_ply_ChangeFame(player, *s);
}

// Answers what was really taken, after TakeLoss may have shortened it, and 0 when nothing was.
// State, client and world manager change only in the first case. The level is never lowered.
int32_t sp_LostExperienceByKilled(Player& player, LossRule rule) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_LostExperienceByMobKill");
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return 0;
    if (itemfeature::ObjectOps::Of(player).sp_ChargedParameters(player).deathProtection != 0) return 0;
    const uint8_t level = s->Level();
    if (level < g_OrvelCommonParameter.scp_LostExpLevel()) return 0;
    // A level spans from the threshold of the level before it to its own. With thresholds of 1000
    // and 3000, a death by a monster costs 1 % of 2000, which is 20.
    const uint64_t start = g_OrvelCommonParameter.scp_NeedExp(level - 1u);
    const uint64_t end = g_OrvelCommonParameter.scp_NeedExp(level);
    // The map row's two death-penalty rates are not among the columns read
    // yet: every map counts as having none.
    const uint16_t* rate = nullptr;
    uint32_t loss = rule == LossRule::KilledByMob
                        ? Experience::LossByMob(start, end, rate)
                        : Experience::LossByPK(g_OrvelCommonParameter.scp_PKLostExp(level), rate);
    uint64_t exp = s->Exp();
    if (!Experience::TakeLoss(&exp, start, &loss)) return 0;
    s->SetExp(exp);
    PacketBuilder<16> out;
    if (auto* o = out.pp_Layout<layout::NC_BAT_EXPLOST_CMD>(proto::NC_BAT_EXPLOST_CMD)) {
        o->loss = loss;
        Send(player, out);
    }
    SendExpToWorldManager(*s);
    // The conversion cannot turn negative, since both loss rules hold their result to 31 bits.
    return int32_t(loss);
}

bool sp_CommandLevelUp(Player& player) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_CommandLevelUp");
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return false;
    // The level byte itself: a stored 0 or one past the tables is not raised further.
    if (s->base.level >= LevelCap()) return false;
    s->SetLevel(uint8_t(s->base.level + 1));
    // No experience is added to match, so the total can lie below the new level's start; TakeLoss
    // then takes nothing at a death. The handle is 0 because no kill caused the level.
    LevelUpSteps(player, *s, 0, false);
    return true;
}

} // namespace PlayerExperience
