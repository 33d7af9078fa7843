/*
 * Teaches the database peer two item use requests: one overwrites a stored item's attribute form,
 * the other removes the item. Both find the item by its registration number, require the id to
 * match, and answer through UseAnswer. The requests keep the lock index at different offsets, so
 * each passes its own.
 */
#include "tools/peers/ItemUsePlay.h"

#include "tools/peers/PlayBytes.h"

namespace peers {

using namespace play;

namespace {
constexpr uint16_t kItemUseDone = 1792, kNoSuchUseItem = 1794;
constexpr size_t kUseLotHead = 20;  // handle, charNo, number, id, 20, lock
constexpr size_t kUseAllBody = 18;  // handle, charNo, number, lock, id

Frame UseAnswer(const Frame& f, size_t lockAt, uint16_t result) {
    Frame a = LockAnswer(f, 64, lockAt);
    Put<uint16_t>(a.body, result);
    return a;
}
} // namespace

void TeachItemUseRequests(ItemDBPlay& play) {
    ItemDBPlay::Rule lot;
    lot.character = [](const Frame& f, uint32_t* charNo) { return CharAt2(f, charNo, kUseLotHead + 1); };
    // The attribute form runs from byte 20 to the end of the body, so a 24-byte body fits only an
    // item with 4 attribute bytes. The subtraction is unsigned and holds only for bodies of at
    // least 20 bytes.
    lot.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        StoredItem* s = ByRegNo(items, Field<uint64_t>(f.body, 6));
        // The lowered form must be the stored item's own size.
        if (s == nullptr || s->itemID != Field<uint16_t>(f.body, 14) ||
            f.body.size() - kUseLotHead != s->attributes.size())
            return *code = kNoSuchUseItem, false;
        // The whole form is replaced, not just the lot; the equal size keeps the kind's layout
        // intact.
        s->attributes.assign(f.body.begin() + long(kUseLotHead), f.body.end());
        return true;
    };
    lot.success = [](const Frame& f, const CharacterItems&) { return UseAnswer(f, 18, kItemUseDone); };
    lot.failure = [](const Frame& f, uint16_t code) { return UseAnswer(f, 18, code); };
    play.Teach(Word(13, 62), lot);

    ItemDBPlay::Rule all;
    all.character = [](const Frame& f, uint32_t* charNo) { return CharAt2(f, charNo, kUseAllBody); };
    // Here the lock index comes before the id, so the id is read at 16 and not at 14.
    all.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        const uint64_t regNo = Field<uint64_t>(f.body, 6);
        StoredItem* s = ByRegNo(items, regNo);
        if (s == nullptr || s->itemID != Field<uint16_t>(f.body, 16)) return *code = kNoSuchUseItem, false;
        Remove(items, regNo);
        return true;
    };
    all.success = [](const Frame& f, const CharacterItems&) { return UseAnswer(f, 14, kItemUseDone); };
    all.failure = [](const Frame& f, uint16_t code) { return UseAnswer(f, 14, code); };
    play.Teach(Word(13, 63), all);
}

} // namespace peers
