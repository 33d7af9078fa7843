/*
 * Settles a booth trade between two players, each held as a copy of stored items and money. Each
 * of the three requests gets its own step, which checks the request against both copies and then
 * changes them; TeachOne wraps the step into a rule that loads the buyer, runs the step and stores
 * the buyer if it passed. The play supplies the seller's copy and writes it back. Success and
 * refusal are answered by the same frame, told apart by its last field, the code.
 */
#include "tools/peers/BoothPlay.h"

#include <limits>

#include "tools/peers/PlayBytes.h"
#include "tools/peers/PlayRules.h"
#include "tools/peers/StoragePlay.h"

namespace peers {

namespace {

using namespace play;

constexpr uint16_t kDone = 2625;
constexpr uint16_t kNoSuchItem = 2660, kCellTaken = 2661, kBadLot = 2662, kMoney = 2663;

// Body offsets of the head all three share.
constexpr size_t kSellerHandle = 0, kSellerChar = 2, kBuyerHandle = 6, kBuyerChar = 8, kSellerLock = 20,
                 kBuyerLock = 22, kSelling = 24;

// Both limits are tested before either balance changes, so a refusal leaves the money as it was.
// With a price of 100, a buyer holding 99 is refused; one holding 100 ends at 0.
bool MoveMoney(CharacterItems& seller, CharacterItems& buyer, uint64_t price) {
    if (buyer.money < price || seller.money > std::numeric_limits<uint64_t>::max() - price) return false;
    buyer.money -= price;
    seller.money += price;
    return true;
}

// The trade kind the booth index reads: 4 the selling booth's stack is
// gone, 5 and 6 it became smaller; 0 at a buying booth.
uint32_t KindOf(const Frame& f) {
    // Byte 24 is 1 when the seller's booth made the offer; other values give kind 0.
    if (Field<uint8_t>(f.body, kSelling) != 1) return 0;
    switch (f.command & 0x3FF) {
    case 83: return 4;
    case 84: return Field<uint8_t>(f.body, 53) != 0 ? 4 : 5;
    default: return Field<uint16_t>(f.body, 83) == 0 ? 4 : 6;
    }
}

Frame Answer(const Frame& f, uint16_t code) {
    Frame a;
    a.command = Word(13, 86);
    Put<uint16_t>(a.body, Field<uint16_t>(f.body, kSellerHandle));
    Put<uint32_t>(a.body, Field<uint32_t>(f.body, kSellerChar));
    Put<uint16_t>(a.body, Field<uint16_t>(f.body, kBuyerHandle));
    Put<uint32_t>(a.body, Field<uint32_t>(f.body, kBuyerChar));
    Put<uint16_t>(a.body, Field<uint16_t>(f.body, kSellerLock));
    Put<uint16_t>(a.body, Field<uint16_t>(f.body, kBuyerLock));
    const uint32_t command = f.command & 0x3FF;
    Put<uint32_t>(a.body, code == kDone ? KindOf(f) : 0);
    // The fields shift by form: 13/83 has the seller's regNo at 25, the other two at 27 behind an
    // id. The amount is the lot at 36, cut to 16 bits, for a whole stack, and the units at 43 or
    // 73 otherwise.
    Put<uint64_t>(a.body, Field<uint64_t>(f.body, command == 83 ? 25 : 27));
    Put<uint16_t>(a.body, command == 83 ? uint16_t(Field<uint32_t>(f.body, 36)) : Field<uint16_t>(f.body, command == 84 ? 43 : 73));
    Put<uint16_t>(a.body, code);
    return a;
}

// Each form changes the seller's copy and the buyer's together.
using Step = std::function<bool(const Frame& f, CharacterItems& seller, CharacterItems& buyer, uint16_t* code)>;

// need is the body length handed to CharAt2 and must cover the furthest offset the step reads:
// 13/84 reads up to byte 58 and asks for 74. The rule keeps a reference to store, which must
// outlive it.
void TeachOne(ItemDBPlay& play, ItemStore& store, ItemDBPlay::Seed seed, uint32_t command, size_t need, Step step) {
    ItemDBPlay::Rule r;
    r.character = [need](const Frame& f, uint32_t* charNo) { return CharAt2(f, charNo, need); };
    r.apply = [&store, seed, step](const Frame& f, CharacterItems& seller, uint16_t* code) {
        const uint32_t buyerNo = Field<uint32_t>(f.body, kBuyerChar);
        // One player on both sides would be worked on as two separate copies, and the later write
        // would undo the earlier one.
        if (buyerNo == Field<uint32_t>(f.body, kSellerChar)) return *code = kNoSuchItem, false;
        // value_or takes a finished argument, so a given seed runs even when the store already
        // holds the buyer.
        CharacterItems buyer = store.Get(buyerNo).value_or(seed ? seed(buyerNo) : CharacterItems{});
        // A step may fail after changing a lot. The buyer's copy is simply dropped here; for the
        // seller the rule relies on the play not storing a copy after false.
        if (!step(f, seller, buyer, code)) return false;
        // Both copies passed: the buyer's is written now, the seller's by the play.
        store.Put(buyerNo, buyer);
        return true;
    };
    r.success = [](const Frame& f, const CharacterItems&) { return Answer(f, kDone); };
    r.failure = [](const Frame& f, uint16_t code) { return Answer(f, code); };
    play.Teach(Word(13, command), r);
}

} // namespace

void TeachBoothRequests(ItemDBPlay& play, ItemStore& store, ItemDBPlay::Seed seed) {
    // 13/83 {head, regNo 25, id 33, buyer slot 35, lot 36, price 44}.
    TeachOne(play, store, seed, 83, 68, [](const Frame& f, CharacterItems& seller, CharacterItems& buyer, uint16_t* code) {
        StoredItem* s = ByRegNo(seller, Field<uint64_t>(f.body, 25));
        // A cell is the box shifted by ten bits plus the slot: box 9, slot 5 gives 9221.
        const uint16_t to = uint16_t(9 << 10 | Field<uint8_t>(f.body, 35));
        if (s == nullptr || s->box != 9) return *code = kNoSuchItem, false;
        if (At(buyer, to) != nullptr) return *code = kCellTaken, false;
        if (!MoveMoney(seller, buyer, Field<uint64_t>(f.body, 44))) return *code = kMoney, false;
        // Copied before Remove, because s points into the seller's items.
        StoredItem moved = *s;
        Remove(seller, moved.regNo);
        moved.box = 9;
        moved.slot = uint16_t(to & 0x3FF);
        buyer.items.push_back(moved);
        return true;
    });
    // 13/84 {head, id 25, seller regNo 27, buyer regNo 35, units 43, price
    // 45, whole 53, seller's rest 54, buyer's lot 56}.
    TeachOne(play, store, seed, 84, 74, [](const Frame& f, CharacterItems& seller, CharacterItems& buyer, uint16_t* code) {
        StoredItem* s = ByRegNo(seller, Field<uint64_t>(f.body, 27));
        StoredItem* b = ByRegNo(buyer, Field<uint64_t>(f.body, 35));
        const uint32_t units = Field<uint16_t>(f.body, 43);
        if (s == nullptr || b == nullptr || s->itemID != b->itemID) return *code = kNoSuchItem, false;
        const uint32_t lot = StoredLot(*s);
        const bool whole = Field<uint8_t>(f.body, 53) != 0;
        // The sender's figures must match the stored lots. Selling 4 of 10 to a buyer with 5 needs
        // whole 0, rest 6 and buyer's lot 9; selling all 10 needs whole 1, rest 0 and 15.
        if (units == 0 || lot < units || (whole != (lot == units)) || Field<uint16_t>(f.body, 54) != lot - units ||
            Field<uint16_t>(f.body, 56) != StoredLot(*b) + units)
            return *code = kBadLot, false;
        if (!SetStoredLot(*b, StoredLot(*b) + units)) return *code = kBadLot, false;
        if (!whole && !SetStoredLot(*s, lot - units)) return *code = kBadLot, false;
        if (!MoveMoney(seller, buyer, Field<uint64_t>(f.body, 45))) return *code = kMoney, false;
        // Comes last, since s is not valid once its item is gone.
        if (whole) Remove(seller, s->regNo);
        return true;
    });
    // 13/85 {head, id 25, seller regNo 27, cell 59, new regNo 61, units 73,
    // price 75, seller's rest 83, new lot 85}.
    TeachOne(play, store, seed, 85, 103, [](const Frame& f, CharacterItems& seller, CharacterItems& buyer, uint16_t* code) {
        StoredItem* s = ByRegNo(seller, Field<uint64_t>(f.body, 27));
        const uint16_t to = Field<uint16_t>(f.body, 59);
        const uint64_t fresh = Field<uint64_t>(f.body, 61);
        const uint32_t units = Field<uint16_t>(f.body, 73);
        // The request brings the new item's number, so it must be unused by both players.
        if (s == nullptr || ByRegNo(buyer, fresh) != nullptr || ByRegNo(seller, fresh) != nullptr)
            return *code = kNoSuchItem, false;
        if ((to >> 10) != 9 || At(buyer, to) != nullptr) return *code = kCellTaken, false;
        const uint32_t lot = StoredLot(*s);
        // A split has to leave something behind: from a lot of 10, 3 units need rest 7 and new lot
        // 3, while 10 units are refused.
        if (units == 0 || units >= lot || Field<uint16_t>(f.body, 83) != lot - units || Field<uint16_t>(f.body, 85) != units)
            return *code = kBadLot, false;
        // The new item keeps everything of the seller's stack except lot, number and cell.
        StoredItem made = *s;
        if (!SetStoredLot(made, units) || !SetStoredLot(*s, lot - units)) return *code = kBadLot, false;
        if (!MoveMoney(seller, buyer, Field<uint64_t>(f.body, 75))) return *code = kMoney, false;
        made.regNo = fresh;
        made.box = 9;
        made.slot = uint16_t(to & 0x3FF);
        buyer.items.push_back(made);
        return true;
    });
}

} // namespace peers
