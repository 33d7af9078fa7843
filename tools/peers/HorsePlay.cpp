/*
 * Teaches the item database play a rule that overwrites a stored item's attribute bytes with those
 * a request carries, and builds the 13/74 reply for success and refusal from one answer lambda.
 */
#include "tools/peers/HorsePlay.h"

#include "tools/peers/PlayBytes.h"

namespace peers {

using namespace play;

namespace {
constexpr uint16_t kChanged = 2305, kHorseNoSuchItem = 2306;
constexpr size_t kHead = 18;  // handle, charNo, lock, number, id
} // namespace

void TeachItemChangeRequests(ItemDBPlay& play) {
    ItemDBPlay::Rule change;
    change.character = [](const Frame& f, uint32_t* charNo) { return CharAt2(f, charNo, kHead); };
    change.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        StoredItem* s = ByRegNo(items, Field<uint64_t>(f.body, 8));
        // The form must be the stored item's own size: nothing else is read.
        if (s == nullptr || s->itemID != Field<uint16_t>(f.body, 16) || f.body.size() - kHead != s->attributes.size())
            return *code = kHorseNoSuchItem, false;
        // The size check above makes this an exact overwrite: a body of 30 bytes carries 30 - 18 =
        // 12 attribute bytes and fits only an item already holding 12.
        s->attributes.assign(f.body.begin() + long(kHead), f.body.end());
        return true;
    };
    auto answer = [](const Frame& f, uint16_t result) {
        Frame a = LockAnswer(f, 74, 6);
        Put<uint16_t>(a.body, result);
        return a;
    };
    change.success = [answer](const Frame& f, const CharacterItems&) { return answer(f, kChanged); };
    change.failure = answer;
    play.Teach(Word(13, 73), change);
}

} // namespace peers
