/*
 * Keeps card collections in memory as packed byte strings and changes them through rules taught to
 * the item play. A rule's apply checks the request, changes the items where needed and then the
 * collection under lock_, and its answer echoes the request's head plus a result code. Peeping
 * stands apart from the rules: it reads a copy of a collection and builds its frames directly.
 * Since the rules hold this object's pointer, it must outlive the play they are taught to.
 */
#include "tools/peers/CardPlay.h"

#include "tools/peers/PlayBytes.h"

namespace peers {

namespace {

using namespace play;

// The later reads use fixed offsets, so need has to reach the end of the last field a rule reads.
bool CharAt0(const Frame& f, uint32_t* charNo, size_t need) {
    if (f.body.size() < need) return false;
    *charNo = Field<uint32_t>(f.body, 0);
    return true;
}

// {charNo, handle} of the request, then the rest.
Frame Answer(uint16_t command, const Frame& f) {
    Frame a;
    a.command = command;
    a.body = f.body.substr(0, 6);
    return a;
}

} // namespace

// One instance for the whole process, built on the first call; C++ makes that first construction
// thread-safe.
CardPlay& TheCardPlay() {
    static CardPlay play;
    return play;
}

// Returns a copy, so the caller can read it without the lock. An unknown character gives an empty
// collection and no entry is made.
CardPlay::Cards CardPlay::Of(uint32_t charNo) const {
    std::lock_guard<std::mutex> lock(lock_);
    auto it = cards_.find(charNo);
    return it == cards_.end() ? Cards{} : it->second;
}

// Replaces the whole collection; nothing of the former one is merged in.
void CardPlay::Keep(uint32_t charNo, Cards cards) {
    std::lock_guard<std::mutex> lock(lock_);
    cards_[charNo] = std::move(cards);
}

void CardPlay::Teach(ItemDBPlay& play) {
    {
        // Held just for the clearing: the rules lock this non-recursive mutex themselves when they
        // run.
        std::lock_guard<std::mutex> lock(lock_);
        cards_.clear();
    }
    // 49/9 {charNo, handle 4, lock 6, regNo 8, slot 16, card 17, star 19,
    // value 20, 2 unset}: the opened card leaves its cell for the album.
    ItemDBPlay::Rule regist;
    // 24 bytes reach the end of the value; the two unset bytes after it may be absent.
    regist.character = [](const Frame& f, uint32_t* charNo) { return CharAt0(f, charNo, 24); };
    regist.apply = [this](const Frame& f, CharacterItems& items, uint16_t* code) {
        const StoredItem* s = ByRegNo(items, Field<uint64_t>(f.body, 8));
        // Number, box and slot must all agree, so a card that has moved since is refused before
        // anything changes.
        if (s == nullptr || s->box != 9 || s->slot != uint8_t(f.body[16])) return *code = kNoCard, false;
        Remove(items, s->regNo);
        const uint32_t charNo = Field<uint32_t>(f.body, 0);
        const uint16_t card = Field<uint16_t>(f.body, 17);
        // Entry layout: four zero bytes, value at 4, card at 8, star at 10.
        std::string entry(11, '\0');
        std::memcpy(entry.data() + 4, f.body.data() + 20, 4);  // value
        std::memcpy(entry.data() + 8, &card, 2);
        entry[10] = f.body[19];
        std::lock_guard<std::mutex> lock(lock_);
        std::string& album = cards_[charNo].album;
        // A card already in the album has its entry overwritten in place, so registering it again
        // does not lengthen the album.
        for (size_t at = 0; at + 11 <= album.size(); at += 11)
            if (Field<uint16_t>(album, at + 8) == card) return album.replace(at, 11, entry), true;
        album += entry;
        return true;
    };
    auto registAnswer = [](const Frame& f, uint16_t code) {
        Frame a = Answer(Word(49, 10), f);
        a.body += f.body.substr(6, 10);  // lock, regNo
        Put<uint16_t>(a.body, code);
        return a;
    };
    regist.success = [registAnswer](const Frame& f, const CharacterItems&) { return registAnswer(f, kRegistered); };
    regist.failure = registAnswer;
    play.Teach(Word(49, 9), regist);

    // 49/13 {charNo, handle 4, slot 6, card 8}: 0xFFFF clears the slot.
    ItemDBPlay::Rule mark;
    mark.character = [](const Frame& f, uint32_t* charNo) { return CharAt0(f, charNo, 10); };
    // apply leaves the items alone, and the flag is cleared to match.
    mark.changes = false;
    mark.apply = [this](const Frame& f, CharacterItems&, uint16_t*) {
        const uint16_t slot = Field<uint16_t>(f.body, 6), card = Field<uint16_t>(f.body, 8);
        std::lock_guard<std::mutex> lock(lock_);
        std::string& marks = cards_[Field<uint32_t>(f.body, 0)].bookmarks;
        // Bookmarks are pairs of slot and card, four bytes each, with one pair a slot. Card 0xFFFF
        // erases the pair; for a slot without one it changes nothing and still succeeds.
        for (size_t at = 0; at + 4 <= marks.size(); at += 4)
            if (Field<uint16_t>(marks, at) == slot) {
                if (card == 0xFFFF)
                    marks.erase(at, 4);
                else
                    marks.replace(at, 4, f.body.substr(6, 4));
                return true;
            }
        if (card != 0xFFFF) marks += f.body.substr(6, 4);
        return true;
    };
    auto markAnswer = [](const Frame& f, uint16_t code) {
        Frame a = Answer(Word(49, 14), f);
        a.body += f.body.substr(6, 4);
        Put<uint16_t>(a.body, code);
        return a;
    };
    mark.success = [markAnswer](const Frame& f, const CharacterItems&) { return markAnswer(f, kBookmarkSet); };
    mark.failure = markAnswer;
    play.Teach(Word(49, 13), mark);

    // 49/17 {charNo, handle 4, reward 6, item record 8 (regNo, id, 101
    // attribute bytes)}: once per reward; the item, a byte stack in the
    // sample world, goes to the first free cell of the reward box.
    ItemDBPlay::Rule reward;
    // The item record takes 111 bytes: regNo 8, id 2 and attributes 101.
    reward.character = [](const Frame& f, uint32_t* charNo) { return CharAt0(f, charNo, 8 + 111); };
    reward.apply = [this](const Frame& f, CharacterItems& items, uint16_t* code) {
        const uint32_t charNo = Field<uint32_t>(f.body, 0);
        const uint16_t id = Field<uint16_t>(f.body, 6);
        std::lock_guard<std::mutex> lock(lock_);
        std::string& taken = cards_[charNo].rewards;
        // Checked before the item is made, so a repeated request cannot add a second one.
        for (size_t at = 0; at + 2 <= taken.size(); at += 2)
            if (Field<uint16_t>(taken, at) == id) return *code = kRewardAlready, false;
        // Tries cells 2048, 2049 and so on, which are box 2 with slots 0, 1 and up.
        uint16_t slot = 0;
        while (At(items, uint16_t(2 << 10 | slot)) != nullptr) ++slot;
        StoredItem s{2, slot, Field<uint64_t>(f.body, 8), Field<uint16_t>(f.body, 16), {uint8_t(f.body[18])}};
        if (!items.Add(s, nullptr)) return *code = kRewardAlready, false;
        // Noted after the item was added, so a refused item leaves the reward open to another
        // request.
        Put<uint16_t>(taken, id);
        return true;
    };
    auto rewardAnswer = [](const Frame& f, uint16_t code) {
        Frame a = Answer(Word(49, 18), f);
        a.body += f.body.substr(6, 2);
        Put<uint16_t>(a.body, code);
        return a;
    };
    reward.success = [rewardAnswer](const Frame& f, const CharacterItems&) { return rewardAnswer(f, kRewardGranted); };
    reward.failure = rewardAnswer;
    play.Teach(Word(49, 17), reward);
}

// The result says whether the frame was a 49/2 of full length, not whether answers were made: an
// unknown name gives true and adds none.
bool CardPlay::Peeping(const Frame& f, const CharNoOf& charNoOf, std::vector<Frame>* answers) {
    // 49/2 {charNo, handle, name[20]}.
    if (f.command != Word(49, 2) || f.body.size() < 26) return false;
    // A name filling all 20 bytes has no terminator, so the length is bounded.
    const std::string name(f.body.c_str() + 6, strnlen(f.body.c_str() + 6, 20));
    uint32_t charNo = 0;
    if (!charNoOf(name, &charNo)) return true;
    const Cards cards = Of(charNo);
    // The count comes from the byte length: an album of 22 bytes at width 11 gives 2. An empty
    // list is still sent, with count 0.
    auto list = [&](uint16_t command, const std::string& entries, size_t width) {
        Frame a;
        a.command = command;
        a.body = f.body.substr(0, 26);  // charNo, handle, name
        Put<uint16_t>(a.body, 0);       // value A
        Put<uint32_t>(a.body, 0);       // value B
        Put<uint16_t>(a.body, uint16_t(entries.size() / width));
        a.body += entries;
        answers->push_back(std::move(a));
    };
    list(Word(49, 3), cards.album, 11);
    list(Word(49, 4), cards.bookmarks, 4);
    return true;
}

} // namespace peers
