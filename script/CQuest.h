#pragma once
// A player's quest records (32 bytes each). The loading stage "sink" gives
// every player slot its list with room for every quest of the quest data,
// carved in pool order from one zeroed block: the start touches no page of
// it and constructs no player for it.
#include <cstdint>
#include <memory>
#include <vector>

#include "world/ObjectFeature.h"

namespace OrvelObjectClass {
class OrvelObject;
}

class CQuest : public ObjectFeatureState {
public:
    static constexpr uint32_t kRecordSize = 32;

    // Room for n records: a smaller array is dropped, then an array of n
    // zeroed records is made when there is none. The count becomes 0.
    // False when no array could be had.
    bool Reserve(int32_t n);
    int32_t Capacity() const { return capacity_; }
    int32_t Count() const { return count_; }

    // The character's quest records as the world manager sends them (the
    // record bodies after their 8-byte head; n covers the counted entries).
    // A record replaces the stored one of the same quest id (its first 16
    // bits) or is appended while there is room; a doing body with its
    // first-part flag set empties the doing list first.
    void ClearForLogin();
    void StoreDoing(const uint8_t* body, int n);
    void StoreDone(const uint8_t* body, int n);
    void StoreRead(const uint8_t* body, int n);
    void StoreRepeat(const uint8_t* body, int n);
    // The doing list's records (kRecordSize bytes each).
    const uint8_t* DoingRecord(int32_t i) const;
    static constexpr uint32_t kDoneRecordSize = 10;
    int32_t DoneCount() const { return int32_t(done_.size() / kDoneRecordSize); }
    int32_t RepeatCount() const { return int32_t(repeat_.size() / kRecordSize); }
    const std::vector<uint16_t>& ReadQuests() const { return read_; }
    // The repeatable list's records (kRecordSize bytes each).
    const uint8_t* RepeatRecord(int32_t i) const {
        return i >= 0 && i < RepeatCount() ? repeat_.data() + size_t(i) * kRecordSize : nullptr;
    }
    const uint8_t* DoneRecord(int32_t i) const {
        return i >= 0 && i < DoneCount() ? done_.data() + size_t(i) * kDoneRecordSize : nullptr;
    }

    // A quest reward sent to the game database and not yet answered: what
    // would move the same items (the class exchange) waits for it.
    void SetRewardPending(bool on) { rewardPending_ = on; }
    bool RewardPending() const { return rewardPending_; }

    // The quest list of a player object (made on first use, on its slot's
    // part of the block when there is one).
    static CQuest& OfPlayer(OrvelObjectClass::OrvelObject& player);
    // The block of players lists of n records each; false when it cannot be
    // had. A later call gives the lists made after it a new block.
    static bool ReserveForPlayers(uint16_t players, int32_t n);

private:
    // The newest block; earlier ones stay mapped for the lists made on them.
    struct Block {
        uint8_t* memory = nullptr;
        uint16_t players = 0;
        int32_t records = 0;
    };
    static Block& PlayersBlock();

    uint8_t* records_ = nullptr;  // owned_ or a slot's part of the block
    std::unique_ptr<uint8_t[]> owned_;
    int32_t capacity_ = 0;
    int32_t count_ = 0;
    // Done (10-byte) and repeatable (32-byte) records and the read quests,
    // each within the container's room.
    std::vector<uint8_t> done_;
    std::vector<uint8_t> repeat_;
    std::vector<uint16_t> read_;
    bool rewardPending_ = false;
};
