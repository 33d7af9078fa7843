#include "tools/peers/StripPlay.h"

#include "tools/peers/PlayBytes.h"

namespace peers {

namespace {

using namespace play;

constexpr uint16_t kNoSuchItem = 610, kOccupied = 611;
constexpr uint8_t kEquipment = 8, kInventory = 9;
// 13/127 body: handle 0, charNo 2, regNo 6, inventory word 14, lock 16,
// equipment word 18.
constexpr size_t kSize = 20, kLock = 16;

bool Strip(const Frame& f, CharacterItems& items, uint16_t* code) {
    const uint16_t to = Field<uint16_t>(f.body, 14), from = Field<uint16_t>(f.body, 18);
    if (from >> 10 != kEquipment || to >> 10 != kInventory) return *code = kNoSuchItem, false;
    StoredItem* item = ByRegNo(items, Field<uint64_t>(f.body, 6));
    if (item == nullptr || At(items, from) != item) return *code = kNoSuchItem, false;
    if (At(items, to) != nullptr) return *code = kOccupied, false;
    item->box = kInventory;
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
