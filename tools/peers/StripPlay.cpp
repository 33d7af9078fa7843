/*
 * The one rule taught here ties four steps together: find the character, run Strip on its items,
 * then answer 128 or 129, both built from the request's own head and lock index.
 */
#include "tools/peers/StripPlay.h"

#include "tools/peers/PlayBytes.h"

namespace peers {

namespace {

using namespace play;

constexpr uint16_t kStripNoSuchItem = 610, kStripOccupied = 611;
constexpr uint8_t kStripEquipment = 8, kStripInventory = 9;
// 13/127 body: handle 0, charNo 2, regNo 6, inventory word 14, lock 16,
// equipment word 18.
constexpr size_t kSize = 20, kLock = 16;

bool Strip(const Frame& f, CharacterItems& items, uint16_t* code) {
    const uint16_t to = Field<uint16_t>(f.body, 14), from = Field<uint16_t>(f.body, 18);
    // A cell word keeps the box above bit 10 and the slot in the low ten bits: 9221 is box 9, slot
    // 5.
    if (from >> 10 != kStripEquipment || to >> 10 != kStripInventory) return *code = kStripNoSuchItem, false;
    StoredItem* item = ByRegNo(items, Field<uint64_t>(f.body, 6));
    if (item == nullptr || At(items, from) != item) return *code = kStripNoSuchItem, false;
    // The last check before the first write, so a refusal leaves the item where it was.
    if (At(items, to) != nullptr) return *code = kStripOccupied, false;
    item->box = kStripInventory;
    item->slot = uint16_t(to & 0x3FF);
    return true;
}

} // namespace

void TeachStripRequests(ItemDBPlay& play) {
    ItemDBPlay::Rule strip;
    strip.character = [](const Frame& f, uint32_t* charNo) { return CharAt2(f, charNo, kSize); };
    strip.apply = Strip;
    strip.success = [](const Frame& f, const CharacterItems&) { return LockAnswer(f, 128, kLock); };
    strip.failure = [](const Frame& f, uint16_t) { return LockAnswer(f, 129, kLock); };
    play.Teach(Word(13, 127), strip);
}

} // namespace peers
