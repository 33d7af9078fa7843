#include "tools/peers/ResetPlay.h"

#include "tools/peers/PlayBytes.h"

namespace peers {

namespace resetplay {

constexpr uint16_t kResetNoSuchItem = 1794;
constexpr size_t kResetHead = 21;  // handle, charNo, lock, number, id, used up, offset

Frame ResetAnswer(const Frame& f, uint32_t command) {
    Frame a;
    a.command = play::Word(36, command);
    play::Put<uint16_t>(a.body, play::Field<uint16_t>(f.body, 0));
    play::Put<uint32_t>(a.body, play::Field<uint32_t>(f.body, 2));
    play::Put<uint16_t>(a.body, play::Field<uint16_t>(f.body, 6));
    return a;
}

} // namespace resetplay

void TeachStatResets(ItemDBPlay& play) {
    for (uint32_t request : {5u, 6u}) {
        ItemDBPlay::Rule reset;
        reset.character = [](const Frame& f, uint32_t* charNo) {
            return play::CharAt2(f, charNo, resetplay::kResetHead);
        };
        reset.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
            const uint64_t regNo = play::Field<uint64_t>(f.body, 8);
            StoredItem* s = play::ByRegNo(items, regNo);
            if (s == nullptr || s->itemID != play::Field<uint16_t>(f.body, 16)) return *code = resetplay::kResetNoSuchItem, false;
            if (f.body[18] == 1) {
                if (f.body.size() != resetplay::kResetHead) return *code = resetplay::kResetNoSuchItem, false;
                play::Remove(items, regNo);
                return true;
            }
            if (f.body.size() - resetplay::kResetHead != s->attributes.size())
                return *code = resetplay::kResetNoSuchItem, false;
            s->attributes.assign(f.body.begin() + long(resetplay::kResetHead), f.body.end());
            return true;
        };
        reset.success = [request](const Frame& f, const CharacterItems&) {
            return resetplay::ResetAnswer(f, request + 2);
        };
        reset.failure = [request](const Frame& f, uint16_t code) {
            Frame a = resetplay::ResetAnswer(f, request + 4);
            play::Put<uint16_t>(a.body, code);
            return a;
        };
        play.Teach(play::Word(36, request), reset);
    }
}

} // namespace peers

namespace peers {

namespace refillplay {

constexpr uint16_t kRefillDone = 6784, kRefillNoItem = 6792;
constexpr size_t kRefillHead = 35;  // target, cell, charge, handle, charNo, item, id, offset, lock, used up

Frame RefillAnswer(const Frame& f, uint32_t command, uint16_t code) {
    Frame a;
    a.command = play::Word(13, command);
    play::Put<uint16_t>(a.body, play::Field<uint16_t>(f.body, 14));
    play::Put<uint32_t>(a.body, play::Field<uint32_t>(f.body, 16));
    play::Put<uint16_t>(a.body, play::Field<uint16_t>(f.body, 32));
    play::Put<uint64_t>(a.body, play::Field<uint64_t>(f.body, 0));
    play::Put<uint16_t>(a.body, play::Field<uint16_t>(f.body, 8));
    play::Put<uint32_t>(a.body, play::Field<uint32_t>(f.body, 10));
    play::Put<uint16_t>(a.body, code);
    return a;
}

} // namespace refillplay

void TeachCostumeRefills(ItemDBPlay& play) {
    for (uint32_t request : {141u, 198u}) {
        ItemDBPlay::Rule refill;
        refill.character = [](const Frame& f, uint32_t* charNo) {
            if (f.body.size() < refillplay::kRefillHead) return false;
            *charNo = play::Field<uint32_t>(f.body, 16);
            return true;
        };
        refill.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
            StoredItem* target = play::ByRegNo(items, play::Field<uint64_t>(f.body, 0));
            const uint64_t itemNo = play::Field<uint64_t>(f.body, 20);
            StoredItem* item = play::ByRegNo(items, itemNo);
            if (target == nullptr || target->attributes.size() < 4 || item == nullptr ||
                item->itemID != play::Field<uint16_t>(f.body, 28))
                return *code = refillplay::kRefillNoItem, false;
            const bool usedUp = f.body[34] == 1;
            if (!usedUp && f.body.size() - refillplay::kRefillHead != item->attributes.size())
                return *code = refillplay::kRefillNoItem, false;
            const uint32_t charge = play::Field<uint32_t>(f.body, 10);
            for (int i = 0; i < 4; ++i) target->attributes[size_t(i)] = uint8_t(charge >> (8 * i));
            if (usedUp)
                play::Remove(items, itemNo);
            else
                item->attributes.assign(f.body.begin() + long(refillplay::kRefillHead), f.body.end());
            return true;
        };
        refill.success = [request](const Frame& f, const CharacterItems&) {
            return refillplay::RefillAnswer(f, request + 1, refillplay::kRefillDone);
        };
        refill.failure = [request](const Frame& f, uint16_t code) {
            return refillplay::RefillAnswer(f, request + 1, code);
        };
        play.Teach(play::Word(13, request), refill);
    }
}

} // namespace peers
