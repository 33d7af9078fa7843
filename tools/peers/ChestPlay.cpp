/*
 * Teaches an ItemDBPlay how to answer the requests about chests and capsules. Each rule names the
 * character of a frame, lets apply check or change that character's items, and builds the answer
 * in success or failure. Container and contents are tied only by registration numbers: the
 * container's attributes name items that wait in box 10 until a take-out moves them to a real
 * cell. The success answers of the opening asks look the items up again without checks, so they
 * lean on their apply having passed.
 */
#include "tools/peers/ChestPlay.h"

#include "tools/peers/PlayBytes.h"
#include "tools/peers/ResetPlay.h"
#include "tools/peers/GatherPlay.h"
#include "tools/peers/WingPlay.h"

namespace peers {

using namespace play;

namespace chestplay {

constexpr uint8_t kInventoryBox = 9, kContentsBox = 10;
constexpr uint16_t kChestRefused = 1814, kCapsuleTaken = 10304, kCapsuleNotTaken = 10305;
constexpr uint16_t kBought = 513, kBuyRefused = 515;
constexpr size_t kListAt = 22;             // 13/77's item list
// Both items of a capsule purchase start with an 8-byte number and a 2-byte id, so their forms
// begin at 40 and 151.
constexpr size_t kCapsuleAt = 30, kInnerAt = 141, kCapsuleBuyBody = 250;
constexpr size_t kOpenBody = 16;           // 13/109, 13/162
constexpr size_t kChestTakeHead = 21;      // 13/80 up to its records
constexpr size_t kCapsuleTakeBody = 30;    // 13/164

// Gives the lowest free slot of box 10. A slot has 10 bits, hence 1024 of them; 0xFFFF lies
// outside that range and tells StoreContent that the box is full.
uint16_t NextContentSlot(const CharacterItems& items) {
    for (uint16_t s = 0; s < 1024; ++s) {
        bool used = false;
        for (const StoredItem& i : items.items) used = used || (i.box == kContentsBox && i.slot == s);
        if (!used) return s;
    }
    return 0xFFFF;
}

// The sender's location is not used for contents: they go to the next free slot of box 10, where
// InBox finds them by number.
bool StoreContent(CharacterItems& items, uint64_t regNo, uint16_t id, std::vector<uint8_t> form) {
    StoredItem s;
    s.box = kContentsBox;
    s.slot = NextContentSlot(items);
    s.regNo = regNo;
    s.itemID = id;
    s.attributes = std::move(form);
    std::string error;
    return s.slot != 0xFFFF && items.Add(s, &error);
}

// The contents a chest names: its count nibble and the numbers after it.
std::vector<uint64_t> ChestContents(const StoredItem& chest) {
    std::vector<uint64_t> out;
    if (chest.attributes.empty()) return out;
    // The low nibble allows at most 15 contents.
    const size_t count = chest.attributes[0] & 0x0F;
    // Stops at the last whole number when the form is shorter than its count says: a count of 3 in
    // 17 bytes gives two numbers, as the third would need 25.
    for (size_t i = 0; i < count && 1 + 8 * (i + 1) <= chest.attributes.size(); ++i) {
        uint64_t r;
        std::memcpy(&r, chest.attributes.data() + 1 + 8 * i, 8);
        out.push_back(r);
    }
    return out;
}

// Finds an item by number and then insists on its box, so an item already moved out of box 10 no
// longer counts as a content. The pointer leads into items, so use it before entries are added or
// removed.
StoredItem* InBox(CharacterItems& items, uint64_t regNo, uint8_t box) {
    StoredItem* s = ByRegNo(items, regNo);
    return s != nullptr && s->box == box ? s : nullptr;
}

// The field is a pointer to member, so the caller picks the purse. Comparing before subtracting
// keeps the unsigned amount from wrapping; a refusal leaves it unchanged.
bool Take(CharacterItems& items, uint64_t amount, uint64_t CharacterItems::*field) {
    if (items.*field < amount) return false;
    items.*field -= amount;
    return true;
}

void TeachChestBuy(ItemDBPlay& play) {
    ItemDBPlay::Rule r;
    // The length passed reaches just past the count byte at 22, which apply reads without a check
    // of its own.
    r.character = [](const Frame& f, uint32_t* charNo) { return CharAt2(f, charNo, kListAt + 1); };
    r.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        *code = 1;
        // The price comes as two 32-bit halves, low half first: 5 and 1 make 4294967301.
        const uint64_t money = Field<uint32_t>(f.body, 14) | uint64_t(Field<uint32_t>(f.body, 18)) << 32;
        // The money goes before the records are checked, so a later false leaves items half
        // changed; the rule counts on such items being dropped.
        if (!Take(items, money, &CharacterItems::money)) return false;
        const size_t count = uint8_t(f.body[kListAt]);
        size_t at = kListAt + 1;
        for (size_t i = 0; i < count; ++i) {
            if (at >= f.body.size()) return false;
            const size_t length = uint8_t(f.body[at]);
            // The length byte does not count itself but covers location, number and id, 12 bytes
            // together. A length of 13 thus leaves a form of one byte and moves the position on by
            // 14.
            if (length < 12 || at + 1 + length > f.body.size()) return false;
            const uint16_t location = Field<uint16_t>(f.body, at + 1);
            const uint64_t regNo = Field<uint64_t>(f.body, at + 3);
            const uint16_t id = Field<uint16_t>(f.body, at + 11);
            std::vector<uint8_t> form(f.body.begin() + long(at + 13), f.body.begin() + long(at + 1 + length));
            // The first record is the chest and takes the cell it names; the records after it are
            // its contents.
            if (i == 0) {
                StoredItem chest;
                chest.box = uint8_t(location >> 10);
                // A location holds the box above 10 bits of slot: 9217 is box 9, slot 1.
                chest.slot = location & 0x3FF;
                chest.regNo = regNo;
                chest.itemID = id;
                chest.attributes = std::move(form);
                std::string error;
                if (At(items, location) != nullptr || !items.Add(chest, &error)) return false;
            } else if (!StoreContent(items, regNo, id, std::move(form))) {
                return false;
            }
            at += 1 + length;
        }
        // A purchase without any record has no chest to store and is refused.
        return count > 0;
    };
    r.success = [](const Frame& f, const CharacterItems&) { return LockAnswer(f, 78, 10); };
    r.failure = [](const Frame& f, uint16_t) { return LockAnswer(f, 79, 10); };
    play.Teach(Word(13, 77), r);
}

void TeachChestOpen(ItemDBPlay& play) {
    ItemDBPlay::Rule ask;
    // Opening only looks: the chest and its contents stay stored until 13/80 takes them.
    ask.changes = false;
    ask.character = [](const Frame& f, uint32_t* charNo) { return CharAt2(f, charNo, kOpenBody); };
    ask.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        StoredItem* chest = InBox(items, Field<uint64_t>(f.body, 6), kInventoryBox);
        return chest != nullptr || (*code = kChestRefused, false);
    };
    ask.success = [](const Frame& f, const CharacterItems& after) {
        // InBox wants items it may change, while success gets a const view, hence the copy.
        CharacterItems items = after;
        Frame a = Head(f, 110);
        a.body.append(f.body, 6, 10);  // the key and the location
        Put<uint16_t>(a.body, 0);
        // The dereference holds because apply found the same chest by the same key and box.
        const std::vector<uint64_t> contents = ChestContents(*InBox(items, Field<uint64_t>(f.body, 6), kInventoryBox));
        std::string records;
        uint8_t n = 0;
        for (uint64_t regNo : contents) {
            const StoredItem* s = InBox(items, regNo, kContentsBox);
            // A number the chest names but box 10 does not hold is left out, so the count can be
            // lower than the chest's own.
            if (s == nullptr) continue;
            // Same record layout as in 13/77, with the location sent as 0: a form of 2 bytes gives
            // a length of 14.
            Put<uint8_t>(records, uint8_t(12 + s->attributes.size()));
            Put<uint16_t>(records, 0);
            Put<uint64_t>(records, s->regNo);
            Put<uint16_t>(records, s->itemID);
            records.append(s->attributes.begin(), s->attributes.end());
            ++n;
        }
        // Written only now because the number of records found is known after the loop; the
        // records were gathered apart for that reason.
        Put<uint8_t>(a.body, n);
        a.body += records;
        return a;
    };
    ask.failure = [](const Frame& f, uint16_t code) {
        Frame a = Head(f, 110);
        a.body.append(f.body, 6, 10);
        Put<uint16_t>(a.body, code);
        // A refusal keeps the shape of the answer, with a count of 0 behind the code.
        Put<uint8_t>(a.body, 0);
        return a;
    };
    play.Teach(Word(13, 109), ask);

    ItemDBPlay::Rule take;
    take.character = [](const Frame& f, uint32_t* charNo) { return CharAt2(f, charNo, kChestTakeHead); };
    take.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        *code = kChestRefused;
        // The count is the last byte of the head, at 20. Each record adds 10 bytes, a number and
        // its target location, so two records need a body of 41.
        const size_t n = uint8_t(f.body[kChestTakeHead - 1]);
        if (f.body.size() < kChestTakeHead + 10 * n) return false;
        const uint64_t key = Field<uint64_t>(f.body, 12);
        StoredItem* chest = InBox(items, key, kInventoryBox);
        if (chest == nullptr) return false;
        // Read before the moves, because the list is needed again below to clear what was not
        // taken.
        const std::vector<uint64_t> contents = ChestContents(*chest);
        for (size_t i = 0; i < n; ++i) {
            const uint64_t regNo = Field<uint64_t>(f.body, kChestTakeHead + 10 * i);
            const uint16_t to = Field<uint16_t>(f.body, kChestTakeHead + 10 * i + 8);
            StoredItem* s = InBox(items, regNo, kContentsBox);
            // Earlier moves of this loop already show in items, so two records naming the same
            // free cell are refused at the second.
            if (s == nullptr || At(items, to) != nullptr) return false;
            s->box = uint8_t(to >> 10);
            s->slot = to & 0x3FF;
        }
        // Contents the request did not name go with the chest; otherwise they would stay in box 10
        // with no container naming them. Those just moved have left that box and are spared.
        for (uint64_t regNo : contents)
            if (InBox(items, regNo, kContentsBox) != nullptr) Remove(items, regNo);
        Remove(items, key);
        return true;
    };
    take.success = [](const Frame& f, const CharacterItems&) { return LockAnswer(f, 81, 10); };
    take.failure = [](const Frame& f, uint16_t) { return LockAnswer(f, 82, 10); };
    play.Teach(Word(13, 80), take);
}

void TeachCapsule(ItemDBPlay& play) {
    ItemDBPlay::Rule buy;
    buy.character = [](const Frame& f, uint32_t* charNo) { return CharAt2(f, charNo, kCapsuleBuyBody); };
    buy.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        *code = kBuyRefused;
        const uint16_t to = Field<uint16_t>(f.body, 28);
        const uint16_t capsuleID = Field<uint16_t>(f.body, kCapsuleAt + 8);
        const uint16_t innerID = Field<uint16_t>(f.body, kInnerAt + 8);
        // The request does not give form lengths, so they come from the item ids. An id unknown to
        // CapsuleFormSize is refused here, before money or fame is touched.
        const size_t capsuleForm = CapsuleFormSize(capsuleID), innerForm = CapsuleFormSize(innerID);
        if (capsuleForm == 0 || innerForm == 0 || At(items, to) != nullptr) return false;
        if (!Take(items, Field<uint64_t>(f.body, 12), &CharacterItems::money)) return false;
        const uint32_t fame = Field<uint32_t>(f.body, 20);
        if (items.fame < fame) return false;
        items.fame -= fame;
        StoredItem capsule;
        capsule.box = uint8_t(to >> 10);
        capsule.slot = to & 0x3FF;
        capsule.regNo = Field<uint64_t>(f.body, kCapsuleAt);
        capsule.itemID = capsuleID;
        // Stored as sent. The opening ask later reads the first 8 bytes of this form as the inner
        // item's number, so they must match the number at kInnerAt for the capsule to open.
        const auto form = f.body.begin() + long(kCapsuleAt + 10);
        capsule.attributes.assign(form, form + long(capsuleForm));
        std::string error;
        if (!items.Add(capsule, &error)) return false;
        const auto inner = f.body.begin() + long(kInnerAt + 10);
        return StoreContent(items, Field<uint64_t>(f.body, kInnerAt), innerID,
                            std::vector<uint8_t>(inner, inner + long(innerForm)));
    };
    auto answer = [](const Frame& f, uint16_t code) {
        Frame a = Head(f, 161);
        Put<uint16_t>(a.body, 0);
        Put<uint16_t>(a.body, Field<uint16_t>(f.body, 8));
        Put<uint16_t>(a.body, code);
        return a;
    };
    buy.success = [answer](const Frame& f, const CharacterItems&) { return answer(f, kBought); };
    // The lambda already has the signature of failure, so it serves directly; success binds the
    // code for a purchase.
    buy.failure = answer;
    play.Teach(Word(13, 160), buy);

    ItemDBPlay::Rule ask;
    ask.changes = false;
    ask.character = [](const Frame& f, uint32_t* charNo) { return CharAt2(f, charNo, kOpenBody); };
    ask.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        StoredItem* capsule = InBox(items, Field<uint64_t>(f.body, 6), kInventoryBox);
        // The form must hold at least the 8 bytes of the inner number before they are copied. The
        // two codes tell apart a capsule that cannot be used (10309) and an inner item that is not
        // in box 10 (10310).
        if (capsule == nullptr || capsule->attributes.size() < 8) return *code = 10309, false;
        uint64_t inner;
        std::memcpy(&inner, capsule->attributes.data(), 8);
        return InBox(items, inner, kContentsBox) != nullptr || (*code = 10310, false);
    };
    ask.success = [](const Frame& f, const CharacterItems& after) {
        CharacterItems items = after;
        StoredItem* capsule = InBox(items, Field<uint64_t>(f.body, 6), kInventoryBox);
        uint64_t key;
        std::memcpy(&key, capsule->attributes.data(), 8);
        // Neither lookup is checked again: apply has just found both the capsule and its inner
        // item.
        const StoredItem* inner = InBox(items, key, kContentsBox);
        Frame a = Head(f, 163);
        Put<uint16_t>(a.body, 0);
        a.body.append(f.body, 6, 10);
        Put<uint64_t>(a.body, inner->regNo);
        Put<uint16_t>(a.body, inner->itemID);
        a.body.append(inner->attributes.begin(), inner->attributes.end());
        return a;
    };
    ask.failure = [](const Frame& f, uint16_t code) {
        Frame a = Head(f, 163);
        Put<uint16_t>(a.body, code);
        a.body.append(f.body, 6, 10);
        return a;
    };
    play.Teach(Word(13, 162), ask);

    ItemDBPlay::Rule take;
    take.character = [](const Frame& f, uint32_t* charNo) { return CharAt2(f, charNo, kCapsuleTakeBody); };
    take.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        *code = kCapsuleNotTaken;
        const uint64_t key = Field<uint64_t>(f.body, 12);
        const uint16_t to = Field<uint16_t>(f.body, 28);
        StoredItem* inner = InBox(items, Field<uint64_t>(f.body, 20), kContentsBox);
        // All three conditions are checked before the first change, so a refusal leaves items as
        // they were.
        if (InBox(items, key, kInventoryBox) == nullptr || inner == nullptr || At(items, to) != nullptr) return false;
        // The inner item is moved through its pointer before Remove changes the items it points
        // into.
        inner->box = uint8_t(to >> 10);
        inner->slot = to & 0x3FF;
        Remove(items, key);
        return true;
    };
    auto done = [](const Frame& f, uint16_t code) {
        Frame a = LockAnswer(f, 165, 10);
        Put<uint16_t>(a.body, code);
        return a;
    };
    take.success = [done](const Frame& f, const CharacterItems&) { return done(f, kCapsuleTaken); };
    take.failure = done;
    play.Teach(Word(13, 164), take);
}

} // namespace chestplay

// The size decides how many bytes of 13/160 are stored as the item's form. A new capsule or reward
// needs its case here, or its purchase is refused with kBuyRefused.
size_t CapsuleFormSize(uint16_t itemID) {
    switch (itemID) {
    case 70: return 12;  // LuckyCapsule
    case 40: return 1;   // HPPotion: a byte of lot
    case 41: return 2;   // Arrow: a word of lot
    default: return 0;
    }
}

// The single entry point for these rules; it also teaches the sets declared in the other play
// headers, so a caller of this function gets them without naming them.
void TeachChestRequests(ItemDBPlay& play) {
    chestplay::TeachChestBuy(play);
    chestplay::TeachChestOpen(play);
    chestplay::TeachCapsule(play);
    TeachWingChanges(play);
    TeachStatResets(play);
    TeachCostumeRefills(play);
    TeachProduce(play);
    TeachWeaponLicences(play);
    TeachTitleSaves(play);
    TeachSoulStones(play);
    TeachServiceItems(play);
}

} // namespace peers
