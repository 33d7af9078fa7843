#pragma once
// The open server menu of one player: up to ten answers, each bound to a
// function and a 104-byte block of data, the position the menu was opened at
// and the function run when an open menu is dropped.
#include <cstddef>
#include <cstdint>

namespace OrvelObjectClass {
class OrvelObject;
}

class ServerMenuActor {
public:
    static constexpr int kMaxEntries = 10;
    static constexpr size_t kDataSize = 104;
    // Runs with the answering player and a copy of the entry's data.
    using Function = void (*)(OrvelObjectClass::OrvelObject& player, uint8_t* data);
    struct Entry {
        uint8_t data[kDataSize] = {};
        Function function = &NoOperation;
    };

    static void NoOperation(OrvelObjectClass::OrvelObject&, uint8_t*) {}

    void sma_SetOwner(OrvelObjectClass::OrvelObject* owner) { owner_ = owner; }
    // A new entry with a copy of length bytes of data (the rest of the block
    // zero); false with a log line when ten are registered.
    bool sma_Regist(Function function, const void* data, size_t length);
    // Every entry back to the no-op, range check on, no entries, the reset
    // function back to the no-op (its data keeps its bytes).
    void sma_ClearEntries();
    // An open menu is dropped: its reset function runs and the owner's
    // client is told (15/15); then the entries are cleared.
    void sma_Reset();
    // The answer of the player: an entry below ten runs (the entries are
    // cleared first, so it may build the next menu); ten or more drops the
    // menu and clears the flag.
    void sma_Reply(OrvelObjectClass::OrvelObject& player, uint8_t index, bool* withoutRange);
    void sma_SetResetFuction(Function function, const void* data, size_t length);
    void sma_SetRangeCheck(uint8_t flag) { rangeCheck_ = flag; }
    uint8_t sma_RangeCheck() const { return rangeCheck_; }
    bool sma_IsEmpty() const { return count_ == 0; }
    int sma_Count() const { return count_; }
    const Entry& sma_Entry(int i) const { return entries_[i < 0 || i >= kMaxEntries ? 0 : i]; }
    void sma_SetOpenPosition(int32_t x, int32_t y) { openX_ = x, openY_ = y; }
    int32_t sma_OpenX() const { return openX_; }
    int32_t sma_OpenY() const { return openY_; }

private:
    Entry entries_[kMaxEntries];
    int count_ = 0;
    uint8_t rangeCheck_ = 1;
    int32_t openX_ = 0;
    int32_t openY_ = 0;
    OrvelObjectClass::OrvelObject* owner_ = nullptr;
    Entry reset_;
};
