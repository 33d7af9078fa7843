/*
 * Teaches the trade as a pair rule over the items of two characters. The size check in the first
 * step is what lets the later ones read the body at fixed offsets. The second step settles the
 * money, takes all leaving items out of both inventories and then places them. Both sides are
 * answered with the same result, each under its own handle and lock.
 */
#include "tools/peers/TradePlay.h"

#include <vector>

#include "tools/peers/PlayBytes.h"

namespace peers {

namespace {

using namespace play;

// Codes of the peer's refusals.
constexpr uint16_t kTradeNoSuchItem = 730, kTradeCellTaken = 731, kTradeNoMoney = 732, kTradeTooMuchMoney = 733, kBadRequest = 734;
// Marks a half of a pair that gives no item; its slot is still read as the other half's
// destination.
constexpr uint64_t kTradeNoRegNo = ~uint64_t(0);
constexpr uint16_t kTradeInventory = 9;

// The request's body (after the command word).
constexpr size_t kTradeHead = 42, kPairSize = 26;

struct Side {
    uint64_t regNo;
    uint16_t id;
    uint8_t slot;
};
// Each half of a pair is 13 bytes, of which the two at offsets 10 and 11 are not read.
Side SideAt(const std::string& body, size_t at) {
    return {Field<uint64_t>(body, at), Field<uint16_t>(body, at + 8), Field<uint8_t>(body, at + 12)};
}

// The item leaves its owner's inventory cell: it must be there as named.
bool Take(CharacterItems& items, const Side& s, std::vector<StoredItem>* out) {
    StoredItem* i = ByRegNo(items, s.regNo);
    if (i == nullptr || i->itemID != s.id || i->box != kTradeInventory || i->slot != s.slot) return false;
    // The item is copied out before Remove, since the pointer refers to the stored entry.
    out->push_back(*i);
    Remove(items, s.regNo);
    return true;
}

bool TradePlace(CharacterItems& items, StoredItem item, uint8_t slot) {
    // Slot 7 gives the cell word 9 << 10 | 7 = 9223.
    if (At(items, uint16_t(kTradeInventory << 10 | slot)) != nullptr) return false;
    item.box = kTradeInventory;
    item.slot = slot;
    return items.Add(item, nullptr);
}

// The character number is read right behind the handle. A success (61) ends with the lock, a
// refusal (60) adds the code.
Frame TradeAnswer(const Frame& f, size_t handleAt, size_t lockAt, bool ok, uint16_t code) {
    Frame a;
    a.command = Word(13, ok ? 61 : 60);
    Put<uint16_t>(a.body, Field<uint16_t>(f.body, handleAt));
    Put<uint32_t>(a.body, Field<uint32_t>(f.body, handleAt + 2));
    Put<uint16_t>(a.body, Field<uint16_t>(f.body, lockAt));
    if (!ok) Put<uint16_t>(a.body, code);
    return a;
}

} // namespace

void TeachTradeRequests(ItemDBPlay& play) {
    // 13/59 {first handle 0, charNo 2, second handle 6, charNo 8, first
    // lock 12, second lock 14, payer 16, difference 17, payer after 25,
    // receiver after 33, n 41, n pairs of 26 bytes from 42}.
    ItemDBPlay::PairRule trade;
    trade.characters = [](const Frame& f, uint32_t* first, uint32_t* second) {
        if (f.body.size() < kTradeHead) return false;
        const size_t n = uint8_t(f.body[41]);
        // Two pairs need 42 + 52 = 94 bytes.
        if (f.body.size() < kTradeHead + kPairSize * n) return false;
        *first = Field<uint32_t>(f.body, 2);
        *second = Field<uint32_t>(f.body, 8);
        return true;
    };
    trade.apply = [](const Frame& f, CharacterItems& a, CharacterItems& b, uint16_t* code) {
        const uint8_t payer = Field<uint8_t>(f.body, 16);
        const uint64_t d = Field<uint64_t>(f.body, 17);
        // The payer byte matters only when money changes hands; with a difference of 0 it is not
        // looked at.
        if (d != 0) {
            if (payer != 'A' && payer != 'B') return *code = kBadRequest, false;
            CharacterItems& from = payer == 'A' ? a : b;
            CharacterItems& to = payer == 'A' ? b : a;
            if (from.money < d) return *code = kTradeNoMoney, false;
            // Compares against the room left, because adding first could wrap around and hide the
            // overflow.
            if (to.money > ~uint64_t(0) - d) return *code = kTradeTooMuchMoney, false;
            from.money -= d;
            to.money += d;
        }
        // Every leaving item is taken first, then each goes to its cell on
        // the other side.
        const size_t n = uint8_t(f.body[41]);
        struct Move {
            // Holds one item once Take has succeeded; a failed Take leaves the whole step, so
            // item[0] exists when the placing begins.
            std::vector<StoredItem> item;
            CharacterItems* to;
            uint8_t slot;
        };
        std::vector<Move> moves;
        for (size_t i = 0; i < n; ++i) {
            const Side first = SideAt(f.body, kTradeHead + kPairSize * i);
            const Side second = SideAt(f.body, kTradeHead + kPairSize * i + 13);
            if (first.regNo != kTradeNoRegNo) {
                // Slots cross over: with first slot 3 and second slot 7, a's item goes to b's cell
                // 7 and b's item to a's cell 3.
                moves.push_back({{}, &b, second.slot});
                if (!Take(a, first, &moves.back().item)) return *code = kTradeNoSuchItem, false;
            }
            if (second.regNo != kTradeNoRegNo) {
                moves.push_back({{}, &a, first.slot});
                if (!Take(b, second, &moves.back().item)) return *code = kTradeNoSuchItem, false;
            }
        }
        // Placing starts only when both inventories have given up their items; otherwise a swap
        // would find its target cell still held by the item about to leave.
        for (const Move& m : moves)
            if (!TradePlace(*m.to, m.item[0], m.slot)) return *code = kTradeCellTaken, false;
        return true;
    };
    trade.answers = [](const Frame& f, bool ok, uint16_t code) {
        return std::vector<Frame>{TradeAnswer(f, 0, 12, ok, code), TradeAnswer(f, 6, 14, ok, code)};
    };
    play.TeachPair(Word(13, 59), trade);
}

} // namespace peers
