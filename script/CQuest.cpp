#include "script/CQuest.h"

#include <cstdlib>
#include <new>
#include <vector>

#include "world/ObjectHandle.h"
#include "world/OrvelObject.h"

bool CQuest::Reserve(int32_t n) {
    if (n < 0) return false;
    if (capacity_ < n) {
        owned_.reset();
        records_ = nullptr;
        capacity_ = 0;
    }
    if (records_ == nullptr) {
        owned_.reset(new (std::nothrow) uint8_t[size_t(n > 0 ? n : 1) * kRecordSize]());
        if (!owned_) return false;
        records_ = owned_.get();
        capacity_ = n;
    }
    count_ = 0;
    return true;
}

CQuest::Block& CQuest::PlayersBlock() {
    static Block block;
    return block;
}

bool CQuest::ReserveForPlayers(uint16_t players, int32_t n) {
    if (n < 0) return false;
    // calloc of a large block maps zero pages: nothing is touched until a
    // player's list is written. The blocks live as long as the process.
    static std::vector<std::unique_ptr<uint8_t, void (*)(void*)>> blocks;
    const size_t bytes = size_t(players) * size_t(n > 0 ? n : 1) * kRecordSize;
    uint8_t* memory = static_cast<uint8_t*>(std::calloc(bytes > 0 ? bytes : 1, 1));
    if (memory == nullptr) return false;
    blocks.emplace_back(memory, &std::free);
    Block& block = PlayersBlock();
    block.memory = memory;
    block.players = players;
    block.records = n;
    return true;
}

CQuest& CQuest::OfPlayer(OrvelObjectClass::OrvelObject& player) {
    CQuest& quests = player.so_FeatureStateOrMake<CQuest>(ObjectFeature::Script);
    if (quests.records_ == nullptr) {
        const Block& block = PlayersBlock();
        uint16_t index = 0;
        if (block.memory != nullptr && oh_Decode(player.so_OwnHandle(), &index) == ObjectKind::Player &&
            index < block.players) {
            quests.records_ = block.memory + size_t(index) * size_t(block.records > 0 ? block.records : 1) * kRecordSize;
            quests.capacity_ = block.records;
            quests.count_ = 0;
        }
    }
    return quests;
}
