#pragma once
// A monster, and the base of bandits, servants, pets and NPCs. Its position,
// facing and mode live in the brief record of its regeneration record.
#include "foundation/MobDataBox.h"
#include "world/OrvelMobileObject.h"

namespace OrvelObjectClass {

class OrvelMover;

// What clients are told about a monster; the position is kept only here.
struct MobBriefRecord {
    LocationRecord location;
    uint8_t facing = 0;
    uint8_t mode = 0;
};

struct MobRegenRecord {
    OrvelObject* owner = nullptr;
    MobBriefRecord brief;
};

class OrvelMob : public OrvelMobileObject {
public:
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
    void so_SetHP(int32_t hp) override { hp_ = hp; }
    int32_t so_GetHP() const override { return hp_; }
    uint16_t so_GetMobID() const override { return mobId_; }
    // The mobile routine, then the monster's AI (its features).
    bool so_Routine(OrvelObjectEachList* list, uint16_t index) override;

    // The monster's effective type: the override, else its data's type
    // (-1 while it has no data).
    virtual int32_t sm_GetMobType() const;
    // Binds the monster to its entry in the monster data box (at
    // regeneration); an id without an entry leaves it without data.
    void sm_SetMobData(uint16_t id);
    const MobDataBox::MobEntry* sm_GetMobData() const { return mobData_; }
    void sm_SetTypeOverride(int32_t type) { typeOverride_ = type; }

    // The ring of the monster's regeneration group; a monster alone in its
    // group points to itself both ways.
    OrvelMob* sm_GroupPrev() const { return groupPrev_; }
    OrvelMob* sm_GroupNext() const { return groupNext_; }
    void sm_JoinGroupAfter(OrvelMob* member);
    void sm_LeaveGroup();

    int32_t sm_GetHP() const { return hp_; }
    MobRegenRecord& sm_RegenRecord() { return regen_; }
    LocationRecord& sm_HomeLocation() { return home_; }
    int32_t sm_GetHomeValue() const { return homeValue_; }
    OrvelMover* sm_GetRidingMover() const { return ridingMover_; }
    int32_t sm_GetSkillIndex() const { return skillIndex_; }

private:
    MobRegenRecord regen_;
    LocationRecord home_;
    int32_t homeValue_ = 0;
    const MobDataBox::MobEntry* mobData_ = nullptr;
    uint8_t getterByte_ = 0;
    int32_t skillIndex_ = -1;
    OrvelMover* ridingMover_ = nullptr;
    LocationRecord spawnPoint_;
    LocationRecord returnPoint_;
    uint8_t aiFlags_ = 0;
    uint8_t killLogFlag_ = 0;
    OrvelMob* groupPrev_ = this;
    OrvelMob* groupNext_ = this;
    int32_t hp_ = 0;
    int32_t sp_ = 0;
    int32_t maxHPOverride_ = 0;
    int32_t typeOverride_ = -1;
    int32_t walkSpeedOverride_ = -1;
    int32_t runSpeedOverride_ = -1;
    uint16_t mobId_ = 0xFFFF;
    uint8_t activationFlag_ = 0;
    uint32_t activationDelay_ = 0;

public:
    int32_t sm_GetMaxHPOverride() const { return maxHPOverride_; }
    int32_t sm_GetWalkSpeedOverride() const { return walkSpeedOverride_; }
    int32_t sm_GetRunSpeedOverride() const { return runSpeedOverride_; }
    uint8_t sm_GetByte() const { return getterByte_; }
    uint8_t sm_GetKillLogFlag() const { return killLogFlag_; }
    uint8_t sm_GetAIFlags() const { return aiFlags_; }
    LocationRecord& sm_SpawnPoint() { return spawnPoint_; }
    LocationRecord& sm_ReturnPoint() { return returnPoint_; }
    int32_t sm_GetSP() const { return sp_; }
    uint8_t sm_GetActivationFlag() const { return activationFlag_; }
    uint32_t sm_GetActivationDelay() const { return activationDelay_; }
};

} // namespace OrvelObjectClass
