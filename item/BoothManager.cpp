/*
 * Keeps the booths of each map: a store list with owner, position and registered items, and an
 * item list with price, category and the full record. A store entry and its item are joined by a
 * handle that the item list gives out. BoothManager changes both lists together and undoes the
 * first step when the second fails, so callers should go through it and not through one list
 * alone. Managers are made per map on first use.
 */
#include "item/BoothManager.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemAttribute.h"

namespace booth {

namespace {

// Reports through the assert log with a value of 0; the callers go on and return their own
// failure.
void Line(const char* where, const char* text) { g_Assert.ac_AssertFail((std::string(where) + " - " + text).c_str(), 0); }

template <class... A>
void LineF(const char* where, const char* format, A... a) {
    // Longer text is cut at 159 characters by snprintf and still ends in a zero.
    char text[160];
    std::snprintf(text, sizeof text, format, a...);
    Line(where, text);
}

uint32_t ClassOf(const ItemInfo& row) {
    uint32_t v = 0;
    // The class is read by its offset in the row; copying the bytes avoids any demand on
    // alignment.
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(&row) + ItemInfoField::kItemClass, sizeof v);
    return v;
}

} // namespace

// Turns an item class into the category stored with the booth item, shifted up by 16. Class 1
// gives 2+16 = 18 and class 13 gives 101+16 = 117, the largest result, so it fits in a byte.
uint8_t CategoryOfClass(uint32_t c) {
    uint32_t value = 1;
    switch (c) {
    case 1: case 3: case 21: case 35: value = 2; break;
    case 2: case 18: case 24: case 26: case 27: case 37: value = 4; break;
    case 4: value = 62; break;
    case 5: value = 89; break;
    case 6: case 7: case 8: case 38: value = 37; break;
    case 9: value = 36; break;
    case 10: value = 8; break;
    case 13: value = 101; break;
    case 15: value = 65; break;
    case 23: value = 19; break;
    case 29: value = 12; break;
    case 30: value = 9; break;
    case 31: value = 5; break;
    case 36: value = 26; break;
    case 0: case 32: value = 0; break;
    // An unlisted class up to 38, such as 11, becomes 17; anything above 38 becomes 16, the same
    // as classes 0 and 32.
    default: value = c > 38 ? 0 : 1; break;
    }
    return uint8_t(value + 16);
}

// ---- the stores ----

BoothStoreManager::Store* BoothStoreManager::FindMutable(uint16_t owner) {
    for (Store& s : stores_)
        if (s.owner == owner) return &s;
    return nullptr;
}

const BoothStoreManager::Store* BoothStoreManager::Find(uint16_t owner) const {
    for (const Store& s : stores_)
        if (s.owner == owner) return &s;
    return nullptr;
}

bool BoothStoreManager::OpenStore(uint16_t owner, uint32_t x, uint32_t y) {
    if (owner == kNoOwner) {
        Line("BoothStoreManager::OpenStore", "The booth owner handle value is Invalid.");
        return false;
    }
    stores_.push_back(Store{owner, {x, y}, {}});
    return true;
}

bool BoothStoreManager::AddItem(uint16_t owner, uint64_t regNo, uint32_t handle) {
    const char* where = "BoothStoreManager::AddItem";
    // The comma writes the report first and then makes false the returned value; this form is used
    // throughout the managers.
    if (owner == kNoOwner) return Line(where, "The booth owner handle value is Invalid."), false;
    if (handle == kNoItemHandle) return Line(where, "The item handle value is Invalid."), false;
    Store* s = FindMutable(owner);
    // A store must have been opened before items can be registered in it.
    if (s == nullptr) return LineF(where, "Cannot find the booth. (nBoothOwnerHandle : %d)", int(owner)), false;
    s->items.push_back(StoreItem{regNo, handle});
    return true;
}

bool BoothStoreManager::RemoveItem(uint16_t owner, uint64_t regNo, uint32_t* handle) {
    const char* where = "BoothStoreManager::RemoveItem";
    if (owner == kNoOwner) return Line(where, "The target booth owner handle value is Invalid."), false;
    Store* s = FindMutable(owner);
    if (s == nullptr) return LineF(where, "Cannot find the booth. (nBoothOwnerHandle : %d)", int(owner)), false;
    for (auto it = s->items.begin(); it != s->items.end(); ++it) {
        if (it->regNo != regNo) continue;
        // The handle is copied out before the erase, since the entry is gone afterwards and the
        // caller needs it to remove the item itself.
        if (handle != nullptr) *handle = it->handle;
        s->items.erase(it);
        return true;
    }
    LineF(where, "Cannot find the item. (nBoothOwnerHandle : %d, nItemKey : %llX)", int(owner),
          static_cast<unsigned long long>(regNo));
    return false;
}

bool BoothStoreManager::CloseStore(uint16_t owner) {
    if (owner == kNoOwner) return Line("BoothStoreManager::CloseStore", "The booth owner handle value is Invalid."), false;
    for (auto it = stores_.begin(); it != stores_.end(); ++it) {
        if (it->owner != owner) continue;
        stores_.erase(it);
        return true;
    }
    LineF("BoothStoreManager::CloseStore", "Cannot find the booth. (nBoothOwnerHandle : %d)", int(owner));
    return false;
}

std::optional<StorePosition> BoothStoreManager::GetStorePosition(uint16_t owner) const {
    const Store* s = Find(owner);
    if (s == nullptr) return std::nullopt;
    return s->position;
}

// The pointer leads into the store's own list, so it must not be kept once an item or store is
// removed.
const BoothStoreManager::StoreItem* BoothStoreManager::GetStoreItem(uint16_t owner, uint64_t regNo) const {
    const Store* s = Find(owner);
    if (s == nullptr) return nullptr;
    for (const StoreItem& i : s->items)
        if (i.regNo == regNo) return &i;
    return nullptr;
}

// ---- the items ----

uint32_t BoothItemManager::NextHandle() {
    ++counter_;
    // -1 never names an item.
    if (counter_ == 0xFFFFFFFEu || counter_ == 0xFFFFFFFFu) counter_ = 0;
    return counter_;
}

uint32_t BoothItemManager::AddItem(uint16_t owner, uint64_t price, const ItemRecord& item) {
    const char* where = "BoothItemManager::AddItem";
    if (owner == kNoOwner) return Line(where, "The booth owner handle value is Invalid."), kNoItemHandle;
    // An empty record is turned down without a report here; an id that the item table lacks is
    // reported.
    if (item.ir_ItemID == ItemRecord::kNoItem) return kNoItemHandle;
    const ItemDataBox::ItemEntry* entry = g_ItemDataBox[item.ir_ItemID];
    if (entry == nullptr) {
        LineF(where, "해당 아이템 정보를 찾을 수 없습니다. (Item ID : %d)", int(item.ir_ItemID));
        return kNoItemHandle;
    }
    if (entry->info == nullptr) {
        LineF(where, "해당 아이템의 ItemInfo 가 없습니다. (Item ID : %d)", int(item.ir_ItemID));
        return kNoItemHandle;
    }
    // Drawn only after every check has passed, so a refused item uses up no handle. The category
    // is fixed at this point from the item's class.
    const uint32_t handle = NextHandle();
    items_.push_back(Item{CategoryOfClass(ClassOf(*entry->info)), handle, owner, price, item});
    return handle;
}

bool BoothItemManager::RemoveItem(uint32_t handle) {
    if (handle == kNoItemHandle) return Line("BoothItemManager::RemoveItem", "The booth item handle value is invalid."), false;
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (it->handle != handle) continue;
        items_.erase(it);
        return true;
    }
    // An unknown handle is not reported here; BoothManager reports it with the owner's name
    // attached.
    return false;
}

size_t BoothItemManager::RemoveItemsOfOneStore(uint16_t owner) {
    const size_t before = items_.size();
    // remove_if moves the items to be kept to the front and erase cuts off the rest, so the loss
    // in size is the number removed.
    items_.erase(std::remove_if(items_.begin(), items_.end(), [&](const Item& i) { return i.owner == owner; }),
                 items_.end());
    return before - items_.size();
}

const BoothItemManager::Item* BoothItemManager::GetItem(uint32_t handle) const {
    if (handle == kNoItemHandle) return nullptr;
    for (const Item& i : items_)
        if (i.handle == handle) return &i;
    return nullptr;
}

// ---- the map's index ----

bool BoothManager::OpenStore(uint16_t owner, uint32_t x, uint32_t y) { return stores_.OpenStore(owner, x, y); }

bool BoothManager::AddItem(uint16_t owner, uint64_t regNo, uint64_t price, const ItemRecord& item) {
    const char* where = "BoothManager::AddItem";
    if (owner == kNoOwner) return Line(where, "Invalid Booth Owner Handle."), false;
    // The item comes first because the store entry needs its handle. If the store then refuses,
    // for instance because the owner has no booth, the item is taken out again below so that none
    // is left without an entry.
    const uint32_t handle = items_.AddItem(owner, price, item);
    if (handle == kNoItemHandle) return Line(where, "Invalid New Booth Item Handle is Created."), false;
    if (stores_.AddItem(owner, regNo, handle)) return true;
    LineF(where, "Failed to Add Item.(nBoothOwnerHandle : %d, nNewItemHandle : %d)", int(owner), int(handle));
    if (!items_.RemoveItem(handle)) {
        LineF(where, "Failed to Add Item, and Failed to rollback, too.(nBoothOwnerHandle : %d, nNewItemHandle : %d)",
              int(owner), int(handle));
        Line(where, "Warning : Memory Leak is Available.");
    }
    return false;
}

bool BoothManager::RemoveItem(uint16_t owner, uint64_t regNo) {
    const char* where = "BoothManager::RemoveItem";
    uint32_t handle = kNoItemHandle;
    // The store entry goes first, as only it knows which handle belongs to this registration
    // number.
    if (!stores_.RemoveItem(owner, regNo, &handle)) return false;
    if (handle == kNoItemHandle) return Line(where, "Invalid Del Target Booth Item Handle."), false;
    if (items_.RemoveItem(handle)) return true;
    LineF(where, "Failed to Remove Item.(nBoothOwnerHandle : %d, nDeletedItemHandle : %d)", int(owner), int(handle));
    return false;
}

// Takes sold units off an item by removing it and adding it again with the same number and price.
// The item therefore gets a new handle and moves to the end of both lists, so a handle read before
// the call is no longer valid.
bool BoothManager::UpdateItem(uint16_t owner, uint64_t regNo, uint32_t unitsSold) {
    const char* where = "BoothManager::UpdateItem";
    const BoothStoreManager::StoreItem* s = stores_.GetStoreItem(owner, regNo);
    const BoothItemManager::Item* found = s != nullptr ? items_.GetItem(s->handle) : nullptr;
    if (found == nullptr) return Line(where, "The item is not found"), false;
    // Copied because the removal below destroys what found points to.
    BoothItemManager::Item copy = *found;
    const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[copy.item.ir_ItemID];
    const uint32_t lot = kind.iac_GetLot(copy.item);
    // The lot stops at 0: from 10, selling 3 leaves 7 and selling 12 leaves 0. An item with
    // nothing left stays registered until it is removed.
    kind.iac_SetLot(copy.item, lot > unitsSold ? lot - unitsSold : 0);
    if (!RemoveItem(owner, regNo)) return Line(where, "The item has not removed during update"), false;
    if (!AddItem(owner, regNo, copy.price, copy.item)) return Line(where, "The item has not readded during update"), false;
    return true;
}

bool BoothManager::CloseStore(uint16_t owner) {
    FUNCTION_TRACE("BoothManager::CloseStore");
    // The items go before the store because the store's list is what the check below uses to see
    // that none remain.
    items_.RemoveItemsOfOneStore(owner);
    const BoothStoreManager::Store* s = stores_.Find(owner);
    if (s != nullptr && !s->items.empty()) {
        // Every store item named an item of the owner: none may be left.
        for (const BoothStoreManager::StoreItem& i : s->items)
            if (items_.GetItem(i.handle) != nullptr) {
                LineF("BoothManager::CloseStore", "Removing all items info. is failed. (nBoothOwnerHandle : %d)", int(owner));
                break;
            }
    }
    // The store is closed even when the check found a leftover item; the result tells only whether
    // the store existed.
    return stores_.CloseStore(owner);
}

namespace {
// Keyed by the map's address, so the same map object must be passed each time to reach its booths.
std::map<const FieldMapBase*, std::unique_ptr<BoothManager>>& Managers() {
    static std::map<const FieldMapBase*, std::unique_ptr<BoothManager>> managers;
    return managers;
}
} // namespace

// The manager sits behind its own pointer, so the returned reference stays good while other maps
// are added.
BoothManager& BoothManagerOf(const FieldMapBase& map) {
    std::unique_ptr<BoothManager>& m = Managers()[&map];
    if (!m) m = std::make_unique<BoothManager>();
    return *m;
}

// Destroys every manager, so no reference from BoothManagerOf may be used after this; the next
// request for a map starts with an empty one.
void ClearBoothManagers() { Managers().clear(); }

} // namespace booth
