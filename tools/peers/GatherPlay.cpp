/*
 * Teaches the item play rules for production, weapon licences, kill counts, weapon gems and soul
 * stones. The Teach functions at the end tie a command to a handler, which finds the items by
 * registration number, checks them against the request and edits them in place, and mostly to
 * answer builders that echo the request's fields. Handlers set their refusal code first, so a
 * plain return false carries it. Licences, kill counts and gems live at fixed offsets in the
 * weapon's attribute bytes, so the handlers for them have to agree on one layout.
 */
#include "tools/peers/GatherPlay.h"

#include <cstring>

#include "tools/peers/PlayBytes.h"

namespace peers {

namespace gatherplay {

using namespace play;

constexpr uint16_t kProduceDone = 2817, kProduceRefused = 2827;
constexpr size_t kHead = 50;      // the body up to the raw records
constexpr size_t kRawRecord = 17;

// Echoes handle, charNo, lock index and product from the request's first 10 bytes, then the code:
// 12 bytes for success and refusal alike.
Frame ProduceAnswer(const Frame& f, uint16_t code) {
    Frame a;
    a.command = Word(13, 88);
    Put<uint16_t>(a.body, Field<uint16_t>(f.body, 0));
    Put<uint32_t>(a.body, Field<uint32_t>(f.body, 2));
    Put<uint16_t>(a.body, Field<uint16_t>(f.body, 6));
    Put<uint16_t>(a.body, Field<uint16_t>(f.body, 8));
    Put<uint16_t>(a.body, code);
    return a;
}

// The attribute blocks start at the offsets given and run to the next
// block's (the last to the end of the body).
bool Blocks(const Frame& f, std::vector<size_t> starts, std::vector<std::string>* out) {
    // The sorted copy finds where each block ends, while out keeps the order of starts. With
    // starts {100, 60} and a 150-byte body, out[0] is bytes 100 to 149 and out[1] is bytes 60 to
    // 99.
    std::vector<size_t> sorted = starts;
    std::sort(sorted.begin(), sorted.end());
    for (size_t s : starts) {
        auto at = std::find(sorted.begin(), sorted.end(), s);
        const size_t end = at + 1 != sorted.end() ? *(at + 1) : f.body.size();
        // A start past the body's end is caught here, before substr could throw.
        if (s > end || end > f.body.size()) return false;
        out->push_back(f.body.substr(s, end - s));
    }
    return true;
}

bool Produce(const Frame& f, CharacterItems& items, uint16_t* code) {
    *code = kProduceRefused;
    if (f.body.size() < kHead) return false;
    // 1 means a new item is made; otherwise an existing stack takes a new form. The two layouts
    // keep the product's fields at different offsets.
    const bool made = f.body[10] == 1;
    const size_t n = uint8_t(f.body[49]);
    // Two raw records end at 50 + 2 * 17 = 84, and the attribute blocks may not begin before that.
    const size_t recordsEnd = kHead + n * kRawRecord;
    if (recordsEnd > f.body.size()) return false;
    const uint16_t product = Field<uint16_t>(f.body, 8);
    // The product's block offset goes in first, so blocks[0] is the product's and the partial raws
    // follow in record order.
    std::vector<size_t> starts{Field<uint16_t>(f.body, made ? 47 : 19)};
    for (size_t i = 0; i < n; ++i) {
        const size_t at = kHead + i * kRawRecord;
        if (f.body[at] == 0) starts.push_back(Field<uint16_t>(f.body, at + 13));
    }
    for (size_t s : starts)
        if (s < recordsEnd) return false;
    std::vector<std::string> blocks;
    if (!Blocks(f, starts, &blocks)) return false;

    if (made) {
        const uint16_t cell = Field<uint16_t>(f.body, 35);
        StoredItem s;
        // A cell packs the box in its high 6 bits and the slot in the low 10: 9221 is box 9, slot
        // 5.
        s.box = uint8_t(cell >> 10);
        s.slot = cell & 0x3FF;
        s.regNo = Field<uint64_t>(f.body, 37);
        s.itemID = Field<uint16_t>(f.body, 45);
        s.attributes.assign(blocks[0].begin(), blocks[0].end());
        std::string error;
        // The new item must go to box 9, match the product named in the head, land in an empty
        // cell and bring an unused registration number.
        if (s.box != 9 || s.itemID != product || At(items, cell) != nullptr || ByRegNo(items, s.regNo) != nullptr ||
            !items.Add(s, &error))
            return false;
    } else {
        StoredItem* stack = ByRegNo(items, Field<uint64_t>(f.body, 11));
        const uint16_t cell = Field<uint16_t>(f.body, 21);
        // Number, item and cell must name the same stack, so a request based on an outdated
        // inventory is refused.
        if (stack == nullptr || stack->itemID != product || At(items, cell) != stack) return false;
        stack->attributes.assign(blocks[0].begin(), blocks[0].end());
    }
    // Starts at 1 because blocks[0] went to the product, and moves on with each partial raw.
    size_t partial = 1;
    for (size_t i = 0; i < n; ++i) {
        const size_t at = kHead + i * kRawRecord;
        const bool whole = f.body[at] == 1;
        const uint16_t id = Field<uint16_t>(f.body, at + 1);
        const uint64_t regNo = Field<uint64_t>(f.body, at + 5);
        // A raw used up has its cell at +13. A partial one has its block offset there and the cell
        // at +15.
        const uint16_t cell = Field<uint16_t>(f.body, at + (whole ? 13 : 15));
        StoredItem* raw = ByRegNo(items, regNo);
        // The product is already in items by now, so a refusal here leaves nothing changed only if
        // the caller drops these items on false.
        if (raw == nullptr || raw->itemID != id || At(items, cell) != raw) return false;
        if (whole)
            Remove(items, regNo);
        else
            raw->attributes.assign(blocks[partial].begin(), blocks[partial].end()), ++partial;
    }
    return true;
}

constexpr uint16_t kLicenceSet = 2489, kLicenceCleared = 2529, kLicenceRefused = 2495, kLicenceTwice = 2491;
// Three 6-byte licence slots start at 7 and end before 25; each is a 2-byte monster and a 4-byte
// count. The name takes 27 to 46, with a zero byte at 47.
constexpr size_t kSlots = 7, kNameAt = 27, kNameBytes = 20;

// Little-endian monster id of slot i, 0xFFFF when empty: slot 1 is read from bytes 13 and 14. The
// size is not checked here, so callers do it first.
uint16_t SlotMob(const StoredItem& w, int i) {
    return uint16_t(uint8_t(w.attributes[kSlots + 6 * i]) | uint8_t(w.attributes[kSlots + 6 * i + 1]) << 8);
}

Frame LicenceSetAnswer(const Frame& f, uint16_t code) {
    Frame a;
    a.command = Word(23, 6);
    Put<uint16_t>(a.body, Field<uint16_t>(f.body, 0));
    Put<uint32_t>(a.body, Field<uint32_t>(f.body, 2));
    Put<uint16_t>(a.body, code);
    Put<uint16_t>(a.body, Field<uint16_t>(f.body, 6));
    Put<uint16_t>(a.body, Field<uint16_t>(f.body, 50));
    Put<uint16_t>(a.body, Field<uint16_t>(f.body, 52));
    return a;
}

// Unlike the 23/6 answer, the code comes last, behind ten zero bytes, which makes 24 bytes.
Frame LicenceClearAnswer(const Frame& f, uint16_t code) {
    Frame a;
    a.command = Word(23, 8);
    Put<uint16_t>(a.body, Field<uint16_t>(f.body, 0));
    Put<uint32_t>(a.body, Field<uint32_t>(f.body, 2));
    Put<uint16_t>(a.body, Field<uint16_t>(f.body, 6));
    Put<uint16_t>(a.body, Field<uint16_t>(f.body, 8));
    Put<uint16_t>(a.body, Field<uint16_t>(f.body, 10));
    a.body.append(10, '\0');
    Put<uint16_t>(a.body, code);
    return a;
}

bool LicenceSet(const Frame& f, CharacterItems& items, uint16_t* code) {
    *code = kLicenceRefused;
    StoredItem* weapon = ByRegNo(items, Field<uint64_t>(f.body, 32));
    StoredItem* licence = ByRegNo(items, Field<uint64_t>(f.body, 40));
    // The size must reach the zero byte after the name, 27 + 20 + 1 = 48. Both items must also lie
    // in the cells the request names.
    if (weapon == nullptr || licence == nullptr || weapon->attributes.size() < kNameAt + kNameBytes + 1 ||
        At(items, Field<uint16_t>(f.body, 52)) != weapon || At(items, Field<uint16_t>(f.body, 50)) != licence)
        return false;
    const uint16_t mob = Field<uint16_t>(f.body, 48);
    int free = -1;
    bool none = true;
    for (int i = 0; i < 3; ++i) {
        // Every slot up to the match or the end is compared before anything is written, so a
        // monster already on the weapon keeps its one slot.
        if (SlotMob(*weapon, i) == mob) return *code = kLicenceTwice, false;
        if (SlotMob(*weapon, i) == 0xFFFF && free < 0) free = i;
        none = none && SlotMob(*weapon, i) == 0xFFFF;
    }
    if (free < 0) return false;
    // Just the 2 id bytes are written. The count behind them stays, and is 0 in a slot that
    // LicenceClear emptied.
    weapon->attributes[kSlots + 6 * size_t(free)] = uint8_t(mob);
    weapon->attributes[kSlots + 6 * size_t(free) + 1] = uint8_t(mob >> 8);
    // With other licences present the weapon keeps the name it has; the first licence writes 20
    // bytes and the closing zero.
    if (none) {
        for (size_t k = 0; k <= kNameBytes; ++k)
            weapon->attributes[kNameAt + k] = k < kNameBytes ? uint8_t(f.body[12 + k]) : 0;
    }
    // Last, because weapon and licence point into items and are not used after the removal.
    Remove(items, licence->regNo);
    return true;
}

bool LicenceClear(const Frame& f, CharacterItems& items, uint16_t* code) {
    *code = kLicenceRefused;
    if (f.body.size() < 35) return false;
    StoredItem* weapon = ByRegNo(items, Field<uint64_t>(f.body, 12));
    StoredItem* clear = ByRegNo(items, Field<uint64_t>(f.body, 22));
    if (weapon == nullptr || clear == nullptr || weapon->attributes.size() < kNameAt ||
        At(items, Field<uint16_t>(f.body, 10)) != weapon || At(items, Field<uint16_t>(f.body, 8)) != clear)
        return false;
    const uint16_t mob = Field<uint16_t>(f.body, 20);
    int slot = -1;
    for (int i = 0; i < 3 && slot < 0; ++i)
        if (SlotMob(*weapon, i) == mob) slot = i;
    if (slot < 0) return false;
    // Empties the slot in place: id 0xFFFF, count 0. The other slots don't move up, so LicenceSet
    // may later fill a gap between them.
    for (size_t k = 0; k < 6; ++k) weapon->attributes[kSlots + 6 * size_t(slot) + k] = k < 2 ? 0xFF : 0;
    // 1 means the clear item is used up; otherwise it stays and takes the bytes from 35 to the
    // body's end as its new attributes.
    if (f.body[32] == 1)
        Remove(items, clear->regNo);
    else
        clear->attributes.assign(f.body.begin() + 35, f.body.end());
    return true;
}

constexpr uint16_t kStoneNoMoney = 1859;

bool StoneBuy(const Frame& f, CharacterItems& items, uint16_t* code) {
    *code = kStoneNoMoney;
    // The price is 64 bits sent as two halves, low at 13 and high at 17: low 5 with high 1 is
    // 4294967301.
    const uint64_t price = uint64_t(Field<uint32_t>(f.body, 17)) << 32 | Field<uint32_t>(f.body, 13);
    if (items.money < price) return false;
    items.money -= price;
    return true;
}

// 23/9: the licence slot's kill count (its high 4 bits are the weapon's own).
constexpr uint32_t kKillMask = 0x0FFFFFFF;
bool KillCount(const Frame& f, CharacterItems& items, uint16_t* code) {
    *code = 1;
    StoredItem* weapon = ByRegNo(items, Field<uint64_t>(f.body, 6));
    if (weapon == nullptr || weapon->attributes.size() < kSlots + 18) return false;
    const uint16_t mob = Field<uint16_t>(f.body, 14);
    for (int i = 0; i < 3; ++i) {
        if (SlotMob(*weapon, i) != mob) continue;
        const size_t at = kSlots + 6 * size_t(i) + 2;
        uint32_t word = 0;
        std::memcpy(&word, weapon->attributes.data() + at, 4);
        // Takes the count from the request and the top 4 bits from the weapon: 0xA0000005 with a
        // sent 7 becomes 0xA0000007. memcpy is used since the word, for example at 9, is not
        // aligned.
        word = (word & ~kKillMask) | (Field<uint32_t>(f.body, 16) & kKillMask);
        std::memcpy(weapon->attributes.data() + at, &word, 4);
        return true;
    }
    return false;
}

// 13/156: the three gem entries {stone id, uses} at the weapon's sockets.
constexpr size_t kGems = 48, kGemBytes = 9;
bool GemSave(const Frame& f, CharacterItems& items, uint16_t* code) {
    *code = 1;
    StoredItem* weapon = ByRegNo(items, Field<uint64_t>(f.body, 6));
    // The entries end at 48 + 9 = 57. They start right after the name's closing zero at 47, so
    // neither overwrites the other.
    if (weapon == nullptr || weapon->attributes.size() < kGems + kGemBytes) return false;
    std::memcpy(weapon->attributes.data() + kGems, f.body.data() + 15, kGemBytes);
    return true;
}

// Shared by 13/66 and 13/67; the refusal appends its code after these 8 bytes.
Frame StoneAnswer(const Frame& f, uint32_t command) {
    Frame a;
    a.command = Word(13, command);
    Put<uint16_t>(a.body, Field<uint16_t>(f.body, 0));
    Put<uint32_t>(a.body, Field<uint32_t>(f.body, 2));
    Put<uint16_t>(a.body, Field<uint16_t>(f.body, 21));
    return a;
}

} // namespace gatherplay

void TeachProduce(ItemDBPlay& play) {
    ItemDBPlay::Rule rule;
    rule.character = [](const Frame& f, uint32_t* charNo) { return play::CharAt2(f, charNo, gatherplay::kHead); };
    rule.apply = &gatherplay::Produce;
    rule.success = [](const Frame& f, const CharacterItems&) {
        return gatherplay::ProduceAnswer(f, gatherplay::kProduceDone);
    };
    rule.failure = [](const Frame& f, uint16_t code) { return gatherplay::ProduceAnswer(f, code); };
    play.Teach(play::Word(13, 87), rule);
}

void TeachWeaponLicences(ItemDBPlay& play) {
    ItemDBPlay::Rule set;
    set.character = [](const Frame& f, uint32_t* charNo) { return play::CharAt2(f, charNo, 58); };
    set.apply = &gatherplay::LicenceSet;
    set.success = [](const Frame& f, const CharacterItems&) {
        return gatherplay::LicenceSetAnswer(f, gatherplay::kLicenceSet);
    };
    set.failure = [](const Frame& f, uint16_t code) { return gatherplay::LicenceSetAnswer(f, code); };
    play.Teach(play::Word(23, 5), set);
    ItemDBPlay::Rule clear;
    clear.character = [](const Frame& f, uint32_t* charNo) { return play::CharAt2(f, charNo, 35); };
    clear.apply = &gatherplay::LicenceClear;
    clear.success = [](const Frame& f, const CharacterItems&) {
        return gatherplay::LicenceClearAnswer(f, gatherplay::kLicenceCleared);
    };
    clear.failure = [](const Frame& f, uint16_t code) { return gatherplay::LicenceClearAnswer(f, code); };
    play.Teach(play::Word(23, 7), clear);
}

void TeachTitleSaves(ItemDBPlay& play) {
    // Records without an answer the zone waits for.
    ItemDBPlay::Rule kills;
    kills.character = [](const Frame& f, uint32_t* charNo) { return play::CharAt2(f, charNo, 20); };
    // No success or failure is set, as these saves are not answered; the same goes for the gems
    // below.
    kills.apply = &gatherplay::KillCount;
    play.Teach(play::Word(23, 9), kills);
    ItemDBPlay::Rule gems;
    gems.character = [](const Frame& f, uint32_t* charNo) { return play::CharAt2(f, charNo, 24); };
    gems.apply = &gatherplay::GemSave;
    play.Teach(play::Word(13, 156), gems);
}

void TeachSoulStones(ItemDBPlay& play, StoneCounts counts) {
    ItemDBPlay::Rule buy;
    buy.character = [](const Frame& f, uint32_t* charNo) { return play::CharAt2(f, charNo, 23); };
    buy.apply = [counts](const Frame& f, CharacterItems& items, uint16_t* code) {
        // The count is reported only once the price is paid, so a refused purchase adds no stones.
        if (!gatherplay::StoneBuy(f, items, code)) return false;
        // An empty std::function throws when called, and nullptr is the default, hence the test.
        if (counts) counts(play::Field<uint32_t>(f.body, 2), uint8_t(f.body[10]), play::Field<uint16_t>(f.body, 11));
        return true;
    };
    buy.success = [](const Frame& f, const CharacterItems&) { return gatherplay::StoneAnswer(f, 66); };
    buy.failure = [](const Frame& f, uint16_t code) {
        Frame a = gatherplay::StoneAnswer(f, 67);
        play::Put<uint16_t>(a.body, code);
        return a;
    };
    play.Teach(play::Word(13, 65), buy);
}

} // namespace peers
