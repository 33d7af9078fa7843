#pragma once
// What a scenario keeps on a monster, NPC or bandit it steers: the path of
// points it was told to walk or run (at most 16; walking it is the object's
// own routine), its weapon rates, detection range, duplicate count and the
// recovery and no-aggro values a script set. Players keep none.
#include <cstdint>

#include "world/ObjectFeature.h"
#include "world/OrvelObject.h"

struct QuillSceneState : ObjectFeatureState {
    static constexpr int kPathPoints = 16;
    static constexpr int kWeaponRates = 8;

    struct PathPoint {
        int32_t x = 0, y = 0;
        uint8_t mode = 0; // 1 walk, 2 run
    };

    uint32_t serial = 0; // the pool taking the state belongs to
    PathPoint path[kPathPoints];
    int pathCount = 0;
    uint16_t weaponRates[kWeaponRates] = {};
    int weaponRateCount = 0;
    int32_t detectRange = -1;
    int32_t duplicate = 0;
    int32_t recover = 0;
    int32_t noAggro = 0;

    // The object's state, fresh for each taking of its pool slot; null for
    // a player.
    static QuillSceneState* Of(OrvelObjectClass::OrvelObject& o);
    static const QuillSceneState* Find(const OrvelObjectClass::OrvelObject& o);
};

// The scenario's operations on a steered object; nothing on a player.
void so_scene_MovePathSet(OrvelObjectClass::OrvelObject& o, int32_t x, int32_t y, uint8_t mode);
void sm_scene_SetWeaponRate(OrvelObjectClass::OrvelObject& o, const uint16_t* rates, int count);
void so_scene_DetectRange(OrvelObjectClass::OrvelObject& o, int32_t range);
void so_scene_Duplicate(OrvelObjectClass::OrvelObject& o, int32_t number);
