/*
 * Teaches an ItemDBPlay the dice table requests and keeps the tables' income in one book for the
 * whole process. Settled bets (43/35) move money between characters, the bet log (43/37) adds each
 * table's income to the book, and later requests show it, pay it out or write it into an expired
 * item. Money and items belong to the rules' CharacterItems, while the book is shared state behind
 * its own lock. That lock is not recursive, so code holding it must not call the DiceBook methods.
 */
#include "tools/peers/DicePlay.h"

#include <cstring>
#include <map>
#include <mutex>

#include "tools/peers/PlayBytes.h"

namespace peers {

namespace {

using namespace play;

constexpr uint16_t kDiceSettled = 7408, kDiceShort = 7409, kDiceIncomeDone = 7424, kDiceRankDone = 7448;
constexpr uint16_t kDiceIdChanged = 7464, kDiceIdRefused = 7465;

// Income is kept by the table's key, which is also the registration number of the table item. bets
// counts logged records, lost ones included.
struct DiceBookData {
    std::mutex lock;
    std::map<uint64_t, uint64_t> income;
    size_t bets = 0;
};

DiceBookData& TheBook() {
    static DiceBookData book;
    return book;
}

// 43/35 body: owner handle 0, owner 2, key 6, faces 14, n 17, records from 19.
bool DiceRecords(const Frame& f, uint16_t* n) {
    // The count at 17 may be read only once the 19-byte head is known to be there.
    if (f.body.size() < 19) return false;
    *n = Field<uint16_t>(f.body, 17);
    // Two records of 16 bytes need a body of 51.
    return f.body.size() >= 19 + 16u * *n;
}

} // namespace

// Looks up with find, so asking about an unknown table gives 0 without adding an entry.
uint64_t DiceBook::Income(uint64_t tableKey) {
    std::lock_guard<std::mutex> hold(TheBook().lock);
    auto it = TheBook().income.find(tableKey);
    return it == TheBook().income.end() ? 0 : it->second;
}

void DiceBook::SetIncome(uint64_t tableKey, uint64_t amount) {
    std::lock_guard<std::mutex> hold(TheBook().lock);
    TheBook().income[tableKey] = amount;
}

size_t DiceBook::LoggedBets() {
    std::lock_guard<std::mutex> hold(TheBook().lock);
    return TheBook().bets;
}

void TeachDiceRequests(ItemDBPlay& play) {
    ItemDBPlay::GroupRule settle;
    // The characters are listed in record order, and apply relies on it: items[i] is settled with
    // record i. A character named twice would break that pairing, so the frame is refused.
    settle.characters = [](const Frame& f, std::vector<uint32_t>* who) {
        uint16_t n = 0;
        if (!DiceRecords(f, &n)) return false;
        for (uint16_t i = 0; i < n; ++i) {
            const uint32_t charNo = Field<uint32_t>(f.body, 19 + 16u * i + 4);
            for (uint32_t w : *who)
                if (w == charNo) return false;  // one record a character
            who->push_back(charNo);
        }
        return true;
    };
    settle.apply = [](const Frame& f, std::vector<CharacterItems>& items, uint16_t* code) {
        for (size_t i = 0; i < items.size(); ++i) {
            const int64_t net = Field<int64_t>(f.body, 19 + 16 * i + 8);
            // Negating the lowest int64_t would overflow, so the loss is built in two steps: net =
            // -500 gives 499 + 1 = 500. One character who cannot pay refuses the settlement for
            // the whole table.
            if (net < 0 && items[i].money < uint64_t(-(net + 1)) + 1) return *code = kDiceShort, false;
            items[i].money = net < 0 ? items[i].money - (uint64_t(-(net + 1)) + 1) : items[i].money + uint64_t(net);
        }
        return true;
    };
    settle.answers = [](const Frame& f, bool ok, uint16_t code) {
        Frame a;
        a.command = Word(43, 36);
        const uint16_t answer = ok ? kDiceSettled : code;
        uint16_t n = 0;
        DiceRecords(f, &n);
        Put<uint16_t>(a.body, answer);
        Put<uint32_t>(a.body, 77);  // log value
        a.body += f.body.substr(0, 14);
        Put<uint16_t>(a.body, n);
        for (uint16_t i = 0; i < n; ++i) {
            std::string r = f.body.substr(19 + 16u * i, 16);
            // Each echoed record carries the answer code in its first two bytes, the same code as
            // the head.
            std::memcpy(r.data(), &answer, 2);
            a.body += r;
        }
        return std::vector<Frame>{a};
    };
    play.TeachGroup(Word(43, 35), settle);

    // 43/37 body: owner handle 0, owner 2, key 6, log value 14, n 18, records
    // of 21 from 20 {charNo, kind, stake, rate, won, fee, after the fee}.
    ItemDBPlay::Rule log;
    log.character = [](const Frame& f, uint32_t* charNo) { return CharAt2(f, charNo, 20); };
    log.apply = [](const Frame& f, CharacterItems&, uint16_t*) {
        const uint16_t n = Field<uint16_t>(f.body, 18);
        // The 20-byte length asked for above covers the count only; the records are checked here.
        if (f.body.size() < 20 + 21u * n) return false;
        const uint64_t key = Field<uint64_t>(f.body, 6);
        std::lock_guard<std::mutex> hold(TheBook().lock);
        for (uint16_t i = 0; i < n; ++i) {
            const size_t at = 20 + 21u * i;
            // Counted before the test below, so lost bets are counted too, though they add no
            // income.
            ++TheBook().bets;
            if (f.body[at + 14] == 0) continue;
            const uint64_t stake = Field<uint32_t>(f.body, at + 8);
            // Works out stake * rate / 100 in two parts, whole hundreds and remainder. A stake of
            // 1250 at rate 195 gives 12 * 195 = 2340 plus 50 * 195 / 100 = 97, together 2437.
            const uint64_t payout = stake / 100 * Field<uint16_t>(f.body, at + 12) +
                                    stake % 100 * Field<uint16_t>(f.body, at + 12) / 100;
            const uint64_t after = Field<uint32_t>(f.body, at + 17);
            // The income is what the fee took from the payout: 2437 with 2400 left after the fee
            // adds 37. The comparison keeps an amount above the payout from wrapping the unsigned
            // difference.
            TheBook().income[key] += payout > after ? payout - after : 0;
        }
        return true;
    };
    // The character's items stay as they are; only the book, which lies outside them, is written.
    log.changes = false;
    play.Teach(Word(43, 37), log);

    // 43/12 body: owner handle 0, owner 2, cell 6, key 8, B 16, 0 20, A 24.
    ItemDBPlay::Rule expect;
    expect.character = [](const Frame& f, uint32_t* charNo) { return CharAt2(f, charNo, 26); };
    expect.apply = [](const Frame&, CharacterItems&, uint16_t*) { return true; };
    expect.changes = false;
    auto expectAnswer = [](const Frame& f, uint16_t code) {
        Frame a;
        a.command = Word(43, 13);
        Put<uint16_t>(a.body, code);
        a.body += f.body.substr(0, 16);
        // Income locks the book itself, so this lambda must run without the lock. The answer has
        // 32 bits for the amount, so higher bits are cut off.
        Put<uint32_t>(a.body, uint32_t(DiceBook::Income(Field<uint64_t>(f.body, 8))));
        Put<uint32_t>(a.body, Field<uint32_t>(f.body, 16));
        Put<uint32_t>(a.body, Field<uint16_t>(f.body, 24));
        return a;
    };
    expect.success = [expectAnswer](const Frame& f, const CharacterItems&) { return expectAnswer(f, kDiceIncomeDone); };
    expect.failure = expectAnswer;
    play.Teach(Word(43, 12), expect);

    // 43/16 body: lock 0, owner handle 2, owner 4, cell 8, key 10.
    ItemDBPlay::Rule receipt;
    // Read by hand because the leading lock word moves the owner's number from 2 to 4.
    receipt.character = [](const Frame& f, uint32_t* charNo) {
        if (f.body.size() < 18) return false;
        *charNo = Field<uint32_t>(f.body, 4);
        return true;
    };
    receipt.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        const uint64_t key = Field<uint64_t>(f.body, 10);
        StoredItem* item = At(items, Field<uint16_t>(f.body, 8));
        // Cell and key must agree, so a request about a cell that now holds another item is
        // refused.
        if (item == nullptr || item->regNo != key) return *code = 7433, false;
        Remove(items, key);
        std::lock_guard<std::mutex> hold(TheBook().lock);
        // The income is paid here but not yet cleared: success still needs the amount for its
        // answer and sets it to 0 afterwards. A refusal leaves the book's income in place.
        items.money += TheBook().income[key];
        return true;
    };
    auto receiptAnswer = [](const Frame& f, uint16_t code, uint64_t amount) {
        Frame a;
        a.command = Word(43, 17);
        Put<uint16_t>(a.body, code);
        a.body += f.body.substr(0, 18);
        Put<int64_t>(a.body, int64_t(amount));
        return a;
    };
    receipt.success = [receiptAnswer](const Frame& f, const CharacterItems&) {
        const uint64_t key = Field<uint64_t>(f.body, 10);
        // Held across receiptAnswer, which is possible because that lambda does not touch the
        // book.
        std::lock_guard<std::mutex> hold(TheBook().lock);
        const uint64_t paid = TheBook().income[key];
        TheBook().income[key] = 0;
        return receiptAnswer(f, kDiceIncomeDone, paid);
    };
    receipt.failure = [receiptAnswer](const Frame& f, uint16_t code) { return receiptAnswer(f, code, 0); };
    play.Teach(Word(43, 16), receipt);

    // 43/44 body: handle 0, character 2, cell 6, lock 8, key 10, id 18, the
    // expired id 20, B 22, 0 26, A 30. The item takes the expired id, leaves
    // its place and keeps the table's income and setting A in its last 8
    // bytes, as the answer gives them.
    ItemDBPlay::Rule change;
    change.character = [](const Frame& f, uint32_t* charNo) { return CharAt2(f, charNo, 32); };
    // Used by both apply and success, so the item and the answer take their values from the same
    // place. It locks the book itself and cuts the income to 32 bits.
    auto changeValues = [](const Frame& f) {
        std::lock_guard<std::mutex> hold(TheBook().lock);
        return std::pair<uint32_t, uint32_t>{uint32_t(TheBook().income[Field<uint64_t>(f.body, 10)]),
                                             Field<uint16_t>(f.body, 30)};
    };
    change.apply = [changeValues](const Frame& f, CharacterItems& items, uint16_t* code) {
        StoredItem* item = At(items, Field<uint16_t>(f.body, 6));
        // The old id is checked as well as the key, so an item whose id was already changed is not
        // changed again under the same request.
        if (item == nullptr || item->regNo != Field<uint64_t>(f.body, 10) || item->itemID != Field<uint16_t>(f.body, 18))
            return *code = kDiceIdRefused, false;
        item->itemID = Field<uint16_t>(f.body, 20);
        // Comes before any byte is touched: the form may be empty, and the values below reach up
        // to byte 36. Added bytes are 0, and a longer form keeps its length.
        if (item->attributes.size() < 36) item->attributes.resize(36, 0);
        // Clears the lowest bit and leaves the other seven: 0x03 becomes 0x02.
        item->attributes[0] &= uint8_t(~1u);
        const std::pair<uint32_t, uint32_t> v = changeValues(f);
        std::memcpy(item->attributes.data() + 28, &v.first, 4);
        std::memcpy(item->attributes.data() + 32, &v.second, 4);
        return true;
    };
    auto changeAnswer = [](const Frame& f, uint16_t code, std::pair<uint32_t, uint32_t> v) {
        Frame a;
        a.command = Word(43, 45);
        Put<uint16_t>(a.body, code);
        a.body += f.body.substr(0, 22);  // up to the expired id; the values at 26 and 30
        Put<uint32_t>(a.body, v.first);
        Put<uint32_t>(a.body, v.second);
        return a;
    };
    change.success = [changeAnswer, changeValues](const Frame& f, const CharacterItems&) {
        return changeAnswer(f, kDiceIdChanged, changeValues(f));
    };
    // A refusal sends zeros for both values and does not look into the book.
    change.failure = [changeAnswer](const Frame& f, uint16_t code) { return changeAnswer(f, code, {0, 0}); };
    play.Teach(Word(43, 44), change);

    // 43/23 body: owner handle 0, owner 2, requester 6, key 10.
    ItemDBPlay::Rule rank;
    rank.character = [](const Frame& f, uint32_t* charNo) { return CharAt2(f, charNo, 18); };
    // Nothing is looked up or changed; the request is accepted once its character is read.
    rank.apply = [](const Frame&, CharacterItems&, uint16_t*) { return true; };
    rank.changes = false;
    auto rankAnswer = [](const Frame& f, uint16_t code) {
        Frame a;
        a.command = Word(43, 24);
        Put<uint16_t>(a.body, code);
        a.body += f.body.substr(0, 10);
        // The book keeps no ranking, so the answer ends with a 0 byte after the echoed handle,
        // owner and requester.
        Put<uint8_t>(a.body, 0);
        return a;
    };
    rank.success = [rankAnswer](const Frame& f, const CharacterItems&) { return rankAnswer(f, kDiceRankDone); };
    rank.failure = rankAnswer;
    play.Teach(Word(43, 23), rank);
}

} // namespace peers
