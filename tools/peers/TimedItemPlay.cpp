/*
 * Teaches one request whose answer has the same shape for success and refusal, differing only in
 * the code. Extend finds both items by registration number, overwrites the target's form, then
 * sets or removes the extension item.
 */
#include "tools/peers/TimedItemPlay.h"

#include "tools/peers/PlayBytes.h"
#include "tools/peers/PlayRules.h"

namespace peers {

using namespace play;

namespace timedplay {

constexpr uint16_t kTermExtended = 13848, kTermRefused = 13850;
constexpr size_t kTermBody = 141;
constexpr size_t kExtRegAt = 8, kExtIDAt = 16, kExtLotAt = 18, kTargetRegAt = 22, kTargetIDAt = 30,
                 kTargetFormAt = 32;

Frame TermAnswer(const Frame& f, uint16_t code) {
    Frame a;
    a.command = Word(13, 184);
    a.body.append(f.body, 0, 8);  // lock index, character, handle
    // A request shorter than eight bytes is padded with zeros, so the code sits at offset 8 in
    // every answer.
    a.body.resize(8, '\0');
    Put<uint16_t>(a.body, code);
    return a;
}

bool Extend(const Frame& f, CharacterItems& items, uint16_t* code) {
    *code = kTermRefused;
    if (f.body.size() < kTermBody) return false;
    StoredItem* ext = ByRegNo(items, Field<uint64_t>(f.body, kExtRegAt));
    StoredItem* target = ByRegNo(items, Field<uint64_t>(f.body, kTargetRegAt));
    // Both numbers must belong to this character, name two different items and match the item IDs
    // in the request.
    if (ext == nullptr || target == nullptr || ext == target || ext->itemID != Field<uint16_t>(f.body, kExtIDAt) ||
        target->itemID != Field<uint16_t>(f.body, kTargetIDAt))
        return false;
    // The target keeps its own form's size: the request carries 100 bytes.
    const size_t size = target->attributes.size();
    // With at most 100 bytes from offset 32 the copy ends by 132, inside the 141 bytes checked
    // above.
    if (size > 100) return false;
    target->attributes.assign(f.body.begin() + long(kTargetFormAt), f.body.begin() + long(kTargetFormAt + size));
    const uint32_t lot = Field<uint32_t>(f.body, kExtLotAt);
    // The request carries the stack that remains, not the amount used: 4 stores 4, and 0 removes
    // the item.
    if (lot == 0) {
        Remove(items, ext->regNo);
        return true;
    }
    return SetStoredLot(*ext, lot);
}

} // namespace timedplay

void TeachTimedItemRequests(ItemDBPlay& play) {
    ItemDBPlay::Rule extend;
    extend.character = [](const Frame& f, uint32_t* charNo) { return CharAt2(f, charNo, timedplay::kTermBody); };
    extend.apply = timedplay::Extend;
    extend.success = [](const Frame& f, const CharacterItems&) {
        return timedplay::TermAnswer(f, timedplay::kTermExtended);
    };
    extend.failure = timedplay::TermAnswer;
    play.Teach(Word(13, 183), extend);
}

} // namespace peers
