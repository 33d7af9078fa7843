// What each kind does when it dies, in order: the common part of every
// mobile object, then the monster's kill credit and records, the mover's
// end, and the player's death bookkeeping.
#include "combat/Death.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "abstate/AbstateService.h"
#include "combat/CombatObjectOps.h"
#include "combat/CombatObjectState.h"
#include "combat/DeathPackets.h"
#include "combat/HitMeList.h"
#include "combat/HitObjects.h"
#include "combat/MobCombatColumns.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ServerTick.h"
#include "foundation/TextLog.h"
#include "item/ItemService.h"
#include "lua/LuaService.h"
#include "mob/MobService.h"
#include "player/PlayerObserver.h"
#include "player/ExperiencePlayer.h"
#include "player/ParameterPlayer.h"
#include "player/PlayerPoints.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "player/Revive.h"
#include "script/ScriptService.h"
#include "server/GameLogSession.h"
#include "server/ProtocolPacket.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "social/SocialService.h"
#include "world/AxialListIterator.h"
#include "world/FieldContainer.h"
#include "world/FieldMap.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMob.h"
#include "world/OrvelMobileObject.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/ScriptInterrupts.h"
#include "world/ScanVisitors.h"
#include "world/TargetInform.h"
#include "world/ZoneFields.h"

namespace death {

namespace {

using OrvelObjectClass::OrvelPlayer;

constexpr const char* kPlayerTooLong = "OrvelObjectClass::OrvelPlayer::so_KilledBy : Packet Too Long";
constexpr const char* kLossTooLong = "OrvelObjectClass::OrvelPlayer::sp_LostExperienceByMobKill : Packet Too Long";
constexpr const char* kMobTooLong = "OrvelObjectClass::OrvelMob::so_KilledBy : Packet Too Long";
// Seconds to wait when the dead player is on no field map that could supply its own value.
constexpr int32_t kNoMapReviveWait = 180;
// Compared with so_DistanceSquare, so helpers count when closer than 1000 units; exactly 1000 is
// already too far.
constexpr uint64_t kNearKill = 1000000; // squared distance of a kingdom-quest kill's helpers
// On a map of this kind a kill by a player costs experience and raises the killer's count even
// without the battle flag.
constexpr uint8_t kPlayerKillMapKind = 4;

using hit::IsMonsterKind;
using hit::IsPlayer;

// The number that stands for an object in the log records: the character number for a player, the
// registration number for the rest.
uint32_t RegNo(const Object& o) {
    if (IsPlayer(&o)) return player::ObjectOps::Of(o).sp_GetCharNo(o);
    return o.so_GetRegistNumber();
}

// Copies the twelve bytes as they are, so a name that fills them has no terminator. An object
// without a map leaves the output untouched.
void MapName(const Object& o, char out[12]) {
    if (const FieldMapBase* map = o.so_GetFieldMap()) std::memcpy(out, map->fm_Name.fn_Bytes, 12);
}

uint8_t OwnZone() { return uint8_t(ZoneFields().fc_Environment().fe_ZoneNumber()); }

// A packet with its body laid out in place. The body is null when T does not fit in N bytes, so
// each user checks it before filling fields.
template <class T, size_t N = 64>
struct Out {
    PacketBuilder<N> packet;
    T* body = nullptr;
    Out(ProtocolCommand word, const char* tooLong) {
        body = packet.template pp_Layout<T>(word);
        if (body == nullptr) g_Assert.ac_AssertFail(tooLong, int(sizeof(T)));
    }
};

// Does nothing for objects that are not players or have no packet sink, so callers may pass a
// killer of whatever kind.
void ToPlayer(Object& object, const ProtocolPacket& packet) {
    OrvelPlayer* player = CastToPlayer(&object);
    if (player == nullptr) return;
    if (PacketContainerBase* sink = player->so_GetPacketSink()) sink->pcb_Append(player, packet);
}

// Null both for an object on no map and for a map that is not a FieldMap; the callers check for
// it.
FieldMap* MapOf(const Object& o) { return dynamic_cast<FieldMap*>(o.so_GetFieldMap()); }

} // namespace

// One record shared by everything that has none of its own. It lets callers count without a null
// check, but its numbers belong to no single object.
BattleStatRecord& SharedBattleStat() {
    static BattleStatRecord shared;
    return shared;
}

// Returns a player's own record if the script side has one, else the shared one. The reference is
// never null, yet two different objects may get the same record.
BattleStatRecord& so_GetBattleStat(Object& o) {
    if (IsPlayer(&o))
        if (BattleStatRecord* own = script::ObjectOps::Of(o).kqpil_BattleStat(o)) return *own;
    return SharedBattleStat();
}

// How much rating a kill moves, from 0 to 1000; beating a stronger player moves more. Equal
// ratings move 500. Victim 3000 and killer 1000 gives r = 0.25 and 750, while victim 1000 and
// killer 3000 gives 2 * 0.25 * 0.25, so 125.
int64_t PvPRatingMove(int64_t victim, int64_t killer) {
    const double a = double(victim), b = double(killer);
    // With both ratings at 0 there is no share to compute; this avoids dividing by zero.
    if (!(a + b > 0)) return 0;
    const double r = std::min(a, b) / (a + b);
    const double f = a >= b ? 1.0 - r : 2.0 * r * r;
    return int64_t(f * 1000.0);
}

// Books one player's kill of another: a death, a kill and the rating move. The victim stops at the
// rating floor, but the killer still gains the full amount, so the sum of both ratings may grow.
void bs_PlayerKill(BattleStatRecord& victim, BattleStatRecord& killer) {
    victim.deaths = HitMeList::SaturatingAdd(victim.deaths, 1);
    killer.kills = HitMeList::SaturatingAdd(killer.kills, 1);
    // Both ratings are read before either is written, so the move is worked out from the values
    // before the kill.
    const int64_t a = victim.rating, b = killer.rating;
    const int64_t y = PvPRatingMove(a, b);
    victim.rating = std::max<int64_t>(a - y, BattleStatRecord::kRatingFloor);
    killer.rating = HitMeList::SaturatingAdd(b, y);
}

// Turns a wait in seconds into the tick from which a revival is allowed. Two extra seconds are
// added per full minute and two more on top, at ten ticks a second: 180 gives 180 + 6 + 2 = 188,
// so now + 1880. Zero or less means at once.
uint32_t EarliestReviveTick(uint32_t now, int32_t seconds) {
    if (seconds <= 0) return now;
    const int64_t wait = int64_t(seconds) + 2 * (int64_t(seconds) / 60) + 2;
    return uint32_t(now + uint64_t(10 * wait));
}


// Lets a death through once per object. The handled bit is tested and set together with the dead
// bit, other bits stay as they are, and a second call returns false, so rewards and records are
// not given twice. Objects that are not mobile objects also get false.
bool FirstDeath(Object& self) {
    OrvelObjectClass::OrvelMobileObject* mobile = CastToMobileObject(&self);
    if (mobile == nullptr || (mobile->smo_GetDeadFlag() & kDeathHandled) != 0) return false;
    mobile->smo_SetDeadFlag(uint8_t(mobile->smo_GetDeadFlag() | kDeathHandled | kDead));
    return true;
}

// The part of a death that all kinds share: mode and points, then states, then the watchers, then
// the killer's statistics. Callers guard it with FirstDeath where they need to, since it does not
// check for a repeated death itself.
void CommonKilledBy(Object& self, Object* killer, int32_t damage) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMobileObject::so_KilledBy");
    // Mode 3 is what so_KilledBy tests afterwards to see that the object really died. It
    // overwrites the former mode, so whatever depends on that must run earlier.
    self.so_SetMode(3);
    if (OrvelPlayer* player = CastToPlayer(&self))
        points::KillPoints(*player);
    else
        self.so_SetHP(0);
    // 0xFFFF records a death without a killer.
    CombatObjectState::Of(self).lastKiller = killer != nullptr ? uint16_t(killer->so_OwnHandle()) : 0xFFFF;

    abstate::ObjectOps& states = abstate::ObjectOps::Of(self);
    uint32_t keepMs = 0;
    // The time left has to be read now, because asl_EraseAll below ends the states; the kept one
    // is then set again with that time.
    const bool kept = states.so_IsAbstateActive(self, kKeptByTime) && states.so_AbstateRemain(self, kKeptByTime, &keepMs);
    // Rounds up to whole seconds: 1500 ms becomes 2000 and 2000 stays 2000. The sum is taken in 64
    // bits so that adding 999 cannot wrap.
    if (kept) keepMs = uint32_t((uint64_t(keepMs) + 999) / 1000 * 1000);
    mob::ObjectOps::Of(self).smo_BossAbstateSet(self);
    states.asl_EraseAll(self);
    if (kept && keepMs > 0) states.so_AbnormalState_SetByIndex(self, &self, kKeptByTime, 1, true, keepMs, keepMs, 0);

    // Comes after the states have ended and the kept one is back, so the parameters sent to the
    // player below match the states he has now.
    if (OrvelPlayer* player = CastToPlayer(&self)) PlayerParameter::so_RecalcAbstateParam(*player);
    targets::so_ply_Send2WhoTargetMe(self);
    if (OrvelPlayer* player = CastToPlayer(&self)) PlayerParameter::smo_NotifyParameterChange(*player, true);

    if (killer != nullptr) {
        BattleStatRecord& stat = so_GetBattleStat(*killer);
        // The victim's kill score and the last blow are credited here. The blow has to be, because
        // a lethal swing goes to so_KilledBy instead of so_DamagedBy.
        stat.killPoints = HitMeList::SaturatingAdd(stat.killPoints, player::ObjectOps::Of(self).so_GetKillScore(self));
        stat.damageDealt = HitMeList::SaturatingAdd(stat.damageDealt, damage);
        combat::ObjectOps::Of(*killer).so_SetHasTarget(*killer, false);
    }
}

// ---- monsters ----

namespace {

// Gives the kill's value to the quest of this map. A killer without a party gets it alone;
// otherwise it goes to each party member near the body. Nothing happens when the map has no quest
// handle or the quest gives no value for a kill.
void KingdomQuestKill(Object& self, Object& killer, FieldMap& map) {
    int32_t value = 0;
    script::Service& quests = script::service();
    if (map.fm_GetKQHandle() < 0 || !quests.kq_MobKillValue(map.fm_GetKQHandle(), &value)) return;
    // A killer that is not a player is treated like one without a party.
    const uint16_t partyNo = IsPlayer(&killer) ? player::ObjectOps::Of(killer).so_GetPartyNo(killer) : party::kNoParty;
    if (partyNo == party::kNoParty) {
        quests.kqcl_SendMobKill(map.fm_GetKQHandle(), killer, value, 1);
        return;
    }
    // A bad party number loses only this contribution: the experience,
    // drops, quests and records of the kill still follow.
    if (partyNo >= party::kPartyCount) {
        g_Assert.ac_AssertFail("OrvelMob::so_KilledBy : Too large party handle", int(partyNo));
        return;
    }
    SocialService& social = SocialService::Get();
    const int count = social.pm_GetParty(partyNo).memberCount;
    if (count < 2 || count > party::kMaxMembers) {
        g_Assert.ac_AssertFail("OrvelMob::so_KilledBy : Invalid party member number", count);
        return;
    }
    for (int n = 0; n < count; ++n) {
        Object* member = social.pm_FindMember(partyNo, n);
        if (member == nullptr) continue;
        const uint8_t mode = member->so_GetMode();
        // Members in mode 0 or 3 and those too far away get nothing. The killer has no special
        // place here: he must pass the same test, measured from the dead mob.
        if (mode == 0 || mode == 3 || uint64_t(member->so_DistanceSquare(&self)) >= kNearKill) continue;
        quests.kqcl_SendMobKill(map.fm_GetKQHandle(), *member, value, 1);
    }
}

// Sends up to two records to the world manager, each switched on by the mob's data row: the kill
// announcement and the list of slayers. A mob without a row sends neither.
void SendMobRecords(Object& self, Object& killer, const MobDataBox::MobEntry* data) {
    const uint16_t mobId = self.so_GetMobID();
    if (data != nullptr && data->killAnnounce != nullptr) {
        Out<layout::NC_BAT_MOBKILLANNOUNCE_CMD> o(proto::NC_BAT_MOBKILLANNOUNCE_CMD, kMobTooLong);
        if (o.body) {
            o.body->value = DataBoxField::U32(data->killAnnounce->raw, 4);
            WorldManagerLinks().sls_SendPacket(o.packet);
        }
    }
    if (data != nullptr && MobCombatColumns::Server8(*data, MobCombatColumns::kSlayerReport) != 0) {
        constexpr int kRoom = 255;
        uint32_t slayers[kRoom];
        int n = mob::ObjectOps::Of(self).mts_SlayerList(self, slayers, kRoom);
        // Keeps the count within the array and within the one byte that carries it in the packet.
        n = std::clamp(n, 0, kRoom);
        // Room for the fixed head and a full list of 255 numbers of four bytes each, 1028 bytes in
        // all.
        PacketBuilder<8 + 4 * kRoom> out;
        if (auto* head = out.pp_Layout<layout::NC_BAT_MOBSLAYER_CMD>(proto::NC_BAT_MOBSLAYER_CMD)) {
            head->mobId = mobId;
            head->count = uint8_t(n);
            std::memcpy(reinterpret_cast<char*>(head) + sizeof *head, slayers, size_t(n) * 4);
            // The length is cut to the numbers really written: with three slayers, the head plus
            // 12 bytes. If it cannot be set, the packet is not sent.
            if (out.pp_SetPacketLen(int32_t(sizeof *head + size_t(n) * 4)))
                WorldManagerLinks().sls_SendPacket(out);
            else
                g_Assert.ac_AssertFail(kMobTooLong, n);
        }
    }
    (void)killer;
}

// victimType says how to read victim: 1 with a mob id, 0 with a player's character number. The
// position logged is the killer's, not the victim's.
void SendKilledRecord(Object& killer, uint8_t victimType, uint32_t victim) {
    Out<layout::NC_LOG_GAME_KILLED> o(proto::NC_LOG_GAME_KILLED, kMobTooLong);
    if (o.body == nullptr) return;
    o.body->killerCharNo = RegNo(killer);
    o.body->killerRegNo = RegNo(killer);
    o.body->zone = OwnZone();
    o.body->victimType = victimType;
    o.body->victim = victim;
    o.body->x = killer.so_GetLocationX();
    o.body->y = killer.so_GetLocationY();
    GameLogLinks().sls_SendPacket(o.packet);
}

// The quest diary's mob-dead step for one player.
void QuestMobDead(Object& player, Object& killer, Object& mob, const void* data) {
    script::ObjectOps::Of(player).so_ply_QuestCheck(player, killer, mob, data);
}

// The killer's raid, else his party (or he alone), checks its kill quests.
void KillQuests(Object& killer, Object& mob, const void* data) {
    SocialService& social = SocialService::Get();
    if (!social.rt_QuestCheck(&QuestMobDead, killer, mob, data)) social.pm_QuestCheck(&QuestMobDead, killer, mob, data);
}

} // namespace

// The death of monster kinds. Map count, death tick, states and points are settled for every first
// death; credit, experience, drops, quests and records need a killer. The enemy list must be
// complete before the looter is chosen and the experience shared out.
void MobKilledBy(Object& self, Object* killer, int32_t damage, int32_t aggroRate, int drop) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMob::so_KilledBy");
    if (!FirstDeath(self)) return;
    mob::ObjectOps& ops = mob::ObjectOps::Of(self);
    FieldMap* map = MapOf(self);
    const uint16_t mobId = self.so_GetMobID();
    // Counted ahead of the killer test, so a mob that dies without a killer also counts as dead on
    // its map.
    if (map != nullptr) ++map->fm_MobDeadCount(mobId);
    ops.mrg_SetLastDeathTick(self, ServerTick::Now());
    ops.so_mob_AppendAggro(self, killer, int64_t(damage) * aggroRate / 1000);
    CommonKilledBy(self, killer, damage);
    CombatObjectState& state = CombatObjectState::Of(self);
    // The state after CommonKilledBy: lastKiller is already written there, while deathTick and
    // killer belong to the monster's part.
    state.deathTick = ServerTick::Now();
    self.so_SetHP(0);
    ops.mcm_KilledChat(self);
    // From here on killer is not null, which the calls below rely on when they dereference it.
    if (killer == nullptr) return;
    state.killer = uint16_t(killer->so_OwnHandle());

    if (map != nullptr) KingdomQuestKill(self, *killer, *map);
    // The looked-up row logs an id whose row names another.
    if (IsPlayer(killer))
        if (const MobDataBox::MobEntry* row = g_MobDataBox[mobId])
            player::ObjectOps::Of(*killer).CountMobKill(*killer, uint32_t(MobCombatColumns::Level(*row)));

    HitMeList::EnemyList& enemies = HitMeList::EnemyListOf(self);
    // The last blow did not pass through MobDamagedBy, so the list hears of it here, before it is
    // asked for the looter and the shares.
    enemies.el_StoreAll(killer, damage, &self);
    const OrvelObjectClass::OrvelMob* mob = CastToOrvelMob(&self);
    const MobDataBox::MobEntry* data = mob != nullptr ? mob->sm_GetMobData() : nullptr;
    SendMobRecords(self, *killer, data);

    // Picked before the experience is shared out and kept for the drop further down.
    const OrvelMultiTypeHandle looter = enemies.el_FindLooter();
    enemies.el_ExpDistribute(self);

    if (ops.sm_DropSwitch(self) == 1) {
        const uint16_t own = ops.sm_DropMobId(self);
        // The mob may carry the id of another mob whose drops it uses. That id counts if it is not
        // 0xFFFF and has a row; otherwise the mob's own id is taken.
        const uint16_t table = own != 0xFFFF && g_MobDataBox[own] != nullptr ? own : mobId;
        item::service().dic_ItemDrop(killer, table, self, looter, drop);
    }
    if (IsPlayer(killer)) KillQuests(*killer, self, data);

    // The detailed kill log and the map scan after it run for mobs whose row asks for them. The
    // plain killed record at the end is sent for every kill by a player.
    if (data != nullptr && data->killLog != nullptr) {
        Out<layout::NC_LOG_GAME_MOBKILL> o(proto::NC_LOG_GAME_MOBKILL, kMobTooLong);
        if (o.body) {
            o.body->mobId = mobId;
            MapName(self, o.body->map);
            o.body->x = self.so_GetLocationX();
            o.body->y = self.so_GetLocationY();
            // 0 stands for a killer that is not a player.
            o.body->killerRegNo = IsPlayer(killer) ? RegNo(*killer) : 0;
            GameLogLinks().sls_SendPacket(o.packet);
        }
        if (self.so_GetFieldMap() != nullptr) {
            AxialListMobKillLog scan(1, 911, mobId);
            self.so_AllInMap1(&scan, false);
        }
    }
    if (IsPlayer(killer)) SendKilledRecord(*killer, 1, mobId);
}

// ---- movers ----

void MoverKilledBy(Object& self, Object* killer, int32_t damage) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMover::so_KilledBy");
    if (!FirstDeath(self)) return;
    CommonKilledBy(self, killer, damage);
    self.so_SetHP(0);
    mob::ObjectOps::Of(self).so_smv_GetOffAll(self);
    self.so_Unmark(0, true, 3);
    g_OrvelObjectManager.som_FreeObject(self.so_OwnHandle(), 0, 126);
}

// ---- players ----

namespace {

// Tells the world manager and then both players the killer's new count. The two packets are built
// apart, so if the first cannot be laid out the players are still told.
void SendPlayerKillCounts(OrvelPlayer& victim, Object& killer, uint32_t count) {
    player::ObjectOps& ops = player::ObjectOps::Of(killer);
    {
        Out<layout::NC_BAT_PKCOUNT_WMS_CMD> o(proto::NC_BAT_PKCOUNT_WMS_CMD, kPlayerTooLong);
        if (o.body) {
            o.body->killerWMSHandle = ops.sp_GetWMSHandle(killer);
            o.body->killerRegNo = RegNo(killer);
            o.body->pkCount = count;
            WorldManagerLinks().sls_SendPacket(o.packet);
        }
    }
    Out<layout::NC_BAT_PKCOUNT_CMD> o(proto::NC_BAT_PKCOUNT_CMD, kLossTooLong);
    if (o.body == nullptr) return;
    o.body->killer = uint16_t(killer.so_OwnHandle());
    o.body->victim = uint16_t(victim.so_OwnHandle());
    o.body->pkCount = count;
    ToPlayer(victim, o.packet);
    ToPlayer(killer, o.packet);
}

// The killer as resolved: a monster whose master is a player stands for it.
void SendDeathRecords(OrvelPlayer& self, Object* killer, int64_t lost) {
    // The victim's number, used in all the records below. Which one comes first depends on the
    // killer: a dead record for a monster or no killer, a player-kill record otherwise. The
    // general died record follows in both cases.
    const uint32_t regNo = RegNo(self);
    if (killer == nullptr || IsMonsterKind(killer)) {
        Out<layout::NC_LOG_GAME_DEAD> o(proto::NC_LOG_GAME_DEAD, kMobTooLong);
        if (o.body) {
            o.body->victimRegNo = regNo;
            MapName(self, o.body->map);
            o.body->x = self.so_GetLocationX();
            o.body->y = self.so_GetLocationY();
            // 0xFFFF marks a death without a killer, since this record is also used for that case.
            o.body->killerMobId = killer != nullptr ? killer->so_GetMobID() : 0xFFFF;
            o.body->expLost = lost;
            GameLogLinks().sls_SendPacket(o.packet);
        }
    } else {
        Out<layout::NC_LOG_GAME_PKILL> o(proto::NC_LOG_GAME_PKILL, kMobTooLong);
        if (o.body) {
            o.body->killerRegNo = RegNo(*killer);
            MapName(self, o.body->map);
            o.body->x = self.so_GetLocationX();
            o.body->y = self.so_GetLocationY();
            o.body->victimRegNo = regNo;
            GameLogLinks().sls_SendPacket(o.packet);
        }
        if (IsPlayer(killer)) SendKilledRecord(*killer, 0, regNo);
    }
    Out<layout::NC_LOG_GAME_DIED> o(proto::NC_LOG_GAME_DIED, kPlayerTooLong);
    if (o.body == nullptr) return;
    o.body->victimCharNo = regNo;
    o.body->victimRegNo = regNo;
    o.body->zone = OwnZone();
    if (killer == nullptr) {
        // Type 2 means no killer and 1 a monster, whose mob id goes into killer. For others killer
        // holds the registration number and the type is not written here.
        o.body->killerType = 2;
    } else if (IsMonsterKind(killer)) {
        o.body->killerType = 1;
        o.body->killer = killer->so_GetMobID();
    } else {
        o.body->killer = RegNo(*killer);
    }
    o.body->x = self.so_GetLocationX();
    o.body->y = self.so_GetLocationY();
    GameLogLinks().sls_SendPacket(o.packet);
}

} // namespace

// The death of a player, in a fixed order: leave booth, mount and casts, save the states that
// outlive death, run the common part, then settle experience, counts, ratings and the revival
// wait. The records go out near the end because they carry the experience lost.
void PlayerKilledBy(Object& self, Object* killer, int32_t damage) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_KilledBy");
    OrvelPlayer* player = CastToPlayer(&self);
    if (player == nullptr || !FirstDeath(self)) return;
    PlayerState* s = PlayerState::Of(*player);
    player::ObjectOps& ops = player::ObjectOps::Of(self);
    // This and the two steps below read the mode the player died in, so they must come before
    // CommonKilledBy sets it to 3.
    if (self.so_GetMode() == 5) ops.sp_CloseStreetBooth(self);
    if (self.so_GetMode() == 6 && ops.sp_GetRideState(self) == 2) mob::ObjectOps::Of(self).sp_MoverSystem_RideOff(self, 0);
    // The mode is read again because leaving the mover above may already have changed it.
    if (self.so_GetMode() == 6) ops.sp_HorseOff(self);
    // A running scheduled action ends with the player's death, but a pending logout is left to
    // finish.
    if (s != nullptr && !s->scheduler.ts_LogoutPending()) s->scheduler.ts_Cancel();
    ops.sp_CancelCasts(self);

    abstate::ObjectOps& states = abstate::ObjectOps::Of(self);
    states.smo_AbstateKilled(self);
    abstate::AbstateFound counted;
    // Remembers the start tick and the remaining count of this state, since the common part erases
    // it. A count of 0 is not worth keeping, and the state then stays ended.
    const bool keepCount = states.asl_Find(self, kKeptByCount, &counted) && counted.restCount != 0;

    // The states a revival gives back, copied before they end.
    item::ObjectOps::CellItem reviveItem;
    const uint16_t reviveId = Revive::ReviveItemID();
    // An id of 0xFFFF means no revive item is defined, so the inventory is not searched. Whether
    // he carries one is handed to as_ShelterAtDeath.
    const bool carries = reviveId != 0xFFFF && item::ObjectOps::Of(self).sp_FindInventoryItem(self, reviveId, &reviveItem);
    states.as_ShelterAtDeath(self, carries);

    // Ends the states, so everything that is to survive must have been copied above; the counted
    // state is set again just below.
    CommonKilledBy(self, killer, damage);

    if (keepCount)
        states.asl_SetHeldCopy(self, &self, kKeptByCount, 1, counted.startTick, counted.restCount, 9);
    points::KillPoints(*player);

    // A servant's kill is its master's.
    Object* by = killer;
    if (IsMonsterKind(killer))
        if (Object* master = CastToMobileObject(killer)->smo_GetMaster(); IsPlayer(master)) by = master;
    // From here by, not killer, decides the kind of death: a servant of a player leads into the
    // player branch, a wild monster does not.
    const bool byPlayer = IsPlayer(by);

    // Stays 0 for a death without a killer and for a player's kill outside the maps tested below;
    // the dead record then shows no loss.
    int64_t lost = 0;
    if (byPlayer) {
        PlayerState* k = PlayerState::Of(static_cast<OrvelPlayer&>(*by));
        const FieldMap* map = MapOf(self);
        // Experience loss and the kill count need a battle flag or the player-kill map kind. The
        // guild war report and the ratings below do not depend on the map.
        if (map != nullptr && (map->fm_GetBattleFlag() != 0 || map->fm_GetMapKind() == kPlayerKillMapKind)) {
            lost = PlayerExperience::sp_LostExperienceByKilled(
                *player, PlayerExperience::LossRule::KilledByPlayerInPKField);
            uint32_t count = 0;
            if (k != nullptr) {
                // Stops at the largest value instead of wrapping to 0. If the killer has no
                // PlayerState, nothing is counted and 0 is sent.
                k->base.pkCount = k->base.pkCount == UINT32_MAX ? UINT32_MAX : k->base.pkCount + 1;
                count = k->base.pkCount;
            }
            SendPlayerKillCounts(*player, *by, count);
        }
        if (s != nullptr && k != nullptr && s->guildNo != 0 && k->guildNo != 0 &&
            SocialService::Get().IsWarGuild(s->guildNo, k->guildNo)) {
            Out<layout::NC_GUILD_WAR_KILL_CMD> o(proto::NC_GUILD_WAR_KILL_CMD, kPlayerTooLong);
            if (o.body) {
                // Sent when both players are in guilds and those guilds are at war; a guild number
                // of 0 means no guild and rules it out.
                o.body->killerWMSHandle = k->nWMSHandle;
                o.body->victimWMSHandle = s->nWMSHandle;
                WorldManagerLinks().sls_SendPacket(o.packet);
            }
        }
        // Uses the resolved killer, so a servant's kill moves its master's rating.
        bs_PlayerKill(so_GetBattleStat(self), so_GetBattleStat(*by));
    } else if (killer != nullptr) {
        // A killer that does not resolve to a player costs experience on whatever map the player
        // is.
        lost = PlayerExperience::sp_LostExperienceByKilled(*player, PlayerExperience::LossRule::KilledByMob);
        ops.CountDeath(self, uint16_t(killer->so_OwnHandle()));
    }

    script::ObjectOps::Of(self).kqpil_KnockDownPlus(self);
    BattleStatRecord& stat = so_GetBattleStat(self);
    stat.penalty = HitMeList::SaturatingAdd(stat.penalty, 50);

    const FieldMap* map = MapOf(self);
    // This one value feeds both the packet that shows the wait and the tick stored below, so the
    // client and the server start from the same number.
    const int32_t wait = map != nullptr ? map->fm_GetReviveValue() : kNoMapReviveWait;
    {
        Out<layout::NC_CHAR_REVIVEWAIT_CMD> o(proto::NC_CHAR_REVIVEWAIT_CMD, kLossTooLong);
        if (o.body) {
            o.body->waitSeconds = uint32_t(wait);
            o.body->fifty = 50;
            // Without a PlayerState the player is told he cannot revive himself.
            o.body->selfRevive = s != nullptr && s->selfRevive != 0 ? 1 : 0;
            ToPlayer(self, o.packet);
        }
    }
    // The stored tick lies later than the seconds shown: a wait of 180 is shown as 180 but allows
    // the revival after 1880 ticks, 188 seconds.
    if (s != nullptr) s->earliestReviveTick = EarliestReviveTick(ServerTick::Now(), wait);

    // Gets the resolved killer, so a player whose servant struck the blow appears in the log, not
    // the servant.
    SendDeathRecords(*player, by, lost);
    mob::ObjectOps::Of(self).sp_PetSystem_AddFactor(self, 8);  // the pet sees its master fall
    PlayerObserver::Notify(*player, PlayerObserver::kDied, 0, 0);
}

// A mob's index name for the films' death records; empty for other kinds.
void DeathIndexName(Object& o, char* out) {
    if (OrvelObjectClass::OrvelMob* mob = CastToOrvelMob(&o))
        if (const char* index = mob->so_GetIndexName())
            std::memcpy(out, index, strnlen(index, ScriptInterrupt::kEventNameSize));
}

// Hands the map's films one record with both handles and index names. The record starts zeroed, so
// names shorter than the field end in zeros and a player's name stays empty.
void RaiseObjectDead(FieldMap& map, Object& dead, Object& killer) {
    ScriptInterrupt::DeathEvent record{};
    record.dead = uint16_t(dead.so_OwnHandle());
    DeathIndexName(dead, record.deadName);
    record.killer = uint16_t(killer.so_OwnHandle());
    DeathIndexName(killer, record.killerName);
    map.fm_ScriptInterrupt(ScriptInterrupt::sim_ObjectDead, &record);
}

// Tells an object's script that it attacks. Objects without a script instance are skipped before
// the argument is built.
void so_RaiseMobAttack(Object& attacker) {
    if (attacker.so_GetAIBinding().instance == nullptr) return;
    LuaScriptArgument::LuaArgumentMobAttack attack(attacker.so_GetFieldMap(), &attacker);
    attacker.so_AIScriptEvent(AIScriptBinding::MobAttack, attack);
}

} // namespace death

namespace combat {

// The single entry for a death: the kind picks the routine, then the killer's items, the object's
// script, its map and the films are told. Calling it on something already dead is allowed;
// wasAlive then keeps all these listeners quiet.
void MobileObjectOps::so_KilledBy(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* killer,
                                  int32_t damage, int32_t aggroRate, int drop) {
    const bool wasAlive = self.so_GetMode() != 3;
    // Handle and serial are noted before the kind's routine runs. Later they show whether this
    // same object still holds its slot, as a handle alone may by then lead to a new one.
    const ObjectHandle handle = self.so_OwnHandle();
    const uint32_t serial = self.so_GetSerial();
    // Noted now for the same reason: killer is used later only while this handle still leads to
    // that very object.
    const ObjectHandle killerHandle = killer != nullptr ? killer->so_OwnHandle() : ObjectHandle(0xFFFF);
    switch (self.so_ObjectType()) {
    case ObjectKind::Player: death::PlayerKilledBy(self, killer, damage); break;
    case ObjectKind::Mover: death::MoverKilledBy(self, killer, damage); break;
    case ObjectKind::NPC:
        // An NPC placed from the NPC table does not die.
        if (MobService::Get().nm_FindNPC(uint16_t(self.so_OwnHandle()))) {
            Logs::NPCDeadLog << "OrvelObjectClass::OrvelNPC::so_KilledBy : NPC from table is killed" << TextLog::endl;
            return;
        }
        death::MobKilledBy(self, killer, damage, aggroRate, drop);
        break;
    case ObjectKind::Mob:
    case ObjectKind::Servant:
    case ObjectKind::Pet:
    case ObjectKind::Bandit: death::MobKilledBy(self, killer, damage, aggroRate, drop); break;
    default:
        death::CommonKilledBy(self, killer, damage);
        break;
    }
    // The killer's item actions hear of the kill.
    if (wasAlive && self.so_GetMode() == 3 && killer != nullptr &&
        g_OrvelObjectManager.som_GetObject(killerHandle) == killer) {
        static constexpr uint32_t kKillEvent[4] = {4, 0, 10, 0};
        itemfeature::ItemActionResults results;
        // Item actions run code that can change either object, so the victim and the killer are
        // both looked up again before the scripts are told.
        hit::EventRunAll(killer, kKillEvent, killer, &self, results);
    }
    // The scripts hear a death that happened here: the dead object's "ObjectDied"
    // function, then its map's (a mover already left its slot).
    if (!wasAlive || self.so_GetMode() != 3 || g_OrvelObjectManager.som_GetObject(handle) != &self ||
        self.so_GetSerial() != serial)
        return;
    // Null when the object is on no field map. Its own script is still called, while the map's
    // script and the films are skipped.
    FieldMap* map = dynamic_cast<FieldMap*>(self.so_GetFieldMap());
    LuaScriptArgument::LuaArgumentObjectDied died(map, killer, &self);
    self.so_AIScriptEvent(AIScriptBinding::ObjectDied, died);
    if (map != nullptr) {
        LuaScriptArgument::LuaArgumentObjectDied onMap(map, killer, &self);
        map->fm_ScriptEvent(FieldMap::ObjectDied, onMap);
        // Then the map's films, for a death with a killer still there.
        if (killer != nullptr && g_OrvelObjectManager.som_GetObject(killerHandle) == killer) {
            // Films come after both script calls and need a killer, because the record is filled
            // from it.
            death::RaiseObjectDead(*map, self, *killer);
            // A tournament counts a player's kill of a player.
            if (map->fm_GetGuildTournamentSystem() != nullptr && CastToPlayer(&self) && CastToPlayer(killer))
                SocialService::Get().gt_DeadPlayer(map, self, *killer);
        }
    }
}

} // namespace combat
