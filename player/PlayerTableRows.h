#pragma once
// Rows of the binary tables of player characters.
// Layouts not yet spelled out are opaque records of the right size.
#include <cstdint>

#include "foundation/TableCatalogue.h"

struct ZONE_PACKED ActionViewInfo {
    ORV_TABLE("ActionViewInfo.orv");
    uint8_t raw[114];
};
ORV_CHECK_ROW(ActionViewInfo);

struct ZONE_PACKED CharacterTitleData {
    ORV_TABLE("CharacterTitleData.orv");
    uint8_t raw[172];
};
ORV_CHECK_ROW(CharacterTitleData);

struct ZONE_PACKED CharacterTitleStateServer {
    ORV_TABLE("CharacterTitleStateServer.orv");
    uint8_t raw[38];
};
ORV_CHECK_ROW(CharacterTitleStateServer);

// The look a class kind shows in empty slots: the index names of its weapon,
// off-hand item, then the items of the four other look slots and the weapon
// shown beside a shield when the first weapon is two-handed.
struct ZONE_PACKED JobEquipInfo {
    ORV_TABLE("JobEquipInfo.orv");
    static constexpr int kNames = 7, kNameWidth = 32;
    uint32_t classKind;
    char names[kNames][kNameWidth];
};
ORV_CHECK_ROW(JobEquipInfo);

// One penalty step of chat flood control; rows are found by their step.
struct ZONE_PACKED SpamerPenalty {
    ORV_TABLE("SpamerPenalty.orv");
    uint8_t step;
    uint16_t blockSeconds;
    uint16_t watchSeconds;
};
ORV_CHECK_ROW(SpamerPenalty);

// Only the first row counts: count messages within windowMs is a flood.
struct ZONE_PACKED SpamerPenaltyRule {
    ORV_TABLE("SpamerPenaltyRule.orv");
    uint16_t windowMs;
    uint8_t count;
};
ORV_CHECK_ROW(SpamerPenaltyRule);
