#pragma once
// A player's housing side: the mini house it stands in, its gamble seat and
// the two logout hold-backs, kept in its ObjectFeature::House slot. The
// houses and games set the fields as they are built; until then a player is
// in no house and on no seat.
#include <cstdint>

#include "house/DiceTaiSaiRecord.h"
#include "house/GamblePlayer.h"
#include "world/ObjectFeature.h"

struct MiniHouse;
struct ItemRecord;

namespace OrvelObjectClass {
class OrvelObject;
}

// OrvelObjectClass::OrvelPlayer::MiniHouseStr: the active skin's row and
// the rest values the player's recovery in a house uses.
struct MiniHouseStr {
    const ::MiniHouse* row = nullptr;
    uint32_t values[10] = {};
    uint16_t intervalA = 60000, intervalB = 60000;
    uint32_t valueA = 0, valueB = 0, boothBonus = 0;
    // 4097 with the item's skin row, else 4102.
    uint16_t mhs_Init(const ItemRecord* item);
};

struct HousePlayerState : ObjectFeatureState {
    static constexpr uint16_t kNoHouse = 0xFFFF;
    uint16_t miniHouse = kNoHouse;
    bool ownsHouse = false;
    MiniHouseStr skin;
    // The pending building cast and its entry in the building ring.
    uint8_t buildingCast = 0;
    uint16_t buildingRing = 0xFFFF;
    house::DiceBetRecord dice;
    // The furniture seat the player uses with an emotion (all none: 0xFFFF, 255, 255).
    uint16_t emotionFurniture = 0xFFFF;
    uint8_t emotionSeat = 255, emotion = 255;
    GamblePlayerState gamble;

    // Null (logged) when the pool made none.
    static HousePlayerState* Of(OrvelObjectClass::OrvelObject& player);
};

// The state maker of the player pool and house::ObjectOps for players.
void InstallHousePlayerOps();
