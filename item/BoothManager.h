#pragma once
// The market of one map: its open selling booths with their positions
// (BoothStoreManager) and one entry per offered item (BoothItemManager), so
// that players can search the map's offers by category and be shown where a
// found item's booth stands. It is a copy kept for searching: trades and
// booth lists work on the booths themselves.
#include <cstdint>
#include <optional>
#include <vector>

#include "item/ItemRecord.h"

class FieldMapBase;

namespace booth {

constexpr uint16_t kNoOwner = 0xFFFF;
constexpr uint32_t kNoItemHandle = 0xFFFFFFFFu;

struct StorePosition {
    uint32_t x = 0, y = 0;
};

class BoothStoreManager {
public:
    struct StoreItem {
        uint64_t regNo;
        uint32_t handle;
    };
    struct Store {
        uint16_t owner;
        StorePosition position;
        std::vector<StoreItem> items;
    };

    // Appends a store without items; an owner 0xFFFF answers false.
    bool OpenStore(uint16_t owner, uint32_t x, uint32_t y);
    bool AddItem(uint16_t owner, uint64_t regNo, uint32_t handle);
    // Takes the store item out; its handle in *handle.
    bool RemoveItem(uint16_t owner, uint64_t regNo, uint32_t* handle);
    bool CloseStore(uint16_t owner);
    std::optional<StorePosition> GetStorePosition(uint16_t owner) const;
    const StoreItem* GetStoreItem(uint16_t owner, uint64_t regNo) const;
    const Store* Find(uint16_t owner) const;
    size_t StoreCount() const { return stores_.size(); }

private:
    Store* FindMutable(uint16_t owner);
    std::vector<Store> stores_;
};

class BoothItemManager {
public:
    struct Item {
        uint8_t category;
        uint32_t handle;
        uint16_t owner;
        uint64_t price;
        ItemRecord item;
    };

    // The new item's handle; kNoItemHandle (logged) when refused.
    uint32_t AddItem(uint16_t owner, uint64_t price, const ItemRecord& item);
    bool RemoveItem(uint32_t handle);
    // Drops every item of the owner; how many.
    size_t RemoveItemsOfOneStore(uint16_t owner);
    const Item* GetItem(uint32_t handle) const;
    // In insertion order.
    const std::vector<Item>& Items() const { return items_; }

private:
    uint32_t NextHandle();
    std::vector<Item> items_;
    uint32_t counter_ = kNoItemHandle;
};

class BoothManager {
public:
    bool OpenStore(uint16_t owner, uint32_t x, uint32_t y);
    bool AddItem(uint16_t owner, uint64_t regNo, uint64_t price, const ItemRecord& item);
    bool RemoveItem(uint16_t owner, uint64_t regNo);
    // The item again with its lot lowered by the units sold; it gets a new handle.
    bool UpdateItem(uint16_t owner, uint64_t regNo, uint32_t unitsSold);
    bool CloseStore(uint16_t owner);
    bool CheckStoreIsOpening(uint16_t owner) const { return owner != kNoOwner && stores_.Find(owner) != nullptr; }

    const BoothStoreManager& Stores() const { return stores_; }
    const BoothItemManager& Items() const { return items_; }

private:
    BoothStoreManager stores_;
    BoothItemManager items_;
};

// The booth category of an item class (the class table plus 16).
uint8_t CategoryOfClass(uint32_t itemClass);

// The index of a map (made on first use; it lives as long as the process).
BoothManager& BoothManagerOf(const FieldMapBase& map);
// Forgets every map's index (tests).
void ClearBoothManagers();

} // namespace booth
