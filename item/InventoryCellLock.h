#pragma once
// The player's locks on inventory cells, money, fame, coins and point stones
// while a database request is pending. Every record of one request shares a
// 16-bit lock index that travels in the request and comes back in the
// answer: the answer applies and frees the records of its index together, a
// refusal only frees them. Every object that is not a player answers the
// shared InventoryCellLock, for which every cell is locked and nothing can be
// stored.
#include <cstdint>
#include <cstring>

#include "item/ItemRecord.h"

namespace OrvelObjectClass {
class OrvelObject;
}
class ZoneBaseSession;

namespace InventoryLocking {

class InvenCellReleaser;

// What the pending records hold back, each currency on its own and in 64
// bits: a coin record never counts as money.
struct ReservedQuantity {
    int64_t money = 0;
    int64_t fame = 0;
    int64_t stone[2] = {};
    int64_t coins = 0;
    int64_t guildTokens = 0;
};

// One record: its request's index, the releaser that applies it, the two
// cells it locks and the values of its kind.
struct LockedCell {
    static constexpr int kDataBytes = 144;
    uint16_t lockIndex = 0;
    const InvenCellReleaser* releaser = nullptr;
    uint16_t cellA = ItemCellLocation::kNoCell;
    uint16_t cellB = ItemCellLocation::kNoCell;
    uint8_t data[kDataBytes] = {};

    template <class T>
    T lc_Data() const {
        static_assert(sizeof(T) <= kDataBytes);
        T v;
        std::memcpy(&v, data, sizeof v);
        return v;
    }
    template <class T>
    void lc_SetData(const T& v) {
        static_assert(sizeof(T) <= kDataBytes);
        std::memcpy(data, &v, sizeof v);
    }
};

// The values of each kind, in the record's data.
#pragma pack(push, 1)
struct CellData {
    uint16_t cell;  // the location word of the cell to write or empty
};
struct CellItemData {
    uint16_t cell;
    ItemRecord item;
};
struct AmountData {
    uint64_t amount;
    int16_t direction;  // above 0 adds, else takes
    uint8_t exchanged;  // coins: also counts as exchanged coins
};
struct PointStoneData {
    uint32_t kind;  // 0 HP stones, 1 SP stones
    uint32_t amount;
};
struct EquipData {
    int32_t slot, cell, secondSlot, secondCell;
};
struct UseItemData {
    ItemRecord item;
    const void* effect;  // the use-effect object (item use owns its type)
};
struct QuestRewardData {
    uint32_t exp;
    uint32_t fame;
    uint8_t title;
    uint8_t titleLevel;
};
struct CardRegistData {
    uint16_t cell;
    uint16_t cardNo;
    uint32_t value;
    uint32_t cardByte;
    uint16_t slot;
    uint32_t count;
};
struct LinkData {
    uint8_t link[97];
};
// The academy reward storage change: eight values (the first two carry
// cell location words in their high halves) and the item.
struct AcademyData {
    uint32_t values[8];
    ItemRecord item;
};
struct SellData {
    uint64_t regNo;
    ItemRecord item;
};
struct RepurchaseData {
    uint16_t key;
};
#pragma pack(pop)

class InventoryCellLock {
public:
    virtual ~InventoryCellLock() = default;
    using Owner = OrvelObjectClass::OrvelObject;

    virtual bool icl_IsLocked(uint16_t cell, uint16_t lockIndex) const;
    virtual bool icl_IsLocked(uint8_t boxType, uint16_t slot, uint16_t lockIndex) const;
    virtual bool icl_IsLocked(uint16_t cell) const;
    virtual bool icl_IsLocked(uint8_t boxType, uint16_t slot) const;
    virtual bool icl_IsBusy() const { return true; }
    virtual void icl_SetGlobalLock(int32_t flag) { (void)flag; }
    virtual bool icl_HasAnyLock() const { return true; }
    virtual bool icl_Apply_N_Free(Owner& owner, uint16_t lockIndex, int result) {
        return (void)owner, (void)lockIndex, (void)result, false;
    }
    // The same with the check of the list's links.
    virtual bool icl_Apply_N_Free_Checked(Owner& owner, uint16_t lockIndex, int result) {
        return (void)owner, (void)lockIndex, (void)result, false;
    }
    virtual void icl_Free(uint8_t boxType, uint16_t slot) { (void)boxType, (void)slot; }
    virtual void icl_Free(Owner* owner, uint16_t lockIndex) { (void)owner, (void)lockIndex; }
    virtual bool icl_OnlyLock(uint16_t index, uint8_t boxType, uint16_t slot) { return Refuse(index, boxType, slot); }
    virtual bool icl_ClearItem(uint16_t index, uint16_t cell, uint16_t a, uint16_t b) { return Refuse(index, cell, a, b); }
    virtual bool icl_ClearCursorItem(uint16_t cell) { return Refuse(cell); }
    virtual bool icl_CardRegist(uint16_t index, uint16_t cell, uint16_t location, uint16_t cardNo, uint32_t value,
                                uint8_t cardByte, const uint32_t* count) {
        return Refuse(index, cell, location, cardNo, value, cardByte, count);
    }
    virtual bool icl_CardOpen(uint16_t index, uint16_t cell, const ItemRecord& item, uint16_t slot) {
        return Refuse(index, cell, item, slot);
    }
    virtual bool icl_StoreItem(uint16_t index, uint16_t cell, const ItemRecord& item, uint16_t a, uint16_t b) {
        return Refuse(index, cell, item, a, b);
    }
    virtual bool icl_StoreSmallItem(uint16_t index, uint16_t smallCell, const ItemRecord& item, uint16_t a,
                                    uint16_t b) {
        return Refuse(index, smallCell, item, a, b);
    }
    virtual bool icl_StoreMoney(uint16_t index, uint32_t low, uint32_t high, int16_t direction) {
        return Refuse(index, low, high, direction);
    }
    virtual bool icl_StoreFame(uint16_t index, uint32_t amount, int16_t direction) {
        return Refuse(index, amount, direction);
    }
    virtual bool icl_EquipLocation(uint16_t index, int32_t a, int32_t b, int32_t c, int32_t d) {
        return Refuse(index, a, b, c, d);
    }
    virtual bool icl_EquipLocation(uint16_t index, int32_t a, int32_t b) { return Refuse(index, a, b); }
    virtual bool icl_UseItem(uint16_t index, const ItemRecord& item, uint16_t location, const void* effect) {
        return Refuse(index, item, location, effect);
    }
    virtual bool icl_StorePointStone(uint16_t index, uint32_t kind, uint32_t amount) {
        return Refuse(index, kind, amount);
    }
    virtual bool icl_QuestReward(uint16_t index, uint32_t a, uint32_t b, uint8_t c, uint8_t d) {
        return Refuse(index, a, b, c, d);
    }
    virtual ReservedQuantity icl_ReservedQuantity() const { return {}; }
    virtual bool icl_StoreFurniture(uint16_t index, uint16_t cell, const ItemRecord& item, uint16_t a, uint16_t b) {
        return Refuse(index, cell, item, a, b);
    }
    virtual bool icl_LinktoItem(uint16_t index, const uint8_t link[97]) { return Refuse(index, link); }
    virtual bool icl_StoreGBCoin(uint16_t index, uint32_t low, uint32_t high, int16_t direction, uint8_t exchanged) {
        return Refuse(index, low, high, direction, exchanged);
    }
    virtual bool icl_ItemSell(uint16_t index, uint32_t regLow, uint32_t regHigh, const ItemRecord* item) {
        return Refuse(index, regLow, regHigh, item);
    }
    virtual bool icl_ItemRepurchase(uint16_t index, uint16_t key) { return Refuse(index, key); }
    virtual bool icl_LinktoItem(uint16_t index, const uint32_t values[8], const ItemRecord& item) {
        return Refuse(index, values, item);
    }

private:
    template <class... A>
    static bool Refuse(const A&...) {
        return false;
    }
};

// The shared lock of every object that is not a player.
InventoryCellLock& SharedCellLock();

// A player's list: 144 records shared by all its pending requests.
class InventoryCellLockList : public InventoryCellLock {
public:
    static constexpr int kCapacity = 144;
    static constexpr int16_t kNone = -1;

    InventoryCellLockList();
    void icl_SetOwner(Owner* owner) { owner_ = owner; }
    Owner* icl_Owner() const { return owner_; }

    bool icl_IsLocked(uint16_t cell, uint16_t lockIndex) const override;
    bool icl_IsLocked(uint8_t boxType, uint16_t slot, uint16_t lockIndex) const override;
    bool icl_IsLocked(uint16_t cell) const override;
    bool icl_IsLocked(uint8_t boxType, uint16_t slot) const override;
    bool icl_IsBusy() const override;
    void icl_SetGlobalLock(int32_t flag) override { globalLock_ = flag; }
    int32_t icl_GlobalLock() const { return globalLock_; }
    bool icl_HasAnyLock() const override { return globalLock_ != 0 || count_ != 0; }
    bool icl_Apply_N_Free(Owner& owner, uint16_t lockIndex, int result) override;
    bool icl_Apply_N_Free_Checked(Owner& owner, uint16_t lockIndex, int result) override;
    void icl_Free(uint8_t boxType, uint16_t slot) override;
    void icl_Free(Owner* owner, uint16_t lockIndex) override;
    bool icl_OnlyLock(uint16_t index, uint8_t boxType, uint16_t slot) override;
    bool icl_ClearItem(uint16_t index, uint16_t cell, uint16_t a, uint16_t b) override;
    bool icl_ClearCursorItem(uint16_t cell) override;
    bool icl_CardRegist(uint16_t index, uint16_t cell, uint16_t location, uint16_t cardNo, uint32_t value,
                        uint8_t cardByte, const uint32_t* count) override;
    bool icl_CardOpen(uint16_t index, uint16_t cell, const ItemRecord& item, uint16_t slot) override;
    bool icl_StoreItem(uint16_t index, uint16_t cell, const ItemRecord& item, uint16_t a, uint16_t b) override;
    bool icl_StoreSmallItem(uint16_t index, uint16_t smallCell, const ItemRecord& item, uint16_t a,
                            uint16_t b) override;
    bool icl_StoreMoney(uint16_t index, uint32_t low, uint32_t high, int16_t direction) override;
    bool icl_StoreFame(uint16_t index, uint32_t amount, int16_t direction) override;
    bool icl_EquipLocation(uint16_t index, int32_t a, int32_t b, int32_t c, int32_t d) override;
    bool icl_EquipLocation(uint16_t index, int32_t a, int32_t b) override;
    bool icl_UseItem(uint16_t index, const ItemRecord& item, uint16_t location, const void* effect) override;
    bool icl_StorePointStone(uint16_t index, uint32_t kind, uint32_t amount) override;
    bool icl_QuestReward(uint16_t index, uint32_t a, uint32_t b, uint8_t c, uint8_t d) override;
    ReservedQuantity icl_ReservedQuantity() const override;
    bool icl_StoreFurniture(uint16_t index, uint16_t cell, const ItemRecord& item, uint16_t a, uint16_t b) override;
    bool icl_LinktoItem(uint16_t index, const uint8_t link[97]) override;
    bool icl_StoreGBCoin(uint16_t index, uint32_t low, uint32_t high, int16_t direction, uint8_t exchanged) override;
    bool icl_ItemSell(uint16_t index, uint32_t regLow, uint32_t regHigh, const ItemRecord* item) override;
    bool icl_ItemRepurchase(uint16_t index, uint16_t key) override;
    bool icl_LinktoItem(uint16_t index, const uint32_t values[8], const ItemRecord& item) override;

    // --- the request road (item/ItemDB.h) ---
    // The index the next request takes: never one that still has records
    // or a request in flight, even after the count wraps past 0xFFFF.
    uint16_t icl_NextIndex() const { return nextIndex_; }
    // Moves past the index just used to the next free one.
    void icl_AdvanceIndex();
    // Holds n free records for the request about to be built; false (and
    // nothing held) when fewer are free.
    bool icl_Reserve(int n);
    // Lets go of what icl_Reserve held and no store used.
    void icl_Unreserve() { reserved_ = 0; }
    int icl_FreeRecords() const { return kCapacity - count_ - reserved_; }
    int icl_Count() const { return count_; }
    bool icl_IndexInUse(uint16_t index) const;
    // A money or fame record is still waiting.
    bool icl_HasAmountRecord() const;
    // The link a request went out on, so a cut link can be told apart from
    // a slow one; the client's failure answer when it is.
    struct Pending {
        uint16_t index = 0;
        const ZoneBaseSession* session = nullptr;
        uint32_t generation = 0;
        uint16_t failCommand = 0;
        uint16_t failCode = 0;
    };
    bool icl_AddPending(const Pending& p);
    int icl_PendingCount() const { return pendingCount_; }
    const Pending& icl_PendingAt(int i) const { return pending_[i]; }
    void icl_DropPending(uint16_t index);
    // Every record dropped, no releaser called (the damaged-list rebuild,
    // the login).
    void icl_Clear();

    // Tests and the damage check: the raw links of slot i.
    struct Slot {
        LockedCell cell;
        int16_t prev = kNone;
        int16_t next = kNone;
        bool used = false;
    };
    Slot& icl_Slot(int i) { return slots_[i]; }

private:
    LockedCell* Take(const char* name, uint16_t index, const InvenCellReleaser& releaser, uint16_t a, uint16_t b);
    void Unlink(int i);
    bool LockedBy(uint16_t a, int skipIndex) const;
    bool Apply(Owner& owner, uint16_t lockIndex, int result, bool checked);

    uint16_t nextIndex_;
    Owner* owner_ = nullptr;
    Slot slots_[kCapacity];
    int16_t head_ = kNone;  // oldest
    int16_t tail_ = kNone;  // newest
    int count_ = 0;
    // The lock tests' view: each slot's two cells and index packed together,
    // and how many records hold a cell of each box type, so that a test of
    // a box no record touches answers at once.
    struct Key {
        uint16_t cellA = 0, cellB = 0, index = 0;
        bool used = false;
    };
    Key keys_[kCapacity];
    uint8_t boxCount_[ItemBoxType::kCount] = {};
    int reserved_ = 0;
    int32_t globalLock_ = 0;
    Pending pending_[kCapacity];
    int pendingCount_ = 0;
};

} // namespace InventoryLocking
