/*
 * Teaches the play one rule for 13/73: find the item by its number, check the new form's size,
 * replace the stored attributes and answer 13/74 with a result code.
 */
#include "tools/peers/WingPlay.h"

#include "tools/peers/PlayBytes.h"

namespace peers {

namespace wingplay {

constexpr uint16_t kWingChanged = 2305, kWingNoSuchItem = 2306;
// 2 + 4 + 2 + 8 + 2 bytes, which puts the number at offset 8, the id at 16 and the form at 18.
constexpr size_t kWingChangeHead = 18;  // handle, charNo, lock, number, id
constexpr uint16_t kSilverWings = 2, kGoddessWing = 20;
constexpr size_t kWingSlotBytes = 10, kWingMaxSlots = 10;

// A wing's form must match its own count, whatever size was stored: count 3 needs 1 + 30 = 31
// bytes. The size test comes first because an empty form has no count to read.
bool WingFormFits(uint16_t itemID, const std::vector<uint8_t>& stored, size_t size, const uint8_t* form) {
    if (itemID != kSilverWings && itemID != kGoddessWing) return size == stored.size();
    return size >= 1 && form[0] <= kWingMaxSlots && size == 1 + kWingSlotBytes * form[0];
}

} // namespace wingplay

void TeachWingChanges(ItemDBPlay& play) {
    using namespace play;
    ItemDBPlay::Rule change;
    change.character = [](const Frame& f, uint32_t* charNo) { return CharAt2(f, charNo, wingplay::kWingChangeHead); };
    change.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        if (f.body.size() < wingplay::kWingChangeHead) return *code = wingplay::kWingNoSuchItem, false;
        StoredItem* s = ByRegNo(items, Field<uint64_t>(f.body, 8));
        const uint16_t id = Field<uint16_t>(f.body, 16);
        const size_t size = f.body.size() - wingplay::kWingChangeHead;
        const uint8_t* form = reinterpret_cast<const uint8_t*>(f.body.data()) + wingplay::kWingChangeHead;
        // The null test must stay first, since the later tests read the item.
        if (s == nullptr || s->itemID != id || !wingplay::WingFormFits(id, s->attributes, size, form))
            return *code = wingplay::kWingNoSuchItem, false;
        s->attributes.assign(f.body.begin() + long(wingplay::kWingChangeHead), f.body.end());
        return true;
    };
    // Serves both outcomes; only the code differs.
    auto answer = [](const Frame& f, uint16_t result) {
        Frame a = LockAnswer(f, 74, 6);
        Put<uint16_t>(a.body, result);
        return a;
    };
    change.success = [answer](const Frame& f, const CharacterItems&) { return answer(f, wingplay::kWingChanged); };
    change.failure = answer;
    play.Teach(Word(13, 73), change);
}

} // namespace peers
