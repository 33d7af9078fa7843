#pragma once
// A monster, and the base of bandits, servants, pets and NPCs. Its position,
// facing and mode live in the brief record of its regeneration record; its
// life values, speeds and sides come from its monster data.
#include <vector>

#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "foundation/MobDataBox.h"
#include "world/BriefRecords.h"
#include "world/OrvelMobileObject.h"

namespace OrvelObjectClass {

class OrvelMover;

// What clients are told about a monster (7/8); the position and facing are
// kept only in its record, the mode beside it.
using MobBriefPacket = BriefPacketBuffer<BriefRecord::Mob::kSize, BriefRecord::Mob::kX>;
struct MobBriefRecord {
    MobBriefRecord()
        : location(*packet.bpb_MakeLocation<LocationRecord>()),
          facing(packet.bpb_Record()[BriefRecord::Mob::kDirection]),
          side(packet.bpb_Record()[BriefRecord::Mob::kKQSide]),
          stage(packet.bpb_Record()[BriefRecord::Mob::kAppearance]),
          nameOverride(packet.bpb_Record()[BriefRecord::Mob::kNameOverride]),
          abstateBits(*new (packet.bpb_Record() + BriefRecord::Mob::kAbstateBits) abstate::AbstateBits{}),
          animation(*reinterpret_cast<char(*)[BriefRecord::Mob::kTitleWidth]>(packet.bpb_Record() +
                                                                               BriefRecord::Mob::kTitle)) {}
    MobBriefRecord(const MobBriefRecord&) = delete;
    MobBriefRecord& operator=(const MobBriefRecord&) = delete;
    uint8_t* bytes() { return packet.bpb_Record(); }

    MobBriefPacket packet{7, 8};
    // The fields world objects read, in place in the record.
    LocationRecord& location;
    uint8_t& facing;
    uint8_t mode = 0;   // kept beside the record
    uint8_t& side;      // the kingdom-quest side
    uint8_t& stage;     // the appearance state
    // With the flag set, the first 12 bytes of the abnormal-state bits hold
    // a name instead.
    uint8_t& nameOverride;
    abstate::AbstateBits& abstateBits;
    char (&animation)[BriefRecord::Mob::kTitleWidth];
};
static_assert(sizeof(abstate::AbstateBits) == BriefRecord::Mob::kAbstateBitsWidth);

struct MobRegenRecord {
    OrvelObject* owner = nullptr;
    MobBriefRecord brief;
};

class OrvelMob : public OrvelMobileObject {
public:
    // The squared distance from the spawn point that still counts as home.
    static constexpr uint32_t kHomeSquare = 9000000;
    static constexpr uint32_t kNoSkillValue = 99999;

    OrvelMob();
    ~OrvelMob() override;

    const ObjectClassInfo* so_GetClassInfo() const override { return &ObjectClassInfos::OrvelMob; }
    uint8_t so_ObjectType() const override { return ObjectKind::Mob; }
    uint8_t so_BriefSightClass() const override { return 3; }
    ObjectHandle so_RemakeHandle(uint16_t index) override { return oh_Make(so_ObjectType(), index); }
    uint8_t so_CollisionClass() const override;
    LocationRecord* so_LoginLocation() override { return &home_; }
    void so_ResetToMapCenter(int code) override;
    void so_UnlinkFromLists() override;
    uint16_t so_GetMobID() const override { return mobId_; }
    void so_CopyBriefRecord(uint8_t* buffer) override;
    // The mobile routine, then the monster's AI (its features).
    bool so_Routine(OrvelObjectEachList* list, uint16_t index) override;

    // --- life values ---
    int32_t so_GetHP() const override { return hp_; }
    int32_t so_GetSP() const override { return sp_; }
    void so_SetHP(int32_t hp) override;
    void so_LostHP(uint32_t amount) override;
    void so_GainHP(uint32_t amount) override;
    void so_Heal(uint32_t amount) override;
    void so_LoseSP(uint32_t amount) override;
    void so_GainSP(uint32_t amount) override;
    // At least 1 for a monster (an NPC may answer 0); cached.
    uint32_t so_GetMaxHP() override;
    uint32_t so_GetMaxSP() override;
    void sm_ResetHP() { hp_ = 0; }

    // --- speeds and reaches ---
    uint16_t so_GetWalkSpeed() const override;
    uint16_t so_GetRunSpeed() const override;
    // The current skill's cool-down in ms (99999 without one).
    uint32_t sm_GetSkillCoolTime() const;
    // Next use of the current skill = now + its cool-down in ticks; the tick,
    // 0 without a current skill.
    uint32_t so_mob_SetSkillCoolTime();
    uint32_t sm_GetSkillReadyTick(int32_t skill) const;
    uint32_t sm_BodyRadius() const;
    // The target's body radius plus the current skill's reach.
    virtual uint32_t sm_AttackReach(const OrvelObject* target) const;
    uint32_t sm_SightSquare() const;
    // 0 near the spawn point, else the squared distance from it.
    uint32_t sm_DistanceFromSpawn() const;
    uint32_t sm_SkillValue() const;

    // --- sides and types ---
    // The monster's effective type: the override, else its data's type
    // column (-1 while it has no data). Collisions read it.
    virtual int32_t sm_GetMobType() const;
    // The type that decides the side: the override, else the type byte.
    virtual int32_t so_mob_GetType() const;
    uint8_t so_GetSide() const override;
    bool so_IsSameSide(OrvelObject* other) override;
    bool so_IsGone() const override { return so_GetMode() == 3; }
    uint8_t so_GetKingdomQuestSide() const override { return regen_.brief.side; }
    // The type column is not 5.
    bool sm_IsCounted() const;
    // Skipped by the skill-target scan: shown in hide-others mode or type 6.
    bool so_IsSkillTargetExcluded() const;

    // --- names and records ---
    virtual const abstate::AbstateBits& sm_GetAbstateBits() const;
    // Clears the states shown in the brief record; a kind that shows none keeps nothing to clear.
    virtual void sm_ClearAbstateBits();
    void so_npc_SetName(const char* name);
    const char* so_GetIndexName() const;
    const char* so_GetDisplayName() const;
    void so_SendMyBriefInfo(OrvelPlayer* player) override;

    // --- animations and stages ---
    void so_AnimateStart(const char* name) override;
    void so_AnimateStop() override;
    void so_AnimateForcedly(const char* name) override;
    void so_SetAnimation(const char* name) override;
    const char* sm_GetAnimation() const { return regen_.brief.animation; }
    uint8_t so_mob_GetStage() const override { return regen_.brief.stage; }
    void so_mob_SetStage(uint8_t stage) override;
    void sm_CheckStageAdvance();
    // After a script killed the monster.
    void so_mob_ScriptKillNotice();
    bool sm_ScriptKilled() const { return scriptKilled_ != 0; }
    // The 16-bit value the script kill notice carries (the monster feature's).
    void sm_SetKillNoticeValue(uint16_t v) { killNoticeValue_ = v; }

    // --- action time and targets ---
    void so_MarkActionTime() override;
    OrvelObject* so_GetTargetInfo(OrvelObject* object) override;
    void smo_LoginAfterLogout(const LocationRecord& point) override;

    // --- activation after regeneration ---
    void sm_SetRegenTick(uint32_t tick) { regenTick_ = tick; }
    void sm_SetActivationFlag(uint8_t on) {
        activationFlag_ = on;
        smo_WakeRoutine();
    }
    void sm_CheckActivationDelay();

    // --- placement of an NPC ---
    void so_npc_Place(int32_t homeX, int32_t homeY, int32_t homeValue, int32_t x, int32_t y, int32_t angle);

    // Binds the monster to its entry in the monster data box (at
    // regeneration); an id without an entry leaves it without data.
    void sm_SetMobData(uint16_t id);
    // The guild a tournament team's monster carries (0 none).
    void so_mob_SetGuildRegNum(uint32_t guild) { guildRegNum_ = guild; }
    uint32_t so_mob_GetGuildRegNum() const { return guildRegNum_; }
    const MobDataBox::MobEntry* sm_GetMobData() const { return mobData_; }
    void sm_SetTypeOverride(int32_t type) { typeOverride_ = type, smo_WakeRoutine(); }
    void sm_SetSideTypeOverride(int32_t type) { sideTypeOverride_ = type, smo_WakeRoutine(); }
    void sm_SetMaxHPOverride(int32_t hp) { maxHPOverride_ = hp, smo_WakeRoutine(); }
    void sm_SetSpeedOverrides(int32_t walk, int32_t run) {
        walkSpeedOverride_ = walk, runSpeedOverride_ = run;
        smo_WakeRoutine();
    }
    void sm_SetSkillIndex(int32_t skill) { skillIndex_ = skill; }
    void sm_SetKillLogFlag(uint8_t on) { killLogFlag_ = on; }
    // Bit 3 of the flag byte (set by the chase action).
    void sm_SetChaseBit() { aiFlags_ |= 0x08; }
    void sm_ClearChaseBit() { aiFlags_ &= uint8_t(~0x08); }
    bool sm_IsChased() const { return (aiFlags_ & 0x08) != 0; }

    // The ring of the monster's regeneration group; a monster alone in its
    // group points to itself both ways.
    OrvelMob* sm_GroupPrev() const { return groupPrev_; }
    OrvelMob* sm_GroupNext() const { return groupNext_; }
    void sm_JoinGroupAfter(OrvelMob* member);
    void sm_LeaveGroup();

    int32_t sm_GetHP() const { return hp_; }
    void sm_SetSP(int32_t sp) { sp_ = sp, smo_WakeRoutine(); }
    MobRegenRecord& sm_RegenRecord() { return regen_; }
    LocationRecord& sm_HomeLocation() { return home_; }
    int32_t sm_GetHomeValue() const { return homeValue_; }
    OrvelMover* sm_GetRidingMover() const { return ridingMover_; }
    int32_t sm_GetSkillIndex() const { return skillIndex_; }

protected:
    // The info and server rows; null without data.
    const uint8_t* InfoRow() const;
    const uint8_t* ServerRow() const;
    // The values of the current skill's row; false without one.
    bool CurrentSkill(CombatService::SkillValues* out) const;
    // The maximum HP before the lower bound.
    uint32_t RawMaxHP();
    // The side a monster of this type takes.
    uint8_t MonsterSide() const;
    // The monster rule of the same-side test.
    bool MonsterSameSide(OrvelObject* other);
    uint16_t Speed(int32_t override, size_t column) const;
    // Appends the brief packet the monster keeps ready (brief records).
    virtual void sm_AppendBriefPacket(OrvelPlayer* player);

private:
    MobRegenRecord regen_;
    LocationRecord home_;
    int32_t homeValue_ = 0;
    const MobDataBox::MobEntry* mobData_ = nullptr;
    uint8_t getterByte_ = 0;
    std::vector<uint32_t> skillReady_;
    int32_t skillIndex_ = -1;
    OrvelMover* ridingMover_ = nullptr;
    LocationRecord spawnPoint_;
    LocationRecord returnPoint_;
    uint8_t aiFlags_ = 0;
    uint8_t killLogFlag_ = 0;
    uint8_t scriptKilled_ = 0;
    uint16_t killNoticeValue_ = 0;
    OrvelMob* groupPrev_ = this;
    OrvelMob* groupNext_ = this;
    int32_t hp_ = 0;
    int32_t sp_ = 0;
    int32_t maxHPOverride_ = 0;
    int32_t typeOverride_ = -1;
    int32_t sideTypeOverride_ = -1;
    int32_t walkSpeedOverride_ = -1;
    int32_t runSpeedOverride_ = -1;
    uint16_t mobId_ = 0xFFFF;
    uint32_t guildRegNum_ = 0;
    uint8_t activationFlag_ = 0;
    uint32_t activationDelay_ = 0;
    uint32_t regenTick_ = 0;

public:
    int32_t sm_GetMaxHPOverride() const { return maxHPOverride_; }
    int32_t sm_GetWalkSpeedOverride() const { return walkSpeedOverride_; }
    int32_t sm_GetRunSpeedOverride() const { return runSpeedOverride_; }
    uint8_t sm_GetByte() const { return getterByte_; }
    uint8_t sm_GetKillLogFlag() const { return killLogFlag_; }
    uint8_t sm_GetAIFlags() const { return aiFlags_; }
    void sm_SetAIFlagBits(uint8_t bits) { aiFlags_ = uint8_t((aiFlags_ & ~0x03) | (bits & 0x03)); }
    LocationRecord& sm_SpawnPoint() { return spawnPoint_; }
    LocationRecord& sm_ReturnPoint() { return returnPoint_; }
    int32_t sm_GetSP() const { return sp_; }
    uint8_t sm_GetActivationFlag() const { return activationFlag_; }
    uint32_t sm_GetActivationDelay() const { return activationDelay_; }
};

} // namespace OrvelObjectClass
