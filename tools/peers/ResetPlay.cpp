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
