#pragma once
// Rows of the binary tables of player characters.
// Layouts not yet spelled out are opaque records of the right size.
#include <cstdint>

#include "foundation/TableCatalogue.h"

// One action (emotion). Only the first byte's place is fixed by the client's
// file; the type and the pet-reaction flag sit in the two bytes after it.
struct ZONE_PACKED ActionViewInfo {
    ORV_TABLE("ActionViewInfo.orv");
    static constexpr uint8_t kItemOnly = 2;  // a type the emotion request may not start
    uint8_t id;
    uint8_t type;
    uint8_t petReaction;  // 1: a summoned pet reacts to it
    uint8_t raw[111];
};
ORV_CHECK_ROW(ActionViewInfo);

// One title: its four levels' texts, thresholds and fame rewards.
struct ZONE_PACKED CharacterTitleData {
    ORV_TABLE("CharacterTitleData.orv");
    static constexpr int kLevels = 4, kTextWidth = 32;
    struct ZONE_PACKED Level {
        char text[kTextWidth];
        uint32_t threshold;
        uint32_t fame;
    };
    uint32_t unused;
    uint32_t disabled;     // checked against its counter only while 0
    uint32_t counterSaved; // not 0: written to the database, always taken from the block
    Level levels[kLevels];
};
ORV_CHECK_ROW(CharacterTitleData);

// A state a title level gives while it is the current title.
struct ZONE_PACKED CharacterTitleStateServer {
    ORV_TABLE("CharacterTitleStateServer.orv");
    static constexpr int kNameWidth = 32;
    uint32_t title;
    uint8_t level;
    char stateName[kNameWidth];
    uint8_t strength;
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
