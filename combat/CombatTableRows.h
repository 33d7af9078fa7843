#pragma once
// Rows of the binary tables of combat and skills.
// Layouts not yet spelled out are opaque records of the right size.
#include <cstdint>

#include "foundation/TableCatalogue.h"
#include "foundation/TableTemplates.h"

struct ZONE_PACKED ActiveSkill {
    ORV_TABLE("ActiveSkill.orv");
    uint8_t raw[671];
};
ORV_CHECK_ROW(ActiveSkill);

struct ZONE_PACKED ActiveSkillGroup {
    ORV_TABLE("ActiveSkillGroup.orv");
    uint8_t raw[36];
};
ORV_CHECK_ROW(ActiveSkillGroup);

struct ZONE_PACKED ActiveSkillInfoServer {
    ORV_TABLE("ActiveSkillInfoServer.orv");
    uint8_t raw[78];
};
ORV_CHECK_ROW(ActiveSkillInfoServer);

struct ZONE_PACKED AreaSkill {
    ORV_TABLE("AreaSkill.orv");
    uint8_t raw[70];
};
ORV_CHECK_ROW(AreaSkill);

struct ZONE_PACKED MultiHitType {
    ORV_TABLE("MultiHitType.orv");
    uint16_t ID;             // the skill row's multi-hit ID
    uint16_t delay;          // ms after the cast end; 0: the row is ignored
    char abstateName[32];    // index name of the state the hit carries
    uint8_t hitFlag;
    uint8_t strength;
    uint16_t stateValue;     // 0: the hit carries no state
    uint16_t damageRate;     // per mille
};
ORV_CHECK_ROW(MultiHitType);

struct ZONE_PACKED PartyBonusByLvDiff {
    ORV_TABLE("PartyBonusByLvDiff.orv");
    int16_t levelDiff;   // player level - monster level
    uint16_t perMille;
};
ORV_CHECK_ROW(PartyBonusByLvDiff);

struct ZONE_PACKED PartyBonusByMember {
    ORV_TABLE("PartyBonusByMember.orv");
    uint8_t memberCount; // eligible members
    uint16_t perMille;
};
ORV_CHECK_ROW(PartyBonusByMember);

struct ZONE_PACKED PartyBonusLimit {
    ORV_TABLE("PartyBonusLimit.orv");
    uint8_t level;
    uint32_t limit;      // the most one member of the level takes from a kill
};
ORV_CHECK_ROW(PartyBonusLimit);

struct ZONE_PACKED PassiveSkill {
    ORV_TABLE("PassiveSkill.orv");
    uint8_t raw[254];
};
ORV_CHECK_ROW(PassiveSkill);

struct ZONE_PACKED PSkillSetAbstate {
    ORV_TABLE("PSkillSetAbstate.orv");
    uint8_t raw[71];
};
ORV_CHECK_ROW(PSkillSetAbstate);

struct ZONE_PACKED ToggleSkill {
    ORV_TABLE("ToggleSkill.orv");
    uint8_t raw[38];
};
ORV_CHECK_ROW(ToggleSkill);

struct ZONE_PACKED DamageLvGapEVP {
    ORV_TABLE("DamageLvGapEVP.orv");
    int16_t levelGap;
    uint16_t rate;  // per mille
};
ORV_CHECK_ROW(DamageLvGapEVP);

struct ZONE_PACKED DamageLvGapPVE {
    ORV_TABLE("DamageLvGapPVE.orv");
    int16_t levelGap;
    uint16_t rate;  // per mille
};
ORV_CHECK_ROW(DamageLvGapPVE);

struct ZONE_PACKED DamageLvGapPVP {
    ORV_TABLE("DamageLvGapPVP.orv");
    static constexpr int kLevels = 150;
    uint8_t attackerLevel;  // the row's key
    uint16_t rate[kLevels]; // per mille, against a target of each level
};
ORV_CHECK_ROW(DamageLvGapPVP);

class LevelGap_Monster_to_Player : public ITableBase<DamageLvGapEVP, LevelGap_Monster_to_Player> {};
class LevelGap_Player_to_Monster : public ITableBase<DamageLvGapPVE, LevelGap_Player_to_Monster> {};
class LevelGap_Player_to_Player : public IIDTableBase<DamageLvGapPVP, LevelGap_Player_to_Player, uint8_t> {
public:
    uint8_t GetKey(const DamageLvGapPVP& row) const override { return row.attackerLevel; }
};

inline void LoadTable_DamageLvGapEVP(const char* name) { LoadTable<LevelGap_Monster_to_Player>(name); }
inline void LoadTable_DamageLvGapPVE(const char* name) { LoadTable<LevelGap_Player_to_Monster>(name); }
inline void LoadTable_DamageLvGapPVP(const char* name) { LoadTable<LevelGap_Player_to_Player>(name); }
