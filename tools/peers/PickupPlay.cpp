#include "tools/peers/PickupPlay.h"

#include "tools/peers/PlayBytes.h"

namespace peers {

namespace {

using namespace play;

// Codes of the peer's refusals.
constexpr uint16_t kPickupNoSuchItem = 710, kPickupCellTaken = 711, kPickupBadLot = 712, kTooMuchMoney = 713;
constexpr size_t kRecordSize = 111;

std::vector<uint8_t> PickupTail(const std::string& body, size_t from) {
    if (from >= body.size()) return {};
    return std::vector<uint8_t>(body.begin() + long(from), body.end());
}

Frame WithCode(const Frame& f, uint32_t command, uint16_t code) {
    Frame a = Head(f, command);
    Put<uint16_t>(a.body, code);
    return a;
}

ItemDBPlay::Rule Rule(size_t need, uint32_t success, uint32_t failure) {
    ItemDBPlay::Rule r;
    r.character = [need](const Frame& f, uint32_t* charNo) { return CharAt2(f, charNo, need); };
    r.success = [success](const Frame& f, const CharacterItems&) { return Head(f, success); };
    r.failure = [failure](const Frame& f, uint16_t code) { return WithCode(f, failure, code); };
    return r;
}

} // namespace

void TeachPickupRequests(ItemDBPlay& play) {
    // 13/22 {handle, charNo, id 6, regNo 8, cell 16, record 18 (111)}: the
    // item leaves; the answer carries the record.
    ItemDBPlay::Rule dropAll = Rule(18 + kRecordSize, 23, 24);
    dropAll.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        const StoredItem* s = ByRegNo(items, Field<uint64_t>(f.body, 8));
        if (s == nullptr || s->itemID != Field<uint16_t>(f.body, 6)) return *code = kPickupNoSuchItem, false;
        Remove(items, s->regNo);
        return true;
    };
    dropAll.success = [](const Frame& f, const CharacterItems&) {
        Frame a = Head(f, 23);
        a.body.append(f.body, 18, kRecordSize);
        return a;
    };
    play.Teach(Word(13, 22), dropAll);

    // 13/25 {handle, charNo, id 6, stack regNo 8, 36 at 16, cell 18, part
    // regNo 20, count 28, lot 32, remaining stack's form from 36}.
    ItemDBPlay::Rule dropLot = Rule(36, 26, 27);
    dropLot.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        StoredItem* s = ByRegNo(items, Field<uint64_t>(f.body, 8));
        if (s == nullptr || s->itemID != Field<uint16_t>(f.body, 6)) return *code = kPickupNoSuchItem, false;
        const uint32_t count = Field<uint32_t>(f.body, 28), lot = Field<uint32_t>(f.body, 32);
        if (count == 0 || count >= lot) return *code = kPickupBadLot, false;
        s->attributes = PickupTail(f.body, 36);
        return true;
    };
    play.Teach(Word(13, 25), dropLot);

    // 13/28 {handle, charNo, charNo 6, map 10, x 22, y 26, cell 30, regNo
    // 32, id 40, 44 at 42, form from 44}: a new item in a free cell.
    ItemDBPlay::Rule pickAll = Rule(44, 29, 30);
    pickAll.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        const uint16_t cell = Field<uint16_t>(f.body, 30);
        if (At(items, cell) != nullptr || ByRegNo(items, Field<uint64_t>(f.body, 32)) != nullptr)
            return *code = kPickupCellTaken, false;
        StoredItem s{uint8_t(cell >> 10), uint16_t(cell & 0x3FF), Field<uint64_t>(f.body, 32),
                     Field<uint16_t>(f.body, 40), PickupTail(f.body, 44)};
        return items.Add(s, nullptr) || (*code = kPickupCellTaken, false);
    };
    play.Teach(Word(13, 28), pickAll);

    // 13/31 {handle, charNo, id 6, ground regNo 8, lot before 16, stack
    // regNo 20, 32 at 28, cell 30, merged form from 32}.
    ItemDBPlay::Rule pickMerge = Rule(32, 32, 33);
    pickMerge.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        StoredItem* s = ByRegNo(items, Field<uint64_t>(f.body, 20));
        const uint16_t cell = Field<uint16_t>(f.body, 30);
        if (s == nullptr || s->itemID != Field<uint16_t>(f.body, 6) || s->box != uint8_t(cell >> 10) ||
            s->slot != (cell & 0x3FF))
            return *code = kPickupNoSuchItem, false;
        s->attributes = PickupTail(f.body, 32);
        return true;
    };
    play.Teach(Word(13, 31), pickMerge);

    // 13/56 {handle, charNo, charNo 6, no regNo 10, amount 18}.
    ItemDBPlay::Rule money = Rule(22, 57, 58);
    money.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        const uint64_t amount = Field<uint32_t>(f.body, 18);
        if (items.money > ~uint64_t(0) - amount) return *code = kTooMuchMoney, false;
        items.money += amount;
        return true;
    };
    play.Teach(Word(13, 56), money);

    // 16/28 {flag, charNo}: the automatic pick-up option; no answer, and the
    // item store keeps no options.
    ItemDBPlay::Rule autoPick;
    autoPick.character = [](const Frame& f, uint32_t* charNo) {
        if (f.body.size() < 6 || Field<uint16_t>(f.body, 0) > 1) return false;
        *charNo = Field<uint32_t>(f.body, 2);
        return true;
    };
    autoPick.apply = [](const Frame&, CharacterItems&, uint16_t*) { return true; };
    autoPick.changes = false;
    play.Teach(Word(16, 28), autoPick);
}

} // namespace peers
