/*
 * Teaches the database peer one reward request. Apply walks the request's item list, giving each
 * item a free slot in the character's copied items, then adds fame and money; any false return
 * drops the copy with all that was added. Answer echoes handle, character and lock index for both
 * outcomes.
 */
#include "tools/peers/KQRewardPlay.h"

#include <limits>

#include "tools/peers/PlayBytes.h"

namespace peers {

using namespace play;

namespace kqrewardplay {

constexpr uint8_t kRewardBox = 2, kChestContentsBox = 10;
// 22/21's body: fame 0, money 4, handle 12, character 14, lock index 22,
// the item list from 34.
constexpr size_t kFameAt = 0, kMoneyAt = 4, kHandleAt = 12, kCharAt = 14, kLockAt = 22, kListAt = 34;

// Lowest free slot of the box, or 0xFFFF when all 1024 are taken. Each item is added before the
// next search, so the contents get different slots.
uint16_t FreeSlot(const CharacterItems& items, uint8_t box) {
    for (uint16_t s = 0; s < 1024; ++s) {
        bool used = false;
        for (const StoredItem& i : items.items) used = used || (i.box == box && i.slot == s);
        if (!used) return s;
    }
    return 0xFFFF;
}

Frame Answer(const Frame& f, uint32_t command) {
    Frame a;
    a.command = Word(22, command);
    Put<uint16_t>(a.body, Field<uint16_t>(f.body, kHandleAt));
    Put<uint32_t>(a.body, Field<uint32_t>(f.body, kCharAt));
    Put<uint16_t>(a.body, Field<uint16_t>(f.body, kLockAt));
    return a;
}

bool Apply(const Frame& f, CharacterItems& items, uint16_t* code) {
    *code = 1;
    const size_t count = uint8_t(f.body[kListAt]);
    size_t at = kListAt + 1;
    for (size_t i = 0; i < count; ++i) {
        if (at >= f.body.size()) return false;
        const size_t length = uint8_t(f.body[at]);
        // The length does not count its own byte and must cover location, number and id: 2 + 8 + 2
        // = 12. A length of 16 leaves 4 attribute bytes and puts the next record 17 bytes on. The
        // location sent is ignored.
        if (length < 12 || at + 1 + length > f.body.size()) return false;
        StoredItem s;
        s.box = i == 0 ? kRewardBox : kChestContentsBox;
        s.slot = FreeSlot(items, s.box);
        s.regNo = Field<uint64_t>(f.body, at + 3);
        s.itemID = Field<uint16_t>(f.body, at + 11);
        s.attributes.assign(f.body.begin() + long(at + 13), f.body.begin() + long(at + 1 + length));
        std::string error;
        // Since earlier items are already in the copy, a number repeated within the list is
        // refused as well as one the character holds.
        if (s.slot == 0xFFFF || ByRegNo(items, s.regNo) != nullptr || !items.Add(s, &error)) return false;
        at += 1 + length;
    }
    const uint64_t fame = uint64_t(items.fame) + Field<uint32_t>(f.body, kFameAt);
    // Summed in 64 bits so it stops at the top instead of wrapping: 4294967290 plus 10 gives
    // 4294967295.
    items.fame = fame > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max() : uint32_t(fame);
    items.money += Field<uint32_t>(f.body, kMoneyAt);
    // An empty list is refused, and the fame and money just added go with the copy.
    return count > 0;
}

} // namespace kqrewardplay

void TeachKQRewardRequests(ItemDBPlay& play) {
    using namespace kqrewardplay;
    ItemDBPlay::Rule r;
    r.character = [](const Frame& f, uint32_t* charNo) {
        // Thirty-five bytes cover the fixed fields and the list's count byte, so Apply and Answer
        // can read those without checking.
        if (f.body.size() < kListAt + 1) return false;
        *charNo = Field<uint32_t>(f.body, kCharAt);
        return true;
    };
    r.apply = &Apply;
    r.success = [](const Frame& f, const CharacterItems&) { return Answer(f, 22); };
    r.failure = [](const Frame& f, uint16_t) { return Answer(f, 23); };
    play.Teach(Word(22, 21), r);
}

} // namespace peers
