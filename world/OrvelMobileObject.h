#pragma once
// Base of everything that moves, fights and carries abnormal states.
// Members owned by later subsystems (target analyser, abnormal-state list,
// class, parameter container, combat rules) live in their feature state.
#include "world/OrvelObject.h"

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

    OrvelMobileObject();
    ~OrvelMobileObject() override;

    const ObjectClassInfo* so_GetClassInfo() const override { return &ObjectClassInfos::OrvelMobileObject; }

    uint8_t so_GetMode() const override { return *mode_; }
    void so_SetMode(uint8_t mode) override { *mode_ = mode; }

    void so_SetForcedWalkSpeed(uint8_t flag, uint16_t value) override { forcedWalk_ = {flag, value}; }
    void so_SetForcedRunSpeed(uint8_t flag, uint16_t value) override { forcedRun_ = {flag, value}; }
    uint8_t so_GetForcedWalkFlag() const override { return forcedWalk_.flag; }
    uint16_t so_GetForcedWalkSpeed() const override { return forcedWalk_.value; }
    uint8_t so_GetForcedRunFlag() const override { return forcedRun_.flag; }
    uint16_t so_GetForcedRunSpeed() const override { return forcedRun_.value; }

    uint32_t so_NextActionSerial() { return ++actionSerial_; }

    // The ring and its write index; smo_ClearRecentHits leaves no unread entry.
    RecentHit* smo_RecentHits() { return recentHits_; }
    uint32_t& smo_RecentHitIndex() { return recentHitIndex_; }
    void smo_ClearRecentHits() { recentHits_[recentHitIndex_ & kRecentHitMask].kind = 0; }

    uint8_t smo_GetStateByte() const { return stateByte_; }
    void smo_SetStateByte(uint8_t b) { stateByte_ = b; }
    bool smo_IsHold() const { return (stateByte_ & 0x20) != 0; }
    void smo_SetHold(bool on) { stateByte_ = uint8_t(on ? stateByte_ | 0x20 : stateByte_ & ~0x20); }

    uint8_t smo_GetDeadFlag() const { return deadFlag_; }
    void smo_SetDeadFlag(uint8_t f) { deadFlag_ = f; }
    int32_t smo_GetBattleHP() const { return battleHP_; }
    void smo_SetBattleHP(int32_t hp) { battleHP_ = hp; }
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
        uint8_t moving = 0;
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
    [[maybe_unused]] int32_t cachedMaxHP_ = 0;
    [[maybe_unused]] int32_t cachedMaxSP_ = 0;
    RecentHit recentHits_[kRecentHitMask + 1];
    uint32_t recentHitIndex_ = 0;
    uint32_t lastActionTick_ = 0;
    uint32_t actionSerial_ = 0;
    uint8_t deadFlag_ = 0;
    int32_t battleHP_ = 0;
    [[maybe_unused]] int32_t valueTested_ = 0;
    OrvelObject* master_ = nullptr;
    [[maybe_unused]] int32_t count_ = 0;
    uint8_t stateByte_ = 0;
    int32_t combatValue_ = -1; // written by a setter, read by combat
    [[maybe_unused]] int32_t value32b_ = 0;
    MoveWatch moveWatch_;
    ForcedSpeed forcedWalk_;
    ForcedSpeed forcedRun_;
};

} // namespace OrvelObjectClass
