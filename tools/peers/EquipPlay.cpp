/*
 * Moves a character's items between the equipment and inventory boxes. TeachEquipRequests
 * registers one rule per request; Equip and Unequip check the request's cell words against the
 * stored items and then rewrite only box and slot, so no item is created or removed. Equip moves
 * items one after another and can refuse once some have moved, so it depends on the rules being
 * all or nothing.
 */
#include "tools/peers/EquipPlay.h"

#include "tools/peers/PlayBytes.h"

namespace peers {

namespace {

using namespace play;

// Codes of the peer's refusals.
constexpr uint16_t kEquipNoSuchItem = 610, kOccupied = 611, kShort = 612;
constexpr uint64_t kNoRegNo = ~uint64_t(0);
// Box numbers as they stand in the top 6 bits of a cell word: 8 << 10 | 3 = 8195 is equipment slot
// 3.
constexpr uint8_t kEquipment = 8, kInventory = 9;

// 13/16 body (after the command word): handle 0, charNo 2, regNo 6, equip
// word 14, item id 16, bind 18, replaced regNo 22, inventory word 30, lock
// 32, n 34, then n x {regNo, inventory slot}.
constexpr size_t kEquipHead = 35, kTakenOff = 9, kEquipLock = 32;
// 13/19 body: handle 0, charNo 2, regNo 6, inventory word 14, lock 16,
// equip word 18.
constexpr size_t kUnequipSize = 20, kUnequipLock = 16;

// Checks nothing, so the caller must know that the target cell is free or about to be.
void Place(StoredItem& item, uint8_t box, uint16_t slot) {
    item.box = box;
    item.slot = slot;
}

bool Equip(const Frame& f, CharacterItems& items, uint16_t* code) {
    const size_t n = uint8_t(f.body.size() > 34 ? f.body[34] : 0);
    // A body too short to hold n counts as n = 0 and then fails here; n = 2 needs 35 + 18 = 53
    // bytes.
    if (f.body.size() < kEquipHead + kTakenOff * n) return *code = kShort, false;
    const uint16_t equipWord = Field<uint16_t>(f.body, 14), inventoryWord = Field<uint16_t>(f.body, 30);
    if (equipWord >> 10 != kEquipment || inventoryWord >> 10 != kInventory) return *code = kEquipNoSuchItem, false;
    StoredItem* item = ByRegNo(items, Field<uint64_t>(f.body, 6));
    if (item == nullptr || At(items, inventoryWord) != item) return *code = kEquipNoSuchItem, false;
    // Each item taken off leaves its equipment slot for an empty inventory slot.
    for (size_t i = 0; i < n; ++i) {
        const size_t at = kEquipHead + kTakenOff * i;
        StoredItem* off = ByRegNo(items, Field<uint64_t>(f.body, at));
        const uint16_t to = uint16_t(kInventory << 10 | uint8_t(f.body[at + 8]));
        if (off == nullptr || off->box != kEquipment) return *code = kEquipNoSuchItem, false;
        // Earlier moves count: two items sent to one slot collide here, and so does a slot equal
        // to the cell of the item being put on, which hasn't moved yet.
        if (At(items, to) != nullptr) return *code = kOccupied, false;
        Place(*off, kInventory, uint16_t(to & 0x3FF));
    }
    const uint64_t replaced = Field<uint64_t>(f.body, 22);
    // Looked up after the loop, so an item listed there has already left this slot. All ones in
    // replaced requires the slot to be empty; another number must match the item still in it.
    StoredItem* former = At(items, equipWord);
    if (replaced == kNoRegNo ? former != nullptr : (former == nullptr || former->regNo != replaced))
        return *code = kEquipNoSuchItem, false;
    // Both items share the inventory cell until the next line, so item is moved through its
    // pointer and not looked up by cell again.
    if (former != nullptr) Place(*former, kInventory, uint16_t(inventoryWord & 0x3FF));
    Place(*item, kEquipment, uint16_t(equipWord & 0x3FF));
    return true;
}

bool Unequip(const Frame& f, CharacterItems& items, uint16_t* code) {
    const uint16_t inventoryWord = Field<uint16_t>(f.body, 14), equipWord = Field<uint16_t>(f.body, 18);
    if (equipWord >> 10 != kEquipment || inventoryWord >> 10 != kInventory) return *code = kEquipNoSuchItem, false;
    StoredItem* item = ByRegNo(items, Field<uint64_t>(f.body, 6));
    if (item == nullptr || At(items, equipWord) != item) return *code = kEquipNoSuchItem, false;
    if (At(items, inventoryWord) != nullptr) return *code = kOccupied, false;
    Place(*item, kInventory, uint16_t(inventoryWord & 0x3FF));
    return true;
}

} // namespace

void TeachEquipRequests(ItemDBPlay& play) {
    ItemDBPlay::Rule equip;
    equip.character = [](const Frame& f, uint32_t* charNo) { return CharAt2(f, charNo, kEquipHead); };
    equip.apply = Equip;
    equip.success = [](const Frame& f, const CharacterItems&) { return LockAnswer(f, 17, kEquipLock); };
    equip.failure = [](const Frame& f, uint16_t code) { return Failure(f, 18, kEquipLock, code); };
    play.Teach(Word(13, 16), equip);

    ItemDBPlay::Rule unequip;
    unequip.character = [](const Frame& f, uint32_t* charNo) { return CharAt2(f, charNo, kUnequipSize); };
    unequip.apply = Unequip;
    unequip.success = [](const Frame& f, const CharacterItems&) { return LockAnswer(f, 20, kUnequipLock); };
    // Unlike 13/18, this answer doesn't pass the refusal code on.
    unequip.failure = [](const Frame& f, uint16_t) { return LockAnswer(f, 21, kUnequipLock); };
    play.Teach(Word(13, 19), unequip);
}

} // namespace peers
