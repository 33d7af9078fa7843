// The routines the object manager runs once per round for every object in
// use: sentinels, doors, effects, ground items, mobile objects, players,
// movers, servants, bandits (and the least monster routine). A routine that
// ends its object unmarks and frees it with the reason the log shows.
#include <cstring>

#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "command/CommandService.h"
#include "social/SocialService.h"
#include "foundation/AssertClass.h"
#include "foundation/Names.h"
#include "foundation/ServerTick.h"
#include "foundation/TextLog.h"
#include "platform/Clock.h"
#include "item/ItemService.h"
#include "itemfeature/ItemFeatureService.h"
#include "lua/LuaService.h"
#include "mob/MobService.h"
#include "player/PlayerService.h"
#include "house/HouseService.h"
#include "script/ScriptService.h"
#include "server/ClientSession.h"
#include "server/PacketFrame.h"
#include "server/SleepManager.h"
#include "world/AxialListIterator.h"
#include "world/FieldMap.h"
#include "world/MapBlockInformation.h"
#include "world/ObjectCasts.h"
#include "world/ObjectRoutines.h"
#include "world/OrvelAxialFlag.h"
#include "world/OrvelBandit.h"
#include "world/OrvelDoor.h"
#include "world/OrvelDropItem.h"
#include "world/OrvelEffectObject.h"
#include "world/OrvelMob.h"
#include "world/OrvelMover.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/PlayerRoutinePass.h"
#include "world/OrvelServant.h"

using OrvelObjectClass::OrvelObject;

namespace {

// Unmarks and frees an object with its removal reason.
void EndObject(OrvelObject& o, int reason) {
    o.so_Unmark(0, true, 3);
    g_OrvelObjectManager.som_FreeObject(o.so_OwnHandle(), 0, reason);
}

// On its map and outside the map's size (the one test placement uses too).
bool OutsideItsMap(const OrvelObject& o) {
    const FieldMapBase* map = o.so_GetFieldMap();
    return map != nullptr && !map->fm_IsInside(o.so_GetLocationX(), o.so_GetLocationY());
}

// The end-of-routine guard: a linked but broken list node makes the map
// relink its lists.
void SlantedListGuard(OrvelObject& o, const char* label) {
    FieldMapBase* map = o.so_GetFieldMap();
    if (map == nullptr) return;
    auto broken = [](SlantedCoordList::CoordedNode& n) {
        return n.cn_IsLinked() && (n.cn_Next == nullptr || n.cn_Prev == nullptr || n.cn_Next->cn_Prev != &n ||
                                   n.cn_Prev->cn_Next != &n);
    };
    if (broken(o.so_XLink()) || broken(o.so_YLink())) map->fm_Relink(label);
}

// A door's or ground item's handle as its pool slot gives it.
void CheckHandle(OrvelObject& o, uint16_t index, const char* line) {
    ObjectHandle h = o.so_RemakeHandle(index);
    if (h != o.so_OwnHandle()) {
        g_Assert.ac_AssertFail(line, o.so_OwnHandle(), h);
        RoutineAccess::SetHandle(o, h);
    }
}

} // namespace

void RoutineAccess::SetHandle(OrvelObject& o, ObjectHandle h) { o.so_RestoreHandle(h); }

namespace OrvelObjectClass {

// --- sentinel ---

bool OrvelAxialFlag::so_Routine(OrvelObjectEachList* list, uint16_t index) {
    (void)list, (void)index;
    FieldMap* map = dynamic_cast<FieldMap*>(so_GetFieldMap());
    if (map != nullptr && map->fm_GetCenterObject() == this && map->fm_GetScenarioPlayer() != nullptr)
        map->fm_GetScenarioPlayer()->cc_Routine();
    if (map != nullptr && map->fm_GetCenterObject() == this && map->fm_GetGuildTournamentSystem() != nullptr)
        SocialService::Get().gt_Routine(map);
    return true;
}

// --- door ---

bool OrvelDoor::so_Routine(OrvelObjectEachList* list, uint16_t index) {
    (void)list;
    if (OutsideItsMap(*this)) {
        g_Assert.ac_AssertFail("fm_IsInFieldSize : Door", so_GetLocationX(), so_GetLocationY());
        smo_SetStateByte(uint8_t(smo_GetStateByte() | 0x01));
    }
    CheckHandle(*this, index, "OrvelObjectClass::OrvelDoor::so_Routine : so_handle is invalid!!!");
    if (sd_RemoveMark()) {
        EndObject(*this, 6);
        return true;
    }
    SlantedListGuard(*this, "OrvelObjectClass::OrvelDoor::so_Routine");
    return true;
}

// --- effect object ---

bool OrvelEffectObject::so_Routine(OrvelObjectEachList* list, uint16_t index) {
    (void)list, (void)index;
    if (OutsideItsMap(*this)) {
        g_Assert.ac_AssertFail("fm_IsInFieldSize : Effect", so_GetLocationX(), so_GetLocationY());
        endTick_ = 0;
    }
    const uint32_t now = ServerTick::Now();
    if (followPeriod_ != 0 && int32_t(now - nextFollow_) >= 0) {
        nextFollow_ = now + followPeriod_;
        OrvelObject* owner = g_OrvelObjectManager.som_GetObject(owner_);
        if (owner != nullptr && so_DistanceSquareTo(owner->so_GetLocationX(), owner->so_GetLocationY()) > 100)
            so_SetLocation(*owner->so_GetLocation(), 0);
    }
    if (int32_t(now - endTick_) >= 0) {
        EndObject(*this, 5);
        return true;
    }
    const AIScriptBinding& ai = so_GetAIBinding();
    if (ai.instance != nullptr && ai.names[AIScriptBinding::Entrance][0] != 0) {
        LuaScriptArgument::LuaArgumentMobAI argument(so_OwnHandle(), so_GetFieldMap());
        lua::service().lss_Routine(ai.instance, ai.names[AIScriptBinding::Entrance], argument);
    }
    return true;
}

// --- ground item ---

void OrvelDropItem::sdi_DiceClear() { HouseService::Get().sd_DiceGameClear(this); }
void OrvelDropItem::sdi_DiceResult() { HouseService::Get().sd_DiceGameResult(this); }

bool OrvelDropItem::so_Routine(OrvelObjectEachList* list, uint16_t index) {
    (void)list;
    CheckHandle(*this, index, "OrvelObjectClass::OrvelDropItem::so_Routine : so_handle is invalid!!!");
    if (record_.ItemID() == 0xFFFF) {
        sdi_DiceClear();
        EndObject(*this, 13);
        return true;
    }
    const uint32_t now = ServerTick::Now();
    if (diceAt_ != 0 && int32_t(now - diceAt_) >= 0) {
        diceAt_ = 0;
        sdi_DiceResult();
    }
    if (!owner_.IsNone() && now >= ownerWindowEnd_) {
        // Lootable by everyone now: each player in view gets his own bit again.
        owner_.SetNone();
        so_AllOfRange_Class0(g_ScanSerial.sc_Next(), so_GetLocation(), 0, nullptr, &OrvelObject::so_drpitm_BriefInfo,
                             false, kNoObject);
    }
    if (now > vanishTick_) {
        sdi_DiceClear();
        record_.Clear();
        EndObject(*this, 14);
        return true;
    }
    SlantedListGuard(*this, "OrvelObjectClass::OrvelDropItem::so_Routine");
    return true;
}

// --- mobile object ---

bool OrvelMobileObject::so_Routine(OrvelObjectEachList* list, uint16_t index) {
    (void)list, (void)index;
    itemfeature::ObjectOps::Of(*this).se_Clear(*this);
    smo_SetFear(false);
    const uint8_t mode = so_GetMode();
    if (mode == 0 || mode == 3) return true;

    if (so_GetFieldState()->subLayer != 2 && so_GetFieldState()->subLayer != 3) so_GetFieldState()->subLayer = 0;
    if (abstateMark_) abstate::ObjectOps::Of(*this).asl_Routine(*this);
    if (parameterChanged_) {
        player::ObjectOps::Of(*this).smo_RebuildChangedParameters(*this);
        so_SendMoveSpeed();
        parameterChanged_ = false;
    }
    // A walk or run under way at a speed that changed is announced anew.
    combat::ObjectOps::Of(*this).so_mobile_SpeedChange(*this);

    if (mode != 4) {
        // The locks (deep in the player's state) only matter to a fear.
        if (smo_IsFear() && (player::ObjectOps::Of(*this).pc_MoveLockBits(*this) & 3) == 0) smo_RunInFear();
        if (smo_IsHold()) mob::ObjectOps::Of(*this).smo_HeldHook(*this);
        if (move_.mm_HasStep()) {
            if (so_IsDead())
                move_.mm_SetMode(0);
            else
                move_.mm_Step(false);
        } else {
            move_.mm_SetMode(0);
        }
        smo_UpdateMoveWatch();
        if (castMark_) combat::ObjectOps::Of(*this).smo_CastRoutine(*this);
    } else if (smo_IsFear() || smo_IsHold()) {
        player::ObjectOps::Of(*this).sp_TentLeave(*this);
    }
    return true;
}

// --- monster (the monster subsystem runs the whole round; this is the
// round of the kinds it leaves to world) ---

bool OrvelMob::so_Routine(OrvelObjectEachList* list, uint16_t index) {
    const int round = mob::ObjectOps::Of(*this).sm_Routine(*this, list, index);
    if (round >= 0) return round != 0;
    OrvelMobileObject::so_Routine(list, index);
    const bool more = mob::ObjectOps::Of(*this).sm_AIRoutine(*this);
    combat::ObjectOps::Of(*this).sm_TargetRoutine(*this);
    return more;
}

// --- player ---

bool OrvelPlayer::so_Routine(OrvelObjectEachList* list, uint16_t index) {
    (void)list;
    // A walker's rest ends with the first routine after it, whoever woke it.
    if (smo_WalkResting()) smo_EndWalkRest();
    routine_pass::Raise();
    player::ObjectOps& ops = player::ObjectOps::Of(*this);
    if (so_GetMode() != 0 && so_GetFieldMap() == nullptr) {
        so_Disconnect(1669, 0, 0);
        return true;
    }
    if (OutsideItsMap(*this)) {
        g_Assert.ac_AssertFail("fm_IsInFieldSize : Player", so_GetLocationX(), so_GetLocationY());
        so_RetrateFromMap();
    }
    ops.sp_KymbrosaRegionCheck(*this);
    if (so_GetMode() == 3 && ops.sp_ReviveTimeCome(*this)) {
        ops.sp_ReviveReqProcess(*this);
        return true;
    }
    OrvelMobileObject::so_Routine(list, index);
    if (sp_HasRoutineWork(kWorkSouls) && !combat::ObjectOps::Of(*this).sp_SoulLinkCheck(*this))
        sp_LowerRoutineWork(kWorkSouls);
    ops.sp_AttackDelayRoutine(*this);
    const ObjectHandle extra = so_RemakeHandle(index);

    if (smo_IsRemoveMarked()) {
        so_Disconnect(1664, 0, 0);
        return true;
    }
    if (ops.sp_TimeScheduler(*this)) return true;
    if (so_IsMarked()) ops.sp_PeriodicWork(*this);
    if (smo_IsFear()) ops.sp_FearReaction(*this);
    // Each of these raises its mark while it has work (OrvelPlayer.h).
    if (sp_HasRoutineWork(kWorkCaptive)) MobService::Get().sp_CaptiveThink(*this);
    if (sp_HasRoutineWork(kWorkObservers)) ops.sp_ObserverCheck(*this);
    if (link_.linkReserved) sp_RunLinkReservation();
    if (link_.teleportReserved) sp_RunTeleportReservation();
    if (sp_HasRoutineWork(kWorkStopNotice)) combat::ObjectOps::Of(*this).sp_FlushAttackStopNotice(*this);
    if (sp_HasRoutineWork(kWorkQuestClock) && !script::ObjectOps::Of(*this).CQuest_Routine(*this))
        sp_LowerRoutineWork(kWorkQuestClock);
    if (item::ObjectOps::Of(*this).sp_ItemDBLinkCheck(*this)) return true;
    item::ObjectOps::Of(*this).sp_UseItemMinimon_Routine(*this);

    const bool quiet = PlayerRoutine_Parse(*this, extra);
    command::service().sp_AdminModeRoutine(*this);
    SlantedListGuard(*this, "OrvelObjectClass::OrvelPlayer::so_Routine");
    if (quiet) sp_RestAfterRound();
    return true;
}

// Until the tick moves nothing in the round can differ, unless a wake comes:
// the player is alive, stands still on its map (or waits off the map for its
// login), has no mark, no pending parameter, fear or hold, and its features
// hold nothing timed by rounds. The round that parsed frames is never the
// last (its effects clear next).
bool OrvelPlayer::sp_RoutineMaySleep() {
    if (so_GetMoveState() != 0 || so_HasMoveStep() || OutsideItsMap(*this)) return false;
    return sp_RoutineQuiet();
}

// All of the above but standing still.
bool OrvelPlayer::sp_RoutineQuiet() {
    const uint8_t mode = so_GetMode();
    if (mode == 3 || (mode != 0 && (!so_IsMarked() || so_GetFieldMap() == nullptr))) return false;
    if ((routineWork_ & ~(kWorkRideLoginDone | kWorkPeriodic)) != 0 || smo_IsParameterChanged()) return false;
    if (command::service().sp_AdminModeBusy(*this)) return false;
    if ((smo_GetStateByte() & (kFear | kHold | kOutOfMap | kSkillInProgress)) != 0) return false;
    return player::ObjectOps::Of(*this).sp_RoutineIdle(*this);
}

// A walker whose round was otherwise quiet: until its point next changes,
// each round would only step it onto the point it stands on (a still step,
// which scans nothing and re-sorts the links only where a neighbour's
// change asks it), test the same speeds, locks and block answer, and find
// nothing else due before the tick moves. It rests until the walk's next
// unit or end, the tick's end, a wake, or a change of the speeds, sights or
// block data (the walk checks those); the walk takes each step's re-sort,
// and the first routine after the rest takes up the timing of the steps it
// left out.
bool OrvelPlayer::sp_WalkMayRest() {
    const uint8_t mode = so_GetMode();
    if (mode == 0 || mode == 3 || mode == 4 || OutsideItsMap(*this)) return false;
    const MoveManager& move = smo_MoveManager();
    if ((move.mm_GetMode() != 1 && move.mm_GetMode() != 2) || !move.mm_HasStep()) return false;
    if (sp_GetMover() != nullptr || so_IsDead()) return false;
    const LocationRecord& here = *so_GetLocation();
    const SlantedCoordList::CoordedNode& x = so_XLink();
    const SlantedCoordList::CoordedNode& y = so_YLink();
    if (x.cn_KeyCopy != here.x || y.cn_KeyCopy != here.y || x.cn_IsSelfLinked() || y.cn_IsSelfLinked()) return false;
    if (!AreaScan::StillStepsScanNothing(*this)) return false;
    // A still step's block test finds its point free, by the kept answer
    // (on a blocked point it may put the player back).
    const ServerMoveState::BlockAnswer& test = smo_ServerMove().lastTest;
    if (test.blocked || test.map != so_GetFieldMap() || test.at.x != here.x || test.at.y != here.y ||
        test.generation != MapBlock::g_BlockGeneration)
        return false;
    player::ObjectOps& ops = player::ObjectOps::Of(*this);
    return (ops.pc_MoveLockBits(*this) & 3) == 0 && !ops.sp_IsBusy(*this);
}

void OrvelPlayer::sp_RestAfterRound() {
    if (so_GetMoveState() == 0 && !so_HasMoveStep()) {
        if (sp_RoutineMaySleep()) sp_SleepThrough(ServerTick::Now());
        return;
    }
    if (!walk_rest::g_Use || smo_WalkRest() == nullptr || !sp_WalkMayRest() || !sp_RoutineQuiet()) return;
    const uint32_t due = smo_MoveManager().mm_NextChangeMs();
    if (int32_t(due - platform::NowMs()) <= 0) return;
    const MoveManager& move = smo_MoveManager();
    WalkRest& rest = *smo_WalkRest();
    rest = WalkRest{due, smo_WalkInputs()};
    rest.start = move.mm_GetStartTime();
    rest.total = move.mm_GetTotal();
    rest.stepMs = move.mm_GetLastStepTime();
    rest.resort = !so_XLink().cn_Settled || !so_YLink().cn_Settled;
    so_XLink().cn_OwnerRests = so_YLink().cn_OwnerRests = true;
    sp_SleepThrough(ServerTick::Now());
    ++walk_rest::g_Rests;
}

uint32_t OrvelMobileObject::smo_WalkInputs() { return walk_rest::g_InputChanges + MapBlock::g_BlockGeneration; }

void OrvelMobileObject::smo_EndWalkRest() {
    WalkRest& rest = *walkRest_;
    // A walk that passed it over stepped after the routine's last step.
    if (int32_t(rest.stepMs - move_.mm_GetLastStepTime()) > 0) {
        move_.mm_CatchUp(rest.stepMs);
        // Each left-out step found its free point again (the player's block test).
        serverMove_.lastFree = *so_GetLocation();
    }
    rest = WalkRest{};
    so_XLink().cn_OwnerRests = so_YLink().cn_OwnerRests = false;
}

// --- mover ---

bool OrvelMover::so_Routine(OrvelObjectEachList* list, uint16_t index) {
    mob::ObjectOps& ops = mob::ObjectOps::Of(*this);
    const int verdict = ops.smv_RoutineCheck(*this);
    if (verdict != 0) {
        // No mover data, an expired owner's seat, no rider or driver, or a
        // driver who is not the owner: everyone gets off and the mover goes.
        ops.so_smv_GetOffAll(*this);
        EndObject(*this, 126);
        return true;
    }
    OrvelMobileObject::so_Routine(list, index);
    const LocationRecord here = *so_GetLocation();
    if (here.x != lastRoutine_.x || here.y != lastRoutine_.y) {
        OrvelObject* riders[mob::ObjectOps::kMaxPassengers] = {};
        int n = ops.smv_GetPassengers(*this, riders);
        for (int i = 0; i < n && i < mob::ObjectOps::kMaxPassengers; ++i)
            if (OrvelMobileObject* r = CastToMobileObject(riders[i])) r->smo_CarryTo(here.x, here.y, so_GetFacing());
        lastRoutine_ = here;
    }
    ops.smv_Upkeep(*this);
    SlantedListGuard(*this, "OrvelObjectClass::OrvelMover::so_Routine");
    return true;
}

// --- servant ---

bool OrvelServant::so_Routine(OrvelObjectEachList* list, uint16_t index) {
    if (!so_IsDead()) {
        if (smo_GetMaster() == nullptr) {
            EndObject(*this, 9);
            return true;
        }
        if (mob::ObjectOps::Of(*this).serv_LifeTimeOver(*this)) {
            so_SetMode(3);
            EndObject(*this, 10);
            return true;
        }
    }
    OrvelMob::so_Routine(list, index);
    if (so_IsMarked() && !so_IsDead()) mob::ObjectOps::Of(*this).serv_BehaviourStep(*this);
    return true;
}

// --- bandit ---

bool OrvelBandit::so_Routine(OrvelObjectEachList* list, uint16_t index) {
    if (sm_GetMobType() == 5 || smo_IsRemoveMarked()) return OrvelMob::so_Routine(list, index);
    if (so_GetFieldMap() == nullptr || OutsideItsMap(*this)) {
        g_Assert.ac_AssertFail("fm_IsInFieldSize : Bandit", so_GetLocationX(), so_GetLocationY());
        EndObject(*this, 6);
        return true;
    }
    script::ObjectOps::Of(*this).smo_MoveByScenario(*this);
    OrvelMobileObject::so_Routine(list, index);
    return true;
}

} // namespace OrvelObjectClass

// --- the player's packets ---

// The round's output sent; false when the write failed (the session closes).
static bool PlayerRoutine_Flush(OrvelObjectClass::OrvelPlayer& player, ClientSession& session) {
    // Only a player with output pays for the flush.
    if (player.sp_OutputBatch().pcb_Length() == 0 || player.so_PacketBufferFlush()) return true;
    Logs::MoreDisconnectLog << "Char as write fail " << NameStringRing::nsr_Name5(player.so_GetName()) << TextLog::endl;
    session.zbs_SetState(ZoneBaseSession::kClosing);
    return false;
}

bool OrvelObjectClass::OrvelPlayer::sp_FlushAsleep() {
    ClientSession* session = so_ply_GetClientSession();
    if (session == nullptr) return false;
    const int32_t state = session->zbs_GetState();
    return (state == ZoneBaseSession::kAccepted || state == ZoneBaseSession::kConnected) &&
           PlayerRoutine_Flush(*this, *session);
}

bool PlayerRoutine_Parse(OrvelObjectClass::OrvelPlayer& player, uint16_t extra) {
    ClientSession* session = player.so_ply_GetClientSession();
    if (session == nullptr) return false;
    const int32_t state = session->zbs_GetState();
    if (state != ZoneBaseSession::kAccepted && state != ZoneBaseSession::kConnected) return false;

    const int parsed = session->cs_ParseReceived(&player, extra, PlayerRoutine_kFramesPerRound);
    if (parsed > 0) player::ObjectOps::Of(player).sp_SetLastPacketTick(player, ServerTick::Now());
    for (int i = 0; i < parsed; ++i) g_SleepManager.sm_CountPacket();

    // A handler that took the session away leaves the rest to the next owner.
    if (player.so_ply_GetClientSession() != session) return false;
    // One cast refusal a round, the last one's code.
    if (player.sp_HasRoutineWork(OrvelObjectClass::OrvelPlayer::kWorkCastError))
        combat::ObjectOps::Of(player).sp_ReportCastError(player);
    // The round's share is used up: the rest, and the flush, wait for next round.
    if (parsed >= PlayerRoutine_kFramesPerRound) return false;

    const int32_t after = session->zbs_GetState();
    if (after == ZoneBaseSession::kClosing) {
        if (session->Packet().cp_Check() == CPacket::kBad)
            Logs::MoreDisconnectLog << "Char as abnormal packet " << NameStringRing::nsr_Name5(player.so_GetName()) << TextLog::endl;
        return false;
    }
    if (after != ZoneBaseSession::kAccepted && after != ZoneBaseSession::kConnected) return false;
    if (!PlayerRoutine_Flush(player, *session)) return false;
    // Unread bytes (a partial frame, or bytes that came during the parse)
    // keep the player awake; later bytes list the session and wake it.
    return parsed == 0 && player.sp_OutputBatch().pcb_Length() == 0 && session->Packet().Available() == 0;
}
