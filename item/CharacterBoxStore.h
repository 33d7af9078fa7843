#pragma once
// The character's item boxes as the world manager and the game database
// send them (inventory, equipment, mini house, action items, account
// storage): the item records kept as received, in the player's item slot,
// until the character inventory takes them over.
#include <cstdint>
#include <map>
#include <vector>

#include "world/ObjectFeature.h"

namespace OrvelObjectClass {
class OrvelObject;
}

struct CharacterBoxStore : ObjectFeatureState {
    struct Box {
        std::vector<uint8_t> records;  // each: its length byte, then that many bytes
        int count = 0;
    };
    std::map<uint8_t, Box> boxes;  // by box type
    uint64_t storageMoney = 0;

    static CharacterBoxStore& OfPlayer(OrvelObjectClass::OrvelObject& player);
};

// Installs the players' item operations that keep the boxes.
void InstallCharacterBoxStore();
