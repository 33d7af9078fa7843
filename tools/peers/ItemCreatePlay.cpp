#include "tools/peers/ItemCreatePlay.h"

#include "tools/peers/PlayBytes.h"

namespace peers {

namespace {

using namespace play;

// Codes of the peer's refusals.
constexpr uint16_t kCreateCellTaken = 700, kCreateNoSuchItem = 701;
constexpr uint16_t kInfoDone = 11008, kRebuildDone = 11072;

std::vector<uint8_t> Tail(const std::string& body, size_t from) {
    if (from >= body.size()) return {};
    return std::vector<uint8_t>(body.begin() + long(from), body.end());
}

// The requests that name the character first.
bool CharAt0(const Frame& f, uint32_t* charNo, size_t need) {
    if (f.body.size() < need) return false;
    *charNo = Field<uint32_t>(f.body, 0);
    return true;
}

} // namespace

Frame ItemInfoAnswer(uint32_t charNo, uint16_t handle, uint16_t result, uint16_t answerCommand) {
    Frame a;
    a.command = Word(13, 169);
    Put<uint32_t>(a.body, charNo);
    Put<uint16_t>(a.body, handle);
    Put<uint16_t>(a.body, result);
    Put<uint16_t>(a.body, answerCommand);
    return a;
}

Frame ItemRebuildAnswer(uint32_t charNo, uint16_t handle, uint16_t lockIndex, uint16_t result) {
    Frame a;
    a.command = Word(13, 171);
    Put<uint32_t>(a.body, charNo);
    Put<uint16_t>(a.body, handle);
    Put<uint16_t>(a.body, lockIndex);
    Put<uint16_t>(a.body, result);
    return a;
}

void TeachItemCreateRequests(ItemDBPlay& play) {
    // 13/1 {handle, charNo, lock 6, charNo, map, x, y, cell 32, regNo 34,
    // id 42, 46 at 44, attribute form from 46}: a new item into a free cell.
    ItemDBPlay::Rule create;
    create.character = [](const Frame& f, uint32_t* charNo) { return CharAt2(f, charNo, 46); };
    create.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        const uint16_t cell = Field<uint16_t>(f.body, 32);
        if (At(items, cell) != nullptr || ByRegNo(items, Field<uint64_t>(f.body, 34)) != nullptr)
            return *code = kCreateCellTaken, false;
        StoredItem s{uint8_t(cell >> 10), uint16_t(cell & 0x3FF), Field<uint64_t>(f.body, 34),
                     Field<uint16_t>(f.body, 42), Tail(f.body, 46)};
        return items.Add(s, nullptr) || (*code = kCreateCellTaken, false);
    };
    create.success = [](const Frame& f, const CharacterItems&) { return LockAnswer(f, 2, 6); };
    create.failure = [](const Frame& f, uint16_t) { return LockAnswer(f, 3, 6); };
    play.Teach(Word(13, 1), create);

    // 13/106 {handle, charNo, lock 6, regNo 8, charNo 16, id 20, lot 22,
    // n 24, n entries of 10}: the item is gone with what it held.
    ItemDBPlay::Rule breakItem;
    breakItem.character = [](const Frame& f, uint32_t* charNo) { return CharAt2(f, charNo, 25); };
    breakItem.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        const size_t n = uint8_t(f.body[24]);
        if (f.body.size() < 25 + 10 * n) return *code = kCreateNoSuchItem, false;
        const StoredItem* s = ByRegNo(items, Field<uint64_t>(f.body, 8));
        if (s == nullptr || s->itemID != Field<uint16_t>(f.body, 20)) return *code = kCreateNoSuchItem, false;
        Remove(items, s->regNo);
        for (size_t k = 0; k < n; ++k) Remove(items, Field<uint64_t>(f.body, 25 + 10 * k));
        return true;
    };
    breakItem.success = [](const Frame& f, const CharacterItems&) { return LockAnswer(f, 107, 6); };
    breakItem.failure = [](const Frame& f, uint16_t code) {
        Frame a = LockAnswer(f, 108, 6);
        Put<uint16_t>(a.body, code);
        return a;
    };
    play.Teach(Word(13, 106), breakItem);

    // 13/168 {charNo, handle 4, regNo 6, answer command 14}: the card is known.
    ItemDBPlay::Rule info;
    info.character = [](const Frame& f, uint32_t* charNo) { return CharAt0(f, charNo, 16); };
    info.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        return ByRegNo(items, Field<uint64_t>(f.body, 6)) != nullptr || (*code = kCreateNoSuchItem, false);
    };
    info.changes = false;
    auto infoAnswer = [](const Frame& f, uint16_t result) {
        return ItemInfoAnswer(Field<uint32_t>(f.body, 0), Field<uint16_t>(f.body, 4), result,
                              Field<uint16_t>(f.body, 14));
    };
    // The known card follows: {regNo, item id, card value, card id, star}
    // from the closed card's form {value, card id, star, group}.
    info.success = [infoAnswer](const Frame& f, const CharacterItems& items) {
        Frame a = infoAnswer(f, kInfoDone);
        CharacterItems copy = items;
        const StoredItem* s = ByRegNo(copy, Field<uint64_t>(f.body, 6));
        std::string form(7, '\0');
        if (s != nullptr) std::memcpy(form.data(), s->attributes.data(), std::min<size_t>(7, s->attributes.size()));
        Put<uint64_t>(a.body, s != nullptr ? s->regNo : 0);
        Put<uint16_t>(a.body, s != nullptr ? s->itemID : 0xFFFF);
        a.body += form;
        return a;
    };
    info.failure = infoAnswer;
    play.Teach(Word(13, 168), info);

    // 13/170 {charNo, handle 4, lock 6, old regNo 8, charNo 16, map 20, x, y,
    // cell 40, new regNo 42, new id 50, 54 at 52, attribute form from 54}:
    // the old item replaced by the new one in its cell.
    ItemDBPlay::Rule rebuild;
    rebuild.character = [](const Frame& f, uint32_t* charNo) { return CharAt0(f, charNo, 54); };
    rebuild.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        StoredItem* s = At(items, Field<uint16_t>(f.body, 40));
        if (s == nullptr || s->regNo != Field<uint64_t>(f.body, 8)) return *code = kCreateNoSuchItem, false;
        s->regNo = Field<uint64_t>(f.body, 42);
        s->itemID = Field<uint16_t>(f.body, 50);
        s->attributes = Tail(f.body, 54);
        return true;
    };
    auto rebuildAnswer = [](const Frame& f, uint16_t result) {
        return ItemRebuildAnswer(Field<uint32_t>(f.body, 0), Field<uint16_t>(f.body, 4), Field<uint16_t>(f.body, 6),
                                 result);
    };
    rebuild.success = [rebuildAnswer](const Frame& f, const CharacterItems&) { return rebuildAnswer(f, kRebuildDone); };
    rebuild.failure = rebuildAnswer;
    play.Teach(Word(13, 170), rebuild);
}

} // namespace peers
