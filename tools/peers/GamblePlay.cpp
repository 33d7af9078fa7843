/*
 * Keeps gamble coins per character number in one mutex-guarded map and hooks the gamble requests
 * into the item database's play. Teach registers a rule per request: character finds whose items
 * are meant, apply checks and then changes items or coins, and success or failure builds the
 * answer largely from the request's own bytes. FillLogin and Keep use the same map from the world
 * manager's side, one reading it at login, the other overwriting it from the zone's saves. The
 * rules that touch coins capture this, so the object has to outlive their use.
 */
#include "tools/peers/GamblePlay.h"

#include <cstring>

#include "tools/peers/PlayBytes.h"

namespace peers {

namespace {

using namespace play;

// {result, lock, charNo, net}: the settlement records of 47/120.
constexpr size_t kRecord = 16, kRollHead = 11;

// The length is checked against the record count before a record is read: n = 2 needs 11 + 2 * 16
// = 43 bytes. The first gamer's number, at 11 + 4 = 15, stands for the whole table.
bool RollCharacter(const Frame& f, uint32_t* charNo) {
    if (f.body.size() < kRollHead) return false;
    const uint16_t n = Field<uint16_t>(f.body, 9);
    if (n == 0 || f.body.size() < kRollHead + kRecord * n) return false;
    *charNo = Field<uint32_t>(f.body, kRollHead + 4);
    return true;
}

// 47/18 and 47/22: {handle, charNo, lock, result}.
Frame CoinAnswer(uint16_t command, const Frame& f, uint16_t code) {
    Frame a;
    a.command = command;
    // The request's first 8 bytes already hold handle, charNo and lock in the answer's order; the
    // code brings the body to 10 bytes.
    a.body = f.body.substr(0, 8);
    Put<uint16_t>(a.body, code);
    return a;
}

// Success and refusal share this layout, with the code at the head and again in each record. Two
// records give 2 + 4 + 6 + 2 + 2 * 16 = 46 bytes.
Frame RollAnswer(const Frame& f, uint16_t code) {
    Frame a;
    a.command = Word(47, 121);
    Put<uint16_t>(a.body, code);
    Put<uint32_t>(a.body, 1);  // game number
    a.body += f.body.substr(0, 6);  // NPC handle, registration number
    const uint16_t n = Field<uint16_t>(f.body, 9);
    Put<uint16_t>(a.body, n);
    for (uint16_t i = 0; i < n; ++i) {
        std::string record = f.body.substr(kRollHead + kRecord * i, kRecord);
        // The result is the record's first 2 bytes; lock, charNo and net behind it go back as they
        // came.
        std::memcpy(record.data(), &code, 2);
        a.body += record;
    }
    return a;
}

} // namespace

GamblePlay& TheGamblePlay() {
    static GamblePlay play;
    return play;
}

// Hands out a copy, so the caller works on it without the lock. An unknown character reads as
// zeros and gets no entry. It locks a non-recursive mutex, so it must not be called with lock_
// held.
GamblePlay::Coins GamblePlay::Of(uint32_t charNo) const {
    std::lock_guard<std::mutex> lock(lock_);
    auto it = coins_.find(charNo);
    return it == coins_.end() ? Coins{} : it->second;
}

// Replaces the whole entry, previousMap included; to change one field, start from what Of returns.
void GamblePlay::Set(uint32_t charNo, Coins coins) {
    std::lock_guard<std::mutex> lock(lock_);
    coins_[charNo] = std::move(coins);
}

void GamblePlay::Teach(ItemDBPlay& play) {
    {
        std::lock_guard<std::mutex> lock(lock_);
        coins_.clear();
    }
    // 47/17 {handle, charNo 2, lock 6, coins 8, money 16, greatest 24, day 28}.
    ItemDBPlay::Rule buy;
    buy.character = [](const Frame& f, uint32_t* charNo) { return CharAt2(f, charNo, 32); };
    buy.apply = [this](const Frame& f, CharacterItems& items, uint16_t* code) {
        const uint64_t coins = Field<uint64_t>(f.body, 8), price = Field<uint64_t>(f.body, 16);
        // The price is checked before anything changes. With money 100, a price of 30 leaves 70,
        // while a price of 101 is refused and the coins stay as they were.
        if (items.money < price) return *code = kNoMoney, false;
        std::lock_guard<std::mutex> lock(lock_);
        Coins& c = coins_[Field<uint32_t>(f.body, 2)];
        items.money -= price;
        c.coins += coins;
        // Buying is the one rule here that raises exchanged; selling, dice and coin items move
        // coins alone.
        c.exchanged += coins;
        return true;
    };
    buy.success = [](const Frame& f, const CharacterItems&) { return CoinAnswer(Word(47, 18), f, kBuyOk); };
    buy.failure = [](const Frame& f, uint16_t code) { return CoinAnswer(Word(47, 18), f, code); };
    play.Teach(Word(47, 17), buy);

    // 47/21 {handle, charNo 2, lock 6, coins 8, money 16}.
    ItemDBPlay::Rule sell;
    // The last field read is money at 16, 8 bytes long, which ends at 24.
    sell.character = [](const Frame& f, uint32_t* charNo) { return CharAt2(f, charNo, 24); };
    sell.apply = [this](const Frame& f, CharacterItems& items, uint16_t* code) {
        const uint64_t coins = Field<uint64_t>(f.body, 8), money = Field<uint64_t>(f.body, 16);
        std::lock_guard<std::mutex> lock(lock_);
        Coins& c = coins_[Field<uint32_t>(f.body, 2)];
        // With 20 coins a sale of 30 stops here, before coins or money are touched; a sale of 20
        // passes and leaves 0.
        if (c.coins < coins) return *code = kNoCoins, false;
        c.coins -= coins;
        items.money += money;
        return true;
    };
    sell.success = [](const Frame& f, const CharacterItems&) { return CoinAnswer(Word(47, 22), f, kSellOk); };
    sell.failure = [](const Frame& f, uint16_t code) { return CoinAnswer(Word(47, 22), f, code); };
    play.Teach(Word(47, 21), sell);

    // 47/120 {NPC handle, registration number 2, dice 6, n 9, records 11}:
    // every gamer's net, all or nothing.
    ItemDBPlay::Rule roll;
    roll.character = &RollCharacter;
    roll.changes = false;
    roll.apply = [this](const Frame& f, CharacterItems&, uint16_t* code) {
        const uint16_t n = Field<uint16_t>(f.body, 9);
        // Held over both passes, so no purchase or sale can change a balance between the check and
        // the settlement.
        std::lock_guard<std::mutex> lock(lock_);
        for (uint16_t i = 0; i < n; ++i) {
            const size_t at = kRollHead + kRecord * i;
            const int64_t net = Field<int64_t>(f.body, at + 8);
            // An unknown character gets an entry of 0 coins here, so a loss is refused and a gain
            // or a net of 0 passes.
            const Coins& c = coins_[Field<uint32_t>(f.body, at + 4)];
            // This pass only checks, so one gamer who can't cover his loss refuses the table
            // before a balance has moved: net -30 against 20 coins ends here.
            if (net < 0 && c.coins < uint64_t(-net)) return *code = kRollRefused, false;
        }
        for (uint16_t i = 0; i < n; ++i) {
            const size_t at = kRollHead + kRecord * i;
            const int64_t net = Field<int64_t>(f.body, at + 8);
            Coins& c = coins_[Field<uint32_t>(f.body, at + 4)];
            // The balance is unsigned, so the sign picks the operation: from 50 coins, net -30
            // gives 20 and net 30 gives 80.
            c.coins = net < 0 ? c.coins - uint64_t(-net) : c.coins + uint64_t(net);
        }
        return true;
    };
    roll.success = [](const Frame& f, const CharacterItems&) { return RollAnswer(f, kRollOk); };
    roll.failure = &RollAnswer;
    play.Teach(Word(47, 120), roll);

    // 47/25 {handle, charNo 2, item 6, coins 14, 0 at 18, lock 22}: the item
    // taken and the coins given together; 47/26 {handle, charNo, the coins
    // now, lock, result}.
    ItemDBPlay::Rule coinItem;
    coinItem.character = [](const Frame& f, uint32_t* charNo) { return CharAt2(f, charNo, 24); };
    coinItem.apply = [this](const Frame& f, CharacterItems& items, uint16_t* code) {
        const uint64_t regNo = Field<uint64_t>(f.body, 6);
        // The item must be among the character's own before coins are given, so a repeated request
        // for a used item is refused.
        if (ByRegNo(items, regNo) == nullptr) return *code = kNoCoinItem, false;
        Remove(items, regNo);
        std::lock_guard<std::mutex> lock(lock_);
        coins_[Field<uint32_t>(f.body, 2)].coins += Field<uint32_t>(f.body, 14);
        return true;
    };
    // Builds both 47/26 answers; told is false for a refusal, which then carries 0 instead of the
    // balance. Of takes lock_ itself, so this has to run after apply has let it go.
    auto coinItemAnswer = [this](const Frame& f, uint16_t code, bool told) {
        Frame a;
        a.command = Word(47, 26);
        a.body = f.body.substr(0, 6);
        Put<uint64_t>(a.body, told ? Of(Field<uint32_t>(f.body, 2)).coins : 0);
        a.body += f.body.substr(22, 2);
        Put<uint16_t>(a.body, code);
        return a;
    };
    coinItem.success = [coinItemAnswer](const Frame& f, const CharacterItems&) {
        return coinItemAnswer(f, kCoinItemOk, true);
    };
    coinItem.failure = [coinItemAnswer](const Frame& f, uint16_t code) { return coinItemAnswer(f, code, false); };
    play.Teach(Word(47, 25), coinItem);

    // 47/10 {charNo, value}: 47/11 {charNo, exchanged}.
    ItemDBPlay::Rule query;
    query.character = [](const Frame& f, uint32_t* charNo) {
        // This request has no handle: charNo is at 0, and the value at 4 is required by the length
        // but not read.
        if (f.body.size() < 8) return false;
        *charNo = Field<uint32_t>(f.body, 0);
        return true;
    };
    query.changes = false;
    query.apply = [](const Frame&, CharacterItems&, uint16_t*) { return true; };
    query.success = [this](const Frame& f, const CharacterItems&) {
        Frame a;
        a.command = Word(47, 11);
        a.body = f.body.substr(0, 4);
        Put<uint64_t>(a.body, Of(Field<uint32_t>(f.body, 0)).exchanged);
        return a;
    };
    query.failure = [](const Frame& f, uint16_t) {
        Frame a;
        a.command = Word(47, 11);
        a.body = f.body.substr(0, 4);
        Put<uint64_t>(a.body, 0);
        return a;
    };
    play.Teach(Word(47, 10), query);

    // 47/108 {handle, charNo}: 47/109 with no entries.
    ItemDBPlay::Rule rank;
    rank.character = [](const Frame& f, uint32_t* charNo) { return CharAt2(f, charNo, 6); };
    rank.changes = false;
    rank.apply = [](const Frame&, CharacterItems&, uint16_t*) { return true; };
    auto rankAnswer = [](const Frame& f, uint16_t code) {
        Frame a;
        a.command = Word(47, 109);
        Put<uint16_t>(a.body, code);
        a.body += f.body.substr(0, 6);
        // The entry count, 0; the body ends here at 2 + 6 + 1 = 9 bytes.
        Put<uint8_t>(a.body, 0);
        return a;
    };
    rank.success = [rankAnswer](const Frame& f, const CharacterItems&) { return rankAnswer(f, kRankOk); };
    rank.failure = rankAnswer;
    play.Teach(Word(47, 108), rank);
}

void GamblePlay::FillLogin(std::vector<Frame>& answers, uint16_t zoneHandle, uint32_t charNo) const {
    // Only a character's records, and before their end (4/29).
    if (answers.empty() || answers.back().command != Word(4, 29)) return;
    // A copy, because pop_back destroys the frame that back() refers to. The end frame goes back
    // on last, behind the records added here.
    const Frame end = answers.back();
    answers.pop_back();
    const Coins c = Of(charNo);
    Frame coins;
    coins.command = Word(4, 221);
    Put<uint16_t>(coins.body, zoneHandle);
    Put<uint32_t>(coins.body, charNo);
    Put<uint64_t>(coins.body, c.coins);
    Put<uint64_t>(coins.body, c.exchanged);
    answers.push_back(coins);
    if (!c.previousMap.empty()) {
    Frame map;
    map.command = Word(47, 1);
    Put<uint16_t>(map.body, zoneHandle);
    Put<uint32_t>(map.body, charNo);
    std::string name = c.previousMap.substr(0, 12);
    // The field is fixed at 12 bytes: a 3-byte name is followed by 9 zero bytes.
    name.resize(12, '\0');
    map.body += name;
    answers.push_back(map);
    }
    answers.push_back(end);
}

bool GamblePlay::Keep(const Frame& f) {
    // The zone's totals replace the kept ones rather than adding to them, and previousMap stays.
    // charNo comes last, at 18, hence the 22 bytes.
    if (f.command == Word(16, 44) && f.body.size() >= 22) {
        std::lock_guard<std::mutex> lock(lock_);
        Coins& c = coins_[Field<uint32_t>(f.body, 18)];
        c.coins = Field<uint64_t>(f.body, 2);
        c.exchanged = Field<uint64_t>(f.body, 10);
        return true;
    }
    if (f.command == Word(47, 29) && f.body.size() >= 18) {
        std::lock_guard<std::mutex> lock(lock_);
        const std::string name = f.body.substr(2, 12);
        // Cut at the first zero byte; a name filling all 12 has none and is kept whole. A field
        // starting with zero stores an empty name, for which FillLogin sends no 47/1.
        coins_[Field<uint32_t>(f.body, 14)].previousMap = name.substr(0, strnlen(name.c_str(), 12));
        return true;
    }
    return false;
}

} // namespace peers
