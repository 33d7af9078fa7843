/*
 * Teaches the item play the storage commands: opening a page, moving money, and moving, swapping,
 * merging, splitting and destroying items. A changing rule checks the request and edits the items
 * or balances in apply, then a separate step builds the answer. topUp and destroy can refuse after
 * they have already changed something, so all or nothing depends on the item play discarding a
 * refused apply's changes.
 */
#include "tools/peers/StoragePlay.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "tools/peers/PlayBytes.h"
#include "tools/peers/PlayRules.h"

namespace peers {

namespace {

using namespace play;

// Codes of the peer's refusals.
constexpr uint16_t kStorageNoSuchItem = 600, kStorageOccupied = 601, kStorageShort = 602, kLot = 603, kStorageMoney = 604;
constexpr uint16_t kStorageDone = 3968;
constexpr size_t kPageSlots = 36;

// The single-character rules in this file start here, which gives them the account flag. The
// length passed must cover the fixed offsets that apply and the answers read.
ItemDBPlay::Rule MoveRule(size_t need) {
    ItemDBPlay::Rule r = CharRule(need);
    r.account = true;
    return r;
}

// One body serves both directions, and the answer's command is the request's plus one: 95 is
// answered by 96 and 97 by 98.
void TeachMoney(ItemDBPlay& play, uint32_t command, bool deposit) {
    ItemDBPlay::Rule r = MoveRule(20);
    r.apply = [deposit](const Frame& f, CharacterItems& items, uint16_t* code) {
        const uint64_t amount = Field<uint64_t>(f.body, 12);
        // References to the two balances, so the direction is chosen once and the arithmetic below
        // is the same for both.
        uint64_t& from = deposit ? items.money : items.storageMoney;
        uint64_t& to = deposit ? items.storageMoney : items.money;
        // Both limits are tested before either balance changes. The complement of zero is the
        // largest 64-bit value, so the second test asks whether the receiver has room for the
        // amount.
        if (from < amount || to > ~uint64_t(0) - amount) return *code = kStorageMoney, false;
        from -= amount;
        to += amount;
        return true;
    };
    auto answer = [command](const Frame& f, uint64_t money, uint16_t code) {
        Frame a = Head(f, command + 1);
        Put<uint16_t>(a.body, Field<uint16_t>(f.body, 6));
        Put<uint64_t>(a.body, money);
        Put<uint16_t>(a.body, code);
        return a;
    };
    // The answer carries the storage balance in either direction; a refusal carries 0 there.
    r.success = [answer](const Frame& f, const CharacterItems& after) {
        return answer(f, after.storageMoney, kStorageDone);
    };
    r.failure = [answer](const Frame& f, uint16_t code) { return answer(f, 0, code); };
    play.Teach(Word(13, command), r);
}

// 13/116 {handle, charNo, lock 6, guild 8, amount 12}: the guild storage
// pays the character, both written together; 13/117 {lock, the guild
// storage's money after, code}.
void TeachGuildMoney(ItemDBPlay& play) {
    constexpr uint16_t kGuildDone = 5248;
    // The answers step is not given the items, so apply leaves the guild's new balance here for
    // it. The value is shared by all requests of this rule, so each apply must be followed by its
    // own answer before the next apply runs.
    auto after = std::make_shared<uint64_t>(0);
    ItemDBPlay::PairRule r;
    r.characters = [](const Frame& f, uint32_t* charNo, uint32_t* guild) {
        const uint32_t g = Field<uint32_t>(f.body, 8);
        // A guild's number is combined with kGuildKey to tell it from a character's. Both raw
        // numbers must therefore lie below that key, or a character number could name a guild's
        // record.
        if (f.body.size() < 20 || g == 0 || g >= kGuildKey) return false;
        *charNo = Field<uint32_t>(f.body, 2);
        *guild = kGuildKey | g;
        return *charNo < kGuildKey;
    };
    r.apply = [after](const Frame& f, CharacterItems& character, CharacterItems& guild, uint16_t* code) {
        const uint64_t amount = Field<uint64_t>(f.body, 12);
        if (guild.storageMoney < amount || character.money > ~uint64_t(0) - amount) return *code = kStorageMoney, false;
        guild.storageMoney -= amount;
        character.money += amount;
        *after = guild.storageMoney;
        return true;
    };
    r.answers = [after](const Frame& f, bool ok, uint16_t code) {
        Frame a = Head(f, 117);
        Put<uint16_t>(a.body, Field<uint16_t>(f.body, 6));
        Put<uint64_t>(a.body, ok ? *after : 0);
        Put<uint16_t>(a.body, ok ? kGuildDone : code);
        return std::vector<Frame>{a};
    };
    play.TeachPair(Word(13, 116), r);
}

} // namespace

uint32_t StoredLot(const StoredItem& i) {
    // An item without a stack form counts as one. Otherwise the bytes are read low first, so 44, 1
    // is 300.
    if (!IsLotForm(i)) return 1;
    uint32_t lot = 0;
    for (size_t k = 0; k < i.attributes.size(); ++k) lot |= uint32_t(i.attributes[k]) << (8 * k);
    return lot;
}

void TeachStorageRequests(ItemDBPlay& play) {
    // 13/68 {handle, charNo, page, account, open kind}: the page's slots.
    ItemDBPlay::Rule open = MoveRule(12);
    open.apply = [](const Frame&, CharacterItems&, uint16_t*) { return true; };
    // Opening a page just reads, and this flag tells the item play so.
    open.changes = false;
    open.success = [](const Frame& f, const CharacterItems& items) {
        const size_t page = uint8_t(f.body[6]);
        std::string records;
        uint8_t count = 0;
        for (const StoredItem& i : items.Box(6)) {
            // Page 0 covers slots 0 to 35 and page 1 covers 36 to 71; the stored slot runs through
            // all pages.
            if (i.slot < page * kPageSlots || i.slot >= (page + 1) * kPageSlots) continue;
            const std::vector<uint8_t> r = i.ListRecord();
            records.append(r.begin(), r.end());
            ++count;
        }
        Frame a = Head(f, 70);
        // The size of the records in units of 36 bytes, rounded up and kept within 1 to 255 to fit
        // its byte: 100 bytes give 3, and an empty page gives 1. This is why the records are
        // gathered before the head is written.
        a.body.push_back(char(std::min<size_t>(255, std::max<size_t>(1, (records.size() + 35) / 36))));
        a.body.push_back(f.body[11]);
        Put<uint64_t>(a.body, items.storageMoney);
        a.body.push_back(char(count));
        a.body += records;
        return a;
    };
    open.failure = [](const Frame& f, uint16_t code) {
        Frame a = Head(f, 69);
        Put<uint16_t>(a.body, code);
        return a;
    };
    play.Teach(Word(13, 68), open);

    TeachMoney(play, 95, true);
    TeachMoney(play, 97, false);
    TeachGuildMoney(play);

    // 13/40 {.., lock 14, source regNo 16, destination word 24, source word 26}.
    ItemDBPlay::Rule move = MoveRule(34);
    move.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        StoredItem* s = ByRegNo(items, Field<uint64_t>(f.body, 16));
        const uint16_t to = Field<uint16_t>(f.body, 24);
        // The regNo and the source word must name the same item, so a request made from an
        // outdated view of the cells is refused.
        if (s == nullptr || At(items, Field<uint16_t>(f.body, 26)) != s) return *code = kStorageNoSuchItem, false;
        // This also refuses a move onto the item's own cell, which is occupied by the item itself.
        if (At(items, to) != nullptr) return *code = kStorageOccupied, false;
        // The low ten bits are the slot and the rest the box: 6184 is box 6, slot 40.
        s->box = uint8_t(to >> 10);
        s->slot = uint16_t(to & 0x3FF);
        return true;
    };
    move.success = [](const Frame& f, const CharacterItems&) {
        return LockAnswer(f, 41, 14);
    };
    move.failure = [](const Frame& f, uint16_t code) { return Failure(f, 42, 14, code); };
    play.Teach(Word(13, 40), move);

    // 13/43 {.., lock 14, source regNo 16, destination word 24, destination
    // regNo 26, source word 34}.
    ItemDBPlay::Rule exchange = MoveRule(48);
    exchange.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        StoredItem* s = ByRegNo(items, Field<uint64_t>(f.body, 16));
        StoredItem* d = ByRegNo(items, Field<uint64_t>(f.body, 26));
        const uint16_t to = Field<uint16_t>(f.body, 24), from = Field<uint16_t>(f.body, 34);
        if (s == nullptr || d == nullptr || At(items, from) != s || At(items, to) != d)
            return *code = kStorageNoSuchItem, false;
        // Just the places are exchanged; the records stay where they are in the list, with their
        // regNo, id and attributes.
        std::swap(s->box, d->box);
        std::swap(s->slot, d->slot);
        return true;
    };
    exchange.success = [](const Frame& f, const CharacterItems&) {
        return LockAnswer(f, 44, 14);
    };
    exchange.failure = [](const Frame& f, uint16_t code) { return Failure(f, 45, 14, code); };
    play.Teach(Word(13, 43), exchange);

    // 13/46 {.., lock 14, item id 16, destination regNo 18, source regNo
    // 26, destination lot 34, source lot 38}.
    ItemDBPlay::Rule merge = MoveRule(42);
    merge.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        StoredItem* d = ByRegNo(items, Field<uint64_t>(f.body, 18));
        StoredItem* s = ByRegNo(items, Field<uint64_t>(f.body, 26));
        // The same item on both sides must be refused, or its lot would be doubled and the item
        // then removed.
        if (s == nullptr || d == nullptr || s == d || s->itemID != d->itemID) return *code = kStorageNoSuchItem, false;
        const uint32_t sum = StoredLot(*s) + StoredLot(*d);
        // The request's source lot must match the stored one before the destination is written;
        // the order of the two tests ensures that. Stacks of 30 and 20 leave one of 50.
        if (StoredLot(*s) != Field<uint32_t>(f.body, 38) || !SetStoredLot(*d, sum)) return *code = kLot, false;
        // Removed last, because taking an item out of the list may shift the ones that s and d
        // point at.
        Remove(items, s->regNo);
        return true;
    };
    merge.success = [](const Frame& f, const CharacterItems& after) {
        Frame a = LockAnswer(f, 47, 14);
        const uint64_t reg = Field<uint64_t>(f.body, 18);
        Put<uint64_t>(a.body, reg);
        uint32_t lot = 0;
        // The lot is read back from the changed items, so the answer shows what was stored and not
        // what was asked.
        for (const StoredItem& i : after.items)
            if (i.regNo == reg) lot = StoredLot(i);
        Put<uint16_t>(a.body, uint16_t(lot));
        return a;
    };
    merge.failure = [](const Frame& f, uint16_t code) { return Failure(f, 48, 14, code); };
    play.Teach(Word(13, 46), merge);

    // 13/49 {.., lock 6, item id 8, moved 10, source owner 12, source regNo
    // 16, destination owner 24, destination regNo 28, lots 36 and 40}.
    ItemDBPlay::Rule topUp = MoveRule(44);
    topUp.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        StoredItem* s = ByRegNo(items, Field<uint64_t>(f.body, 16));
        StoredItem* d = ByRegNo(items, Field<uint64_t>(f.body, 28));
        const uint32_t moved = Field<uint16_t>(f.body, 10);
        if (s == nullptr || d == nullptr || s == d || s->itemID != d->itemID) return *code = kStorageNoSuchItem, false;
        // The source must keep at least one, which also keeps the subtraction from wrapping:
        // moving 4 from 10 onto 3 leaves 6 and 7, while moving all 10 is refused.
        if (StoredLot(*s) <= moved || !SetStoredLot(*s, StoredLot(*s) - moved) || !SetStoredLot(*d, StoredLot(*d) + moved))
            return *code = kLot, false;
        return true;
    };
    topUp.success = [](const Frame& f, const CharacterItems& after) {
        Frame a = LockAnswer(f, 50, 6);
        const uint64_t s = Field<uint64_t>(f.body, 16), d = Field<uint64_t>(f.body, 28);
        Put<uint64_t>(a.body, s);
        Put<uint64_t>(a.body, d);
        a.body.append(2, '\0');
        uint32_t sl = 0, dl = 0;
        for (const StoredItem& i : after.items) {
            if (i.regNo == s) sl = StoredLot(i);
            if (i.regNo == d) dl = StoredLot(i);
        }
        Put<uint16_t>(a.body, uint16_t(sl));
        Put<uint16_t>(a.body, uint16_t(dl));
        return a;
    };
    topUp.failure = [](const Frame& f, uint16_t code) { return Failure(f, 51, 6, code); };
    play.Teach(Word(13, 49), topUp);

    // 13/52 {.., lock 14, item id 16, source regNo 18, destination word 50,
    // new regNo 52, new id 60, split lot 64}.
    ItemDBPlay::Rule split = MoveRule(68);
    split.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        StoredItem* s = ByRegNo(items, Field<uint64_t>(f.body, 18));
        const uint16_t to = Field<uint16_t>(f.body, 50);
        const uint32_t lot = Field<uint16_t>(f.body, 64);
        // The new stack's regNo must be unused, since the other rules find items by it.
        if (s == nullptr || ByRegNo(items, Field<uint64_t>(f.body, 52)) != nullptr) return *code = kStorageNoSuchItem, false;
        if (At(items, to) != nullptr) return *code = kStorageOccupied, false;
        // Both halves must hold at least one: a stack of 10 can give up 1 to 9.
        if (!IsLotForm(*s) || lot == 0 || lot >= StoredLot(*s)) return *code = kLot, false;
        // Copied from the source so that id and form carry over; the lot, regNo and place are then
        // replaced.
        StoredItem fresh = *s;
        if (!SetStoredLot(*s, StoredLot(*s) - lot) || !SetStoredLot(fresh, lot)) return *code = kLot, false;
        fresh.regNo = Field<uint64_t>(f.body, 52);
        fresh.box = uint8_t(to >> 10);
        fresh.slot = uint16_t(to & 0x3FF);
        // Appended last, because growing the list may move its items and leave s pointing at freed
        // memory.
        items.items.push_back(fresh);
        return true;
    };
    split.success = [](const Frame& f, const CharacterItems&) {
        Frame a = LockAnswer(f, 53, 14);
        Put<uint64_t>(a.body, Field<uint64_t>(f.body, 52));
        Put<uint16_t>(a.body, Field<uint16_t>(f.body, 64));
        return a;
    };
    split.failure = [](const Frame& f, uint16_t code) { return Failure(f, 54, 14, code); };
    play.Teach(Word(13, 52), split);

    // 13/89 {.., lock 6, n | reduced << 7 at 8, reduced regNo 11, n regNos
    // from 23, the reduced stack's attribute form after them}: 13/90 2945.
    ItemDBPlay::Rule destroy = MoveRule(23);
    destroy.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        const uint8_t flags = uint8_t(f.body[8]);
        // The low seven bits count the destroyed items and the top bit announces a reduced stack:
        // 0x82 means two regNos and a form that starts at 23 + 16 = 39.
        const size_t n = flags & 0x7F, tail = 23 + 8 * n;
        // The rule's own minimum covers the 23 fixed bytes, so the list's length has to be checked
        // here.
        if (f.body.size() < tail) return *code = kStorageShort, false;
        for (size_t k = 0; k < n; ++k) {
            const uint64_t reg = Field<uint64_t>(f.body, 23 + 8 * k);
            // A regNo listed twice is refused at its second turn, since the first has already
            // removed the item.
            if (ByRegNo(items, reg) == nullptr) return *code = kStorageNoSuchItem, false;
            Remove(items, reg);
        }
        if (flags & 0x80) {
            // Looked up after the removals, which may have shifted the list; a stack that was also
            // listed for destruction is no longer found.
            StoredItem* r = ByRegNo(items, Field<uint64_t>(f.body, 11));
            // The rest of the body must be exactly as long as the stored form, so a reduction
            // cannot change the form's size.
            if (r == nullptr || f.body.size() - tail != r->attributes.size()) return *code = kStorageNoSuchItem, false;
            r->attributes.assign(f.body.begin() + long(tail), f.body.end());
        }
        return true;
    };
    auto destroyAnswer = [](const Frame& f, uint16_t result) {
        Frame a = LockAnswer(f, 90, 6);
        Put<uint16_t>(a.body, result);
        return a;
    };
    destroy.success = [destroyAnswer](const Frame& f, const CharacterItems&) { return destroyAnswer(f, 2945); };
    // Success and failure share command 90 and differ in the result code alone, so the builder
    // serves directly as the failure step.
    destroy.failure = destroyAnswer;
    play.Teach(Word(13, 89), destroy);
}

} // namespace peers
