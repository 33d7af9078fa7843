#pragma once
// A player's street booth: the selling booth (up to 20 offers of his
// inventory's stacks, their cells locked under the booth's own lock index)
// and the buying booth (up to 20 wanted items with a count and a price).
// Every player keeps one of each and points at the one that is open, or at
// none (the shared base booth, which only answers errors).
#include <cstdint>

#include "item/ItemRecord.h"

namespace OrvelObjectClass {
class OrvelObject;
class OrvelPlayer;
}
namespace InventoryLocking {
class InventoryCellLockList;
}
class ItemInventoryCell;

namespace booth {

using Player = OrvelObjectClass::OrvelPlayer;

constexpr int kEntries = 20;
constexpr int kSignBytes = 28;

// The booth codes of 26/2, 26/5, 26/11, 26/14 and 12/4.
enum Code : uint16_t {
    kDone = 2625,
    kModeRefused = 2626,
    kTooMany = 2627,
    kRefused = 2628,
    kLocked = 2629,
    kOwnerGone = 2630,
    kNothingThere = 2631,
    kStackShort = 2632,
    kNoFreeCell = 2633,
    kTooFar = 2636,
    kTooClose = 2643,
    kOverCount = 2644,
    kNoBoothsHere = 2645,
    kNoTent = 2646,
    kTwoPrices = 2647,
    kNotWanted = 2648,
    kNotForBooth = 2649,
    kOwnerCannotPay = 2650,
    kInterior = 2651,
};

// One entry of the open request (12 bytes on the wire).
#pragma pack(push, 1)
struct OpenEntry {
    uint8_t slot;
    uint8_t board;
    uint64_t price;
    uint16_t wanted;
};
#pragma pack(pop)
static_assert(sizeof(OpenEntry) == 12);

class StreetBooth {
public:
    virtual ~StreetBooth() = default;
    virtual const char* sb_KindName() const { return "Base"; }
    // 26/11 with the code (7 bytes).
    static void sb_RefreshError(Player& player, uint16_t code);
    virtual void sb_TakeLockIndex(InventoryLocking::InventoryCellLockList& locks) { (void)locks; }
    virtual void sb_Close(Player& owner) { (void)owner; }
    virtual void sb_Clear() {}
    virtual void sb_Boarding(InventoryLocking::InventoryCellLockList& locks, const ItemInventoryCell& cell,
                             const OpenEntry& entry, int boothSize) {
        (void)locks, (void)cell, (void)entry, (void)boothSize;
    }
    virtual void sb_Show2Client(Player& owner, Player& viewer, bool entering) { (void)owner, (void)viewer, (void)entering; }
    virtual void sb_Trade(Player& owner, Player& visitor, uint8_t index, uint16_t units) {
        (void)owner, (void)visitor, (void)index, (void)units;
    }
    virtual bool sb_IsBase() const { return true; }
    virtual bool sb_IsSelling() const { return false; }

    uint8_t sign[kSignBytes] = {};
    uint16_t signValue = 0;
    uint16_t owner = 0xFFFF;
};

class StreetBoothSell : public StreetBooth {
public:
    struct Entry {
        bool holds = false;  // the entry names a cell
        uint8_t slot = 0;
        uint64_t price = 0;
    };
    const char* sb_KindName() const override { return "Sell"; }
    void sb_TakeLockIndex(InventoryLocking::InventoryCellLockList& locks) override;
    void sb_Close(Player& owner) override;
    void sb_Clear() override;
    void sb_Boarding(InventoryLocking::InventoryCellLockList& locks, const ItemInventoryCell& cell,
                     const OpenEntry& entry, int boothSize) override;
    void sb_Show2Client(Player& owner, Player& viewer, bool entering) override;
    void sb_Trade(Player& owner, Player& visitor, uint8_t index, uint16_t units) override;
    bool sb_IsBase() const override { return false; }
    bool sb_IsSelling() const override { return true; }

    // The selling list's entries into out (room for capacity bytes); its
    // length, or -1 when it does not fit. Emptied cells lose their entry.
    int sbs_FillBufferItem(Player& owner, uint8_t* count, uint8_t* out, int capacity);

    Entry entries[kEntries];
    uint16_t lockIndex = 0;
};

class StreetBoothBuy : public StreetBooth {
public:
    struct Entry {
        uint16_t itemID = ItemRecord::kNoItem;
        uint16_t wanted = 0;
        uint64_t price = 0;
    };
    const char* sb_KindName() const override { return "Buy"; }
    void sb_Clear() override;
    void sb_Boarding(InventoryLocking::InventoryCellLockList& locks, const ItemInventoryCell& cell,
                     const OpenEntry& entry, int boothSize) override;
    void sb_Show2Client(Player& owner, Player& viewer, bool entering) override;
    void sb_Trade(Player& owner, Player& visitor, uint8_t slot, uint16_t units) override;
    bool sb_IsBase() const override { return false; }

    Entry entries[kEntries];
};

// The shared base booth.
StreetBooth& BaseBooth();

// The booth size a character starts with.
constexpr int kCharacterBoothSize = 10;

// What a player keeps of booths.
struct PlayerBooths {
    uint32_t charNo = 0xFFFFFFFFu;
    StreetBoothSell sell;
    StreetBoothBuy buy;
    StreetBooth* current = nullptr;  // null: the base booth
    // The booth size last sent (255: none yet).
    uint8_t sentSize = 255;
    // The clock (seconds) of the last search of each kind; 0 none.
    int64_t searchTime[2] = {};
    // The character's own booth size.
    int characterSize = kCharacterBoothSize;

    StreetBooth& Current() { return current != nullptr ? *current : BaseBooth(); }
};

// The player's booths (fresh for a character that did not keep them yet).
PlayerBooths& BoothsOf(OrvelObjectClass::OrvelObject& player);
// Forgets every player's booths (tests).
void ClearPlayerBooths();

// The usable entries: the character's booth size and his charged bonus, at most 20.
int BoothSize(int characterSize, int chargedBonus);
int BoothSizeOf(Player& player);
// Sets the character's own booth size (tests; kept while he is in the zone).
void SetCharacterBoothSize(Player& player, int size);

} // namespace booth
