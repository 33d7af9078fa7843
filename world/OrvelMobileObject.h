#pragma once
// Base of everything that moves, fights and carries abnormal states.
// Members owned by later subsystems (target analyser, abnormal-state list,
// class, parameter container, combat rules) live in their feature state.
#include "world/MoveManager.h"
#include "world/OrvelObject.h"
#include "world/ServerMove.h"
#include "world/WalkRest.h"

namespace AbnormalStateContainer {
class AbstateElementInObject;
}

namespace OrvelObjectClass {

// One entry of the recent-hit ring: skill blasts write, monster targeting
// reads; kind 0 marks the end of the unread entries.
struct RecentHit {
    int32_t kind = 1;
    OrvelObject* source = nullptr;
    int32_t value1 = -1;
    int32_t value2 = 1000;
};

class OrvelMobileObject : public OrvelObject {
public:
    static constexpr uint32_t kRecentHitMask = 15;

    // State byte bits.
    static constexpr uint8_t kOutOfMap = 0x01;   // set by the routines; retreat
    static constexpr uint8_t kSkillInProgress = 0x10;
    static constexpr uint8_t kHold = 0x20;
    // An action lasts this many ticks for so_ActedRecently.
    static constexpr uint32_t kActionTicks = 100;

    OrvelMobileObject();
    ~OrvelMobileObject() override;

    const ObjectClassInfo* so_GetClassInfo() const override { return &ObjectClassInfos::OrvelMobileObject; }
    uint8_t so_CollisionClass() const override { return so_GetMode() != 3 ? 1 : 0; }

    // --- mode and life ---
    uint8_t so_GetMode() const override { return *mode_; }
    void so_SetMode(uint8_t mode) override {
        *mode_ = mode;
        smo_WakeRoutine();
    }
    // Modes 1, 2, 4 and 6.
    bool smo_IsActiveMode() const { return (86u >> (so_GetMode() & 31)) & 1; }
    void so_SetDeadFlag() override { deadFlag_ = 1, smo_WakeRoutine(); }
    void so_ClearDeadFlag() override { deadFlag_ = 0, smo_WakeRoutine(); }
    bool so_IsDead() const override { return deadFlag_ != 0 || so_GetHP() == 0; }
    bool so_IsRangedOnly() const override { return rangedOnly_; }
    void smo_SetRangedOnly(bool on) { rangedOnly_ = on; }
    // Target mode 0: living targets; 1: dead ones; others are logged, false.
    bool so_mobile_TargetModeCheck(int32_t targetMode) const;
    void so_FirstActionAfterSocketConnect() override;

    // --- action time and serials ---
    void so_MarkActionTime() override;
    bool so_ActedRecently() const override;
    uint16_t so_NextActionSerial() { return ++actionSerial_; }

    // --- battle HP ---
    void so_batobj_DamageApply(int32_t damage);
    int32_t so_GetBattleHP() const { return battleHP_; }

    // --- movement ---
    // Faces the destination (away from it when backwards) and starts the move.
    void so_MoveStartFacing(const LocationRecord* destination, int32_t speed, int32_t mode, bool backwards);
    // Idle, no step data, no destination; a forced move is left running.
    void so_StopMoving();
    // Off every list, the walk too: a pooled slot taken again must not
    // resume its former object's walk.
    void so_UnlinkFromLists() override;
    void so_RecalcSpeed(int32_t speed) { move_.mm_RecalcSpeed(speed); }
    int32_t so_GetMoveState() const { return move_.mm_GetMode(); }
    const LocationRecord* so_GetDestination() const { return move_.mm_GetDestination(); }
    const LocationRecord& so_GetLastMovePosition() const { return move_.mm_GetLastPosition(); }
    bool so_HasMoveStep() const { return move_.mm_HasStep(); }
    MoveManager& smo_MoveManager() { return move_; }
    // Stops where the object stands, forgets the last movement packet and
    // tells the players in view (8/19); a forced move keeps running.
    virtual void so_mobile_StopHere();
    void so_SendMyMovePacket(OrvelPlayer* player) override;
    // Moving (its move manager's mode is not 0).
    bool so_HasMoveOrAction() const override { return move_.mm_GetMode() != 0; }
    void smo_StoreLastMovePacket(uint16_t command, const uint8_t body[20], uint16_t trailer);

    // --- move watch, sampled by the routine ---
    void smo_ResetMoveWatch();
    void smo_UpdateMoveWatch();
    // Before a rest past the tick: the first tick at which the watch has
    // something to find (due when it has nothing). A watch that stands where
    // it last looked and saw no move would find nothing until the object
    // moves, and a move wakes it: it is marked to be caught up instead.
    uint32_t smo_MoveWatchRest(uint32_t due);
    // At the first routine after such a rest: the looks it slept through
    // found nothing, so only their period's phase moves on. passedThisTick:
    // a walk of this tick passed over the sleeper (its look of this tick,
    // if due, came before whatever woke it).
    void smo_MoveWatchAfterRest(bool passedThisTick);
    bool smo_IsMovingWatched() const { return moveWatch_.moving != 0; }
    uint32_t smo_MoveWatchTick() const { return moveWatch_.changeTick; }

    // --- skill stamina ---
    // While a skill is in progress the cost is not paid again.
    bool smo_PaySkillSP(uint16_t skill);

    // --- abnormal states ---
    // False when absent or when less than a second is left; an instance
    // whose end has passed counts as expired, not as a long time left.
    bool smo_AbstateHasTime(uint16_t index) const;
    uint8_t smo_AbstateStrength(uint16_t index) const;
    // Whole seconds left; 0 when absent or expired.
    uint32_t smo_AbstateRestSeconds(uint16_t index) const;
    void so_AbnormalStateReset(uint16_t index);
    // Modifiers of the object's item actions stored into a new state.
    void so_ApplyItemActionsToAbstate(AbnormalStateContainer::AbstateElementInObject* abstate, uint16_t skill,
                                      OrvelObject* cause);

    // --- kingdom quest ---
    bool smo_KingdomQuestMapFlag() const;
    bool so_IsKingdomQuestEnemy(OrvelObject* other) override;

    // --- leaving and re-entering the map ---
    void so_RetrateFromMap() override {
        stateByte_ |= kOutOfMap;
        smo_WakeRoutine();
    }
    void so_RetreatFromMapByImmeditely() override;
    // Puts the object back on its own map at the point, as after a logout
    // and a login.
    virtual void smo_LoginAfterLogout(const LocationRecord& point);

    // --- reflected damage ---
    // The reflector deals the damage to this attacker (a servant's master).
    void smo_ReflectionDamage(int32_t damage, OrvelObject* reflector);

    // --- server-driven movement (world/ServerMove.cpp) ---
    static constexpr uint8_t kFear = 0x04; // cleared each routine, set by the fear state
    bool smo_IsFear() const { return (stateByte_ & kFear) != 0; }
    void smo_SetFear(bool on) {
        stateByte_ = uint8_t(on ? stateByte_ | kFear : stateByte_ & ~kFear);
        if (on) smo_WakeRoutine();
    }
    // --- rest: an object with nothing to do this tick is left out of the
    // round's walk until the server tick moves (every timed rule counts
    // ticks) or a wake clears its slot's entry. Players and monsters have
    // an entry; the other kinds always run.
    static constexpr uint32_t kAwake = 0xFFFFFFFFu;
    // The routine runs in the next walk.
    void smo_WakeRoutine() {
        if (sleepEntry_ != nullptr) *sleepEntry_ = kAwake;
    }
    // Left out of the walk until the tick passes the given one.
    void smo_SleepThrough(uint32_t tick) {
        if (sleepEntry_ != nullptr && tick != kAwake) *sleepEntry_ = tick;
    }
    // Whether a slot whose entry is the given one sleeps at the tick (ticks
    // compared as distances, so the rule holds across a wrap).
    static bool smo_SleepsAt(uint32_t entry, uint32_t tick) { return entry != kAwake && int32_t(entry - tick) >= 0; }
    bool smo_IsAsleep(uint32_t tick) const { return sleepEntry_ != nullptr && smo_SleepsAt(*sleepEntry_, tick); }
    // An entry not cleared (it may be spent: the walk then runs the routine).
    bool smo_IsSleeping() const { return sleepEntry_ != nullptr && *sleepEntry_ != kAwake; }
    // The slot's entry in its pool's sleep table (none outside a pool), and
    // its count of the walks that passed it over asleep (modulo 256).
    void smo_SetSleepEntry(uint32_t* entry, uint8_t* passes, WalkRest* walkRest = nullptr) {
        sleepEntry_ = entry, sleepPasses_ = passes, walkRest_ = walkRest;
    }
    // A walker's rest between two points of its line (players only): the
    // entry beside the sleep entry, read by the walk.
    WalkRest* smo_WalkRest() const { return walkRest_; }
    // Whether a rest lies on the entry (it is taken up by the next routine).
    bool smo_WalkResting() const { return walkRest_ != nullptr && walkRest_->due != WalkRest::kNone; }
    // The count of what a resting walker's steps read besides its own line:
    // a rest lain down at another count is over.
    static uint32_t smo_WalkInputs();
    // A player's walk and run speeds follow only what walk_rest counts: the
    // speed check keeps the move's mode and speed it last found the player's
    // own, with the count then, and skips while all three stand.
    bool smo_SpeedSeen(int32_t mode, int32_t speed) const {
        return speedSeen_.inputs == walk_rest::g_InputChanges && speedSeen_.mode == mode && speedSeen_.speed == speed;
    }
    void smo_NoteSpeedSeen(int32_t mode, int32_t speed) { speedSeen_ = {walk_rest::g_InputChanges, mode, speed}; }
    // The first routine after a rest: the timing of the left-out steps
    // taken up, the entry and the links' wake cleared.
    void smo_EndWalkRest();
    uint8_t* smo_SleepPasses() const { return sleepPasses_; }
    bool smo_IsRemoveMarked() const { return (stateByte_ & kOutOfMap) != 0; }
    // Whether the next sub-step may go to (x, y); a refusal has stopped the
    // object already. Monsters, pets and servants go anywhere.
    virtual bool smo_BlockCheck(int32_t x, int32_t y) { return (void)x, (void)y, true; }
    // After a stop: back on free ground if the object stands on a block.
    virtual bool smo_StopBlockCheck() { return true; }
    // 8/74 with the server's position (players only).
    virtual void smo_ply_ReinforceStopHere() {}
    // The speeds the client last saw, sent when they changed (players and movers).
    virtual void so_SendMoveSpeed(bool onlyWhenChanged = true) { (void)onlyWhenChanged; }
    // The hook a server move runs after its broadcast (players: their own correction).
    virtual void smo_ply_ReinforceRun(const LocationRecord& destination, uint16_t command, int argument) {
        (void)destination, (void)command, (void)argument;
    }
    using BlockTest = bool (*)(const FieldMapBase* map, int32_t x, int32_t y);
    bool so_FindBlockLocateFrom(const LocationRecord& start, const LocationRecord& target, uint32_t range,
                                LocationRecord* out, BlockTest test) const;
    bool so_FindBlockLocate(const LocationRecord& target, uint32_t range, LocationRecord* out, BlockTest test) const {
        return so_FindBlockLocateFrom(*so_GetLocation(), target, range, out, test);
    }
    // A move the server starts: speeds told, the move broadcast as 8/c1 and
    // kept as the last movement packet under c2 (speed kind 2 runs).
    void so_MoveByServer(const LocationRecord& destination, uint16_t c1, uint16_t c2, int speedKind, int argument);
    void smo_RunInFear();
    // A forced move (mode 3) to the destination; the 22-byte body of 8/105
    // is copied to out when given. False when it did not start.
    virtual bool so_ReinforceMove(const LocationRecord& destination, int32_t speed, uint8_t flag, uint8_t* out);
    void smo_ShootMeTo(const LocationRecord& point);
    // The dash around a target; false when there was no way round.
    bool smo_ShadowStep(OrvelObject* target);
    // A passenger put where its mover went.
    void smo_CarryTo(int32_t x, int32_t y, uint8_t direction);
    ServerMoveState& smo_ServerMove() { return serverMove_; }

    // The common routine of everything that moves (world/ObjectRoutines.cpp).
    bool so_Routine(OrvelObjectEachList* list, uint16_t index) override;

    void so_SetForcedWalkSpeed(uint8_t flag, uint16_t value) override { forcedWalk_ = {flag, value}, smo_WakeRoutine(); }
    void so_SetForcedRunSpeed(uint8_t flag, uint16_t value) override { forcedRun_ = {flag, value}, smo_WakeRoutine(); }
    uint8_t so_GetForcedWalkFlag() const override { return forcedWalk_.flag; }
    uint16_t so_GetForcedWalkSpeed() const override { return forcedWalk_.value; }
    uint8_t so_GetForcedRunFlag() const override { return forcedRun_.flag; }
    uint16_t so_GetForcedRunSpeed() const override { return forcedRun_.value; }


    // The ring and its write index; smo_ClearRecentHits leaves no unread entry.
    RecentHit* smo_RecentHits() { return recentHits_; }
    uint32_t& smo_RecentHitIndex() { return recentHitIndex_; }
    void smo_ClearRecentHits() { recentHits_[recentHitIndex_ & kRecentHitMask].kind = 0; }

    void smo_SetParameterChanged() override {
        parameterChanged_ = true;
        smo_WakeRoutine();
    }
    bool smo_IsParameterChanged() const { return parameterChanged_; }
    // Down only while the abnormal-state list is empty: every state set
    // raises it (asl_AbstateSet), the routine's tick lowers it when it
    // leaves the list empty, and the routine skips the tick while it is down
    // (the list sits in another allocation, off the routine's cache lines).
    bool smo_MayHoldAbstate() const { return abstateMark_; }
    void smo_RaiseAbstateMark() { abstateMark_ = true; }
    void smo_LowerAbstateMark() { abstateMark_ = false; }
    // The same for the cast: down only while no cast runs (its end tick 0);
    // every start raises it, the cast routine lowers it when it finds none.
    bool smo_MayCast() const { return castMark_; }
    void smo_RaiseCastMark() { castMark_ = true; }
    void smo_LowerCastMark() { castMark_ = false; }
    uint8_t smo_GetStateByte() const { return stateByte_; }
    void smo_SetStateByte(uint8_t b) {
        stateByte_ = b;
        smo_WakeRoutine();
    }
    bool smo_IsHold() const { return (stateByte_ & kHold) != 0; }
    // Stops, then sets or clears the hold flag.
    void smo_SetHold(bool on);
    bool smo_StateBit1() const { return (stateByte_ & 0x02) != 0; }
    bool smo_StateBit2() const { return (stateByte_ & 0x04) != 0; }
    bool smo_StateBit7() const { return (stateByte_ & 0x80) != 0; }
    void smo_SetStateBit7(bool on) {
        stateByte_ = uint8_t(on ? stateByte_ | 0x80 : stateByte_ & ~0x80);
        smo_WakeRoutine();
    }

    // The point-report sequence: every HP report of the object takes the next.
    uint16_t smo_NextPointSequence() { return ++pointSequence_; }
    uint8_t smo_GetDeadFlag() const { return deadFlag_; }
    void smo_SetDeadFlag(uint8_t f) { deadFlag_ = f, smo_WakeRoutine(); }
    int32_t smo_GetBattleHP() const { return battleHP_; }
    void smo_SetBattleHP(int32_t hp) { battleHP_ = hp; }
    void smo_SetMaxCache(int32_t hp, int32_t sp) { cachedMaxHP_ = hp, cachedMaxSP_ = sp; }
    int32_t smo_GetCachedMaxHP() const { return cachedMaxHP_; }
    int32_t smo_GetCachedMaxSP() const { return cachedMaxSP_; }
    OrvelObject* smo_GetMaster() const { return master_; }
    void smo_SetMaster(OrvelObject* m) { master_ = m; }
    int32_t smo_GetCombatValue() const { return combatValue_; }
    void smo_SetCombatValue(int32_t v) { combatValue_ = v; }
    uint32_t smo_GetLastActionTick() const { return lastActionTick_; }
    void smo_SetLastActionTick(uint32_t tick) { lastActionTick_ = tick; }

    // The last movement packet of department 8, shown again to players who
    // come into view.
    struct LastMovePacket {
        uint16_t command = 0; // 0 = none
        uint8_t body[20] = {};
        uint16_t trailer = 0;
    };
    LastMovePacket& smo_LastMovePacket() { return lastMove_; }

    // Position and timing the move watch compares each check.
    struct MoveWatch {
        static constexpr uint32_t kPeriod = 2; // ticks between looks
        uint8_t moving = 0;
        uint8_t rested = 0; // slept past looks that had nothing to find
        LocationRecord last;
        uint32_t changeTick = 0;
        uint32_t nextCheckTick = 0;
    };
    MoveWatch& smo_MoveWatch() { return moveWatch_; }

protected:
    // Kinds point the mode at the byte inside their brief record.
    void SetModeByte(uint8_t* m) { mode_ = m; }

private:
    struct ForcedSpeed {
        uint8_t flag = 0;
        uint16_t value = 0;
    };

    LastMovePacket lastMove_;
    [[maybe_unused]] int32_t value32_ = 0;
    [[maybe_unused]] uint16_t value16a_ = 0;
    [[maybe_unused]] uint16_t value16b_ = 0;
    uint8_t ownMode_ = 0;
    uint8_t* mode_ = &ownMode_;
    [[maybe_unused]] int32_t connectValues_[2] = {};
    int32_t cachedMaxHP_ = 0;
    int32_t cachedMaxSP_ = 0;
    RecentHit recentHits_[kRecentHitMask + 1];
    uint32_t recentHitIndex_ = 0;
    uint32_t lastActionTick_ = 0;
    uint16_t actionSerial_ = 0;
    uint8_t deadFlag_ = 0;
    uint16_t pointSequence_ = 0;
    bool rangedOnly_ = false;
    int32_t battleHP_ = 0;
    [[maybe_unused]] int32_t valueTested_ = 0;
    OrvelObject* master_ = nullptr;
    [[maybe_unused]] int32_t count_ = 0;
    uint8_t stateByte_ = 0;
    bool parameterChanged_ = false;
    bool abstateMark_ = true;
    bool castMark_ = true;
    uint32_t* sleepEntry_ = nullptr;
    uint8_t* sleepPasses_ = nullptr;
    WalkRest* walkRest_ = nullptr;
    struct SpeedSeen {
        uint32_t inputs = 0;
        int32_t mode = -1;
        int32_t speed = 0;
    } speedSeen_;
    int32_t combatValue_ = -1; // written by a setter, read by combat
    [[maybe_unused]] int32_t value32b_ = 0;
    MoveWatch moveWatch_;
    MoveManager move_{this};
    ServerMoveState serverMove_;
    ForcedSpeed forcedWalk_;
    ForcedSpeed forcedRun_;
};

} // namespace OrvelObjectClass
