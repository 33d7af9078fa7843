/*
 * Teaches the database peer two item mall rules, one that lists a character's waiting purchases
 * and one that turns a purchase into stored items. Both work on the CharacterItems handed to them:
 * ListAnswer reads its purchases, while Withdraw adds the items and then erases the purchase. The
 * answer functions build their replies from the request, so handle and character return to the
 * asker.
 */
#include "tools/peers/MallPlay.h"

#include "tools/peers/PlayBytes.h"

namespace peers {

using namespace play;

namespace mallplay {

constexpr uint16_t kMallDone = 4161, kMallNoEntry = 4164, kMallBadRecord = 4172;
constexpr size_t kListAsk = 14;        // 13/99's body
constexpr size_t kEntryAt = 12;        // 13/101's purchase entry
constexpr size_t kSetCountAt = 28;     // its set count
constexpr size_t kRecordsAt = 29;
constexpr size_t kRecord = 38;

// First and last are inclusive indexes into the purchases. With 5 purchases, a request for 3 to 9
// returns entries 3 and 4 and a count of 2; a first index past the end gives a count of 0. The
// entries are gathered apart because the count goes before them.
Frame ListAnswer(const Frame& f, const CharacterItems& items) {
    Frame a = Head(f, 100);
    const size_t first = Field<uint16_t>(f.body, 10), last = Field<uint16_t>(f.body, 12);
    std::string entries;
    uint16_t count = 0;
    for (size_t i = first; i <= last && i < items.purchases.size(); ++i, ++count) {
        const Purchase& p = items.purchases[i];
        Put(entries, p.key);
        Put(entries, p.goodsNo);
        Put(entries, p.value2);
        Put(entries, p.value3);
    }
    Put<uint16_t>(a.body, kMallDone);
    Put<uint8_t>(a.body, first == 0 ? 1 : 0);
    Put<uint16_t>(a.body, count);
    a.body += entries;
    return a;
}

// {handle, character, lock index, the entry, code}.
Frame WithdrawAnswer(const Frame& f, uint16_t code) {
    Frame a = LockAnswer(f, 102, 6);
    a.body.append(f.body, kEntryAt, 16);
    // Fixes the length at 24 bytes, so the code sits at offset 24.
    a.body.resize(6 + 2 + 16, '\0');
    Put<uint16_t>(a.body, code);
    return a;
}

// The code starts as kMallBadRecord, so a plain return false reports that. Items added before a
// later record fails are not taken out here, so all or nothing rests on the caller dropping the
// changed inventory on false.
bool Withdraw(const Frame& f, CharacterItems& items, uint16_t* code) {
    *code = kMallBadRecord;
    const uint32_t key = Field<uint32_t>(f.body, kEntryAt);
    auto purchase = std::find_if(items.purchases.begin(), items.purchases.end(),
                                 [&](const Purchase& p) { return p.key == key; });
    if (purchase == items.purchases.end()) return *code = kMallNoEntry, false;
    const size_t n = uint8_t(f.body[kSetCountAt]);
    if (n == 0 || kRecordsAt + n * kRecord > f.body.size()) return false;
    for (size_t i = 0; i < n; ++i) {
        const size_t at = kRecordsAt + i * kRecord;
        const size_t from = Field<uint16_t>(f.body, at + 36);
        // Attributes follow the record table, and each run ends where the next record's begins,
        // the last at the end of the body. With two records the table ends at 29 + 2 * 38 = 105,
        // the lowest offset allowed.
        const size_t to = i + 1 < n ? Field<uint16_t>(f.body, at + kRecord + 36) : f.body.size();
        if (from < kRecordsAt + n * kRecord || to < from || to > f.body.size()) return false;
        const uint16_t cell = Field<uint16_t>(f.body, at + 24);
        StoredItem s;
        // The box is in the upper 6 bits and the slot in the lower 10: cell 9221 is box 9, slot 5.
        s.box = uint8_t(cell >> 10);
        s.slot = cell & 0x3FF;
        s.regNo = Field<uint64_t>(f.body, at + 26);
        s.itemID = Field<uint16_t>(f.body, at + 34);
        s.attributes.assign(f.body.begin() + long(from), f.body.begin() + long(to));
        std::string error;
        if (s.box != 9 || At(items, cell) != nullptr || ByRegNo(items, s.regNo) != nullptr || !items.Add(s, &error))
            return false;
    }
    // Comes after the last item is placed. The iterator was taken before the loop, so nothing in
    // between may alter the purchases.
    items.purchases.erase(purchase);
    return true;
}

} // namespace mallplay

void TeachMallRequests(ItemDBPlay& play) {
    ItemDBPlay::Rule list;
    list.changes = false;
    list.character = [](const Frame& f, uint32_t* charNo) { return CharAt2(f, charNo, mallplay::kListAsk); };
    list.apply = [](const Frame&, CharacterItems&, uint16_t*) { return true; };
    list.success = [](const Frame& f, const CharacterItems& after) { return mallplay::ListAnswer(f, after); };
    // A refusal keeps the list's layout, with a zero flag and a count of 0 after the code.
    list.failure = [](const Frame& f, uint16_t code) {
        Frame a = Head(f, 100);
        Put<uint16_t>(a.body, code);
        Put<uint8_t>(a.body, 0);
        Put<uint16_t>(a.body, 0);
        return a;
    };
    play.Teach(Word(13, 99), list);

    ItemDBPlay::Rule withdraw;
    withdraw.character = [](const Frame& f, uint32_t* charNo) {
        return CharAt2(f, charNo, mallplay::kRecordsAt);
    };
    withdraw.apply = mallplay::Withdraw;
    withdraw.success = [](const Frame& f, const CharacterItems&) {
        return mallplay::WithdrawAnswer(f, mallplay::kMallDone);
    };
    withdraw.failure = mallplay::WithdrawAnswer;
    play.Teach(Word(13, 101), withdraw);
}

} // namespace peers
